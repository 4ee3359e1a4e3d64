#pragma once
// The material panels: the right-hand panel in which the user chooses a book, listing the books
// of one grade, or every phonics book, with their cover pictures. Made by CreatePageModel; each
// renders once on the rendering thread.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "right_selectmaterial.tpl": the textbooks of the grade tab that the query's "stageId" and
// "gradeId" select (the user's own grade for a pair outside the tabs), not deleted, with their
// covers from the "book" picture folder. BOOK_INFO stays unset when nobody is logged in; a
// database error answers the empty text.
class RightSelectMaterialPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "right_selectmaterialExt.tpl": as RightSelectMaterialPage, offering only the books of the
// word-exercise catalogue, with covers from the "bookext" folder. The empty text when that
// catalogue cannot be read.
class RightSelectMaterialExtPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "right_selectmaterialExercise.tpl": as RightSelectMaterialPage, offering only the books that
// stand, not deleted, in the user's exercise list; no book when that list cannot be read.
class RightSelectMaterialExercisePage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "right_selectmaterialPhonics.tpl": every phonics book not deleted, whatever its grade, with
// its cover from the "phonics" picture folder. BOOK_INFO stays unset when nobody is logged in;
// a database error answers the empty text.
class RightSelectMaterialPhonicsPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
