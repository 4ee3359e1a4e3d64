#pragma once
// The phonetic-symbol course: the course page with the tabs of its lessons, the frame of one
// lesson's practice units, and the pop-ups that practise one unit and one word of it. Made by
// CreatePageModel; each renders once on the rendering thread.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "main_phonetic.tpl": the course book (the first row of ovt_phoneticcatalog not marked
// deleted) with BOOK_ID, BOOK_NAME, BOOK_PICURL and one LESSON_INFO tab per lesson, the first
// "active". Nobody logged in or no book: BOOK_ID 0, "" and "images/jiaocai-none-01.jpg". Sets
// nothing when the system database cannot be opened; a database error answers the empty text.
class MainPhoneticPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "main_phonetic_ifm.tpl": the practice units (unit type 0) of the lesson "lessonId" (0: the
// first lesson) of the book "bookId" in UNIT_INFO, each with its picture, download address and
// package state; INFOA_NORESULT tells an empty list. Sets only EVAL_STATE when nobody is logged
// in; a database error answers the empty text.
class MainPhoneticIfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "pop_phonetic.tpl": the frame of a unit's practice: EVAL_STATE and the query texts caller,
// unitId, unitType, objId, bookId and lessonId as the address holds them.
class PopPhoneticPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "pop_phonetic_ifm.tpl": a unit's words with their notation (WORD_INFO) and the data the page
// script plays and scores (LIST_XMLDATA); for a homework task ("objId" above 0) its send flag
// and the stored result (actionType 1), in free practice the previous and next practice unit of
// the lesson whose package is ready. A database error while looking for those units answers the
// empty text; one while reading the task or the result leaves the defaults.
class PopPhoneticIfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "pop_phonetic_level2.tpl": the frame of one word's practice: EVAL_STATE and the query texts
// caller, unitId, unitType and wId as the address holds them.
class PopPhoneticLevel2Page : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "pop_phonetic_level2_ifm.tpl": the word "wId" of the unit's list.xml with the words before
// and after it (-1 for none). Reads no database.
class PopPhoneticLevel2IfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
