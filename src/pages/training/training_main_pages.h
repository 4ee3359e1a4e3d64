#pragma once
// The training book page (a book's name, cover and its lessons two to a row with the points
// collected for each) and the unit lists of one lesson of a textbook, an extension textbook or
// a word-exercise book. The book-page steps and the lesson-pair list are also used by the other
// training pages that show a book. Made by CreatePageModel; each renders once on the rendering
// thread.

#include <string>

#include "pages/base/page_model.h"
#include "pages/tmpl/template.h"

namespace pages {

class PageRequest;

// The LESSON_INFO rows of a book's lessonList (the JSON text as stored, UTF-8), two lessons to
// a row. bookType 1 reads word-exercise lessons (id "lessonNo" as a number, no number text);
// any other bookType reads textbook lessons (id "lessonId", number text "lessonNo"). Lesson k
// (from 0) fills row k / 2: an even k the cells CHOOSE_ACTIVED_1, LESSON_ID_1, LESSON_NO_1,
// LESSON_NAME_1 and INTEGRATION_VALUE1, an odd k those ending in 2; then HAS_SIBLING_ITEM (odd
// k). CHOOSE_ACTIVED is "active" for k 0, else "blnormal". INTEGRATION_VALUE is
// RunningEngine::getIntegrationValue of action type 2 for mode 4 (1 for any other mode) and the
// id. One row is written for every lesson and never cleared, so a last row of one lesson still
// carries the second lesson of the row before it. A later lesson of an id already listed gives
// its texts to both places. Lessons without those members, or with members of another type,
// are passed over; no rows for an empty text or one that is no JSON array.
tmpl::Rows LessonPairRows(const PageRequest& request, const std::string& lessonListUtf8,
                          int bookType, int mode);

// The book page of book bookId (textbook for bookType 0, word-exercise book for 1): sets
// BOOK_ID, BOOK_TYPE, MODE, BOOK_HAS_PIC 0, BOOK_IMG_LOCAL and BOOK_IMG_WEB ""; then, for a
// bookId above 0, bookType 0 or 1 and a user logged in, the book of ovt_bookcatalog ("bookId
// == <id> AND isDel <> 1") or, for bookType 1, of the system database's ovt_wordExBookCatalog:
// BOOK_NAME, the cover picture (the textbook row's picurl: BOOK_HAS_PIC, BOOK_IMG_LOCAL,
// BOOK_IMG_WEB through the cached pictures of the book or extension-book covers) and the
// lesson pairs of its lessonList (the textbook's for bookType 0, the word-exercise book's for
// bookType 1). For bookType 1 the name and cover come from a textbook row of the same id when
// there is one. LESSON_INFO is always set. Answers the page's output; the empty text when a
// table could not be read. A system database that is not open reads as no word-exercise book.
std::string RenderTrainingBook(PageRequest& request, int bookType, int mode, int bookId);

// "main_training.tpl": the book page (RenderTrainingBook) of the query's "bookType" and
// "mode", for the current textbook (bookType 0, RunningEngine::getUserCurBook), the current
// extension book (1, getUserCurBookExt) or none (any other bookType, BOOK_ID 0).
class MainTrainingPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "main_training_ifm.tpl": the units of one lesson (the query's "lessonId"; 0 or absent for the
// first) of book "bookId" in ovt_bookcatalog ("bookType" 0) or ovt_bookextcatalog (1):
// UNIT_INFO_A the units of type 0, UNIT_INFO_B the others, each with its package status and
// download address. EVAL_STATE is always set (0: recordings are scored as they are made); the
// other variables only when a user is logged in. A database error answers the empty text.
class MainTrainingIfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "main_trainingExt_ifm.tpl": the units of one lesson (the query's "lessonId" is its lessonNo;
// 0 or absent for the first) of the word-exercise book "bookId" of the system database, each
// with its package folder under "unit_zip_dl" and whether that package is installed. No
// variable is set when the system database is not open; a database error answers the empty
// text.
class MainTrainingExtIfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
