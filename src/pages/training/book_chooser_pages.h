#pragma once
// The book choice pop-ups: a frame page that hands on the name of the page that opened it, and
// inner frames listing the books of one grade, or every phonics book. Made by CreatePageModel;
// each renders once on the rendering thread.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "pop_selectbook.tpl", "pop_selectbookExt.tpl", "pop_selectbookPhonics.tpl": the frame.
// _CALLER_ is the query's "caller" as the address holds it (still percent-encoded).
class PopSelectBookPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "pop_selectbook_ifm.tpl": the textbooks of the query's grade code "grade" ("g1" to "g12",
// exactly; any other code selects the books without a grade name), not deleted, with their
// picture addresses as stored. BOOK_INFO stays unset when nobody is logged in; a database
// error answers the empty text.
class PopSelectBookIfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "pop_selectbookExt_ifm.tpl": as PopSelectBookIfmPage, offering only the books of the
// word-exercise catalogue. The empty text when that catalogue cannot be read.
class PopSelectBookExtIfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "pop_selectbookPhonics_ifm.tpl": every phonics book not deleted, whatever its grade, with
// its picture address as stored. BOOK_INFO stays unset when nobody is logged in; a database
// error answers the empty text.
class PopSelectBookPhonicsIfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
