#pragma once
// The phonics course: the page of the user's current phonics book with its lessons, and the
// frame of one lesson's units sorted by kind. Made by CreatePageModel; each renders once on the
// rendering thread.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "main_phonics.tpl": the current phonics book (BOOK_ID, always set), its name and cover from
// the "phonics" picture folder, and its lessons three to a LESSON_INFO row (HAS_ROW_2 and
// HAS_ROW_3 tell which positions of a row are filled). Nobody logged in, no current book or no
// catalogue row leave the picture defaults and an empty LESSON_INFO; a database error answers
// the empty text.
class MainPhonicsPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "main_phonics_ifm.tpl": the units of the lesson the query's "lessonId" names (0: the book's
// first lesson) of the book "bookId", in UNIT_INFO_A to UNIT_INFO_D by unit type 14 to 17,
// each with its picture, download address and package state. Sets nothing when nobody is
// logged in; a database error answers the empty text.
class MainPhonicsIfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
