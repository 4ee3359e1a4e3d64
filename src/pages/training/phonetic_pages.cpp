#include "pages/training/phonetic_pages.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "core/package_readers.h"
#include "core/running_engine.h"
#include "db/schema.h"
#include "db/table.h"
#include "pages/base/grade_names.h"
#include "pages/base/page_request.h"
#include "pages/base/query_readers.h"
#include "pages/base/stored_results.h"
#include "pages/base/unit_package_paths.h"
#include "pages/tmpl/template.h"
#include "pages/training/phonics_catalogue.h"
#include "pages/training/unit_word_list.h"

namespace pages {
namespace {

// The unit type of the course's practice units: the only ones listed and offered as neighbours.
constexpr int kPracticeUnitType = 0;

// The stored result of a unit's practice.
constexpr int kPracticeActionType = 1;

// One tab per lesson, the first shown one active. A lesson without a name is passed over.
tmpl::Rows LessonTabs(const std::vector<PhonicsLesson>& lessons) {
  tmpl::Rows rows;
  for (const PhonicsLesson& lesson : lessons) {
    if (!lesson.lessonName) continue;
    tmpl::Row row;
    row["CHOOSE_ACTIVED"] = rows.empty() ? "active" : "blnormal";
    row["LESSON_ID"] = lesson.lessonId;
    row["LESSON_NO"] = lesson.lessonNo;
    row["LESSON_NAME"] = *lesson.lessonName;
    rows.push_back(row);
  }
  return rows;
}

tmpl::Row UnitRow(const PhonicsUnit& unit) {
  tmpl::Row row;
  row["UNIT_ID"] = unit.unitId;
  row["UNIT_TYPE"] = unit.unitType;
  row["UNIT_NAME"] = unit.unitName;
  row["UNIT_PIC"] = unit.picurl.empty() ? "images/muban_shu11.png" : unit.picurl;
  row["UNIT_ZIPFILE"] = PackageDownloadAddress(unit.zipFile);
  row["UNIT_ZIP_STATUS"] = ZipFileStatus(unit.unitType, unit.unitId);
  return row;
}

std::string BookCondition(int bookId) {
  return "bookId == " + std::to_string(bookId) + " AND isDel <> 1";
}

void SetEvalState(PageRequest& request) {
  request.param("EVAL_STATE") = EvalState(request.query(), request.engine().isRealTimeEvalMode());
}

// What both inner frames show first: the grade switch, the evaluation state and the unit as the
// query names it.
void SetUnitHeading(PageRequest& request) {
  request.param("SHOW_ANIMAL") = ShowAnimal(request.engine().getCurUserGradeName());
  SetEvalState(request);
  request.param("UNIT_ID") = request.queryText("unitId");
  request.param("UNIT_TYPE") = request.queryText("unitType");
}

// A variable of a frame and the query text it holds.
struct FrameValue {
  const char* variable;
  const char* parameter;
};

// EVAL_STATE, _CALLER_ and the values of a frame, the query texts as the address holds them.
std::string RenderFrame(const PageModel& page, const std::string& query,
                        std::initializer_list<FrameValue> values) {
  PageRequest request(page, query);
  SetEvalState(request);
  request.param("_CALLER_") = request.queryText("caller");
  for (const FrameValue& value : values) {
    request.param(value.variable) = request.queryText(value.parameter);
  }
  return request.output();
}

// The neighbours of the page's unit among the practice units of its lesson in the book's row
// of ovt_phoneticcatalog. False after a database error.
bool SetNeighbourPracticeUnits(PageRequest& request, int bookId, int lessonId, int unitId) {
  if (bookId <= 0) return true;
  std::string lessonList;
  const DbRead read = request.readUser([&](sql::Handle db) {
    sql::Table books(db, "ovt_phoneticcatalog", sql::kOvtPhoneticCatalog);
    books.open(BookCondition(bookId));
    if (const std::optional<PageRow> first = request.firstRow(books)) {
      lessonList = first->stored("lessonList");
    }
  });
  if (read == DbRead::kFailed) return false;
  if (lessonList.empty()) return true;
  SetNeighbourUnits(request, FindLessonNeighbours(lessonList, lessonId, unitId, kPracticeUnitType),
                    kPracticeUnitType);
  return true;
}

}  // namespace

std::string MainPhoneticPage::render(const std::string& query) {
  PageRequest request(*this, query);
  // The course is the user's, but a page without the system database shows nothing at all.
  request.readSystem([&](sql::Handle) {
    request.param("BOOK_ID") = 0;
    request.param("BOOK_NAME") = "";
    request.param("BOOK_PICURL") = "images/jiaocai-none-01.jpg";
    tmpl::Rows tabs;
    request.readUser([&](sql::Handle db) {
      const std::optional<PhonicsBook> book =
          ReadCourseBook(request, db, CourseCatalogue::kPhonetic, "isDel <> 1");
      if (!book) return;
      request.param("BOOK_ID") = book->bookId;
      request.param("BOOK_NAME") = book->bookName;
      request.param("BOOK_PICURL") = book->picurl.empty() ? "images/jiaocai1.jpg" : book->picurl;
      tabs = LessonTabs(book->lessons);
    });
    request.param("LESSON_INFO") = tabs;
  });
  if (request.databaseFailed()) return "";
  return request.output();
}

std::string MainPhoneticIfmPage::render(const std::string& query) {
  PageRequest request(*this, query);
  const int bookId = request.queryNumber("bookId");
  const int lessonId = request.queryNumber("lessonId");
  request.param("EVAL_STATE") = !request.engine().isRealTimeEvalMode() && lessonId != 0 ? 1 : 0;
  const DbRead read = request.readUser([&](sql::Handle db) {
    request.param("BOOK_ID") = bookId;
    request.param("LESSON_ID") = lessonId;
    tmpl::Rows units;
    const std::optional<PhonicsBook> book =
        bookId > 0 ? ReadCourseBook(request, db, CourseCatalogue::kPhonetic, BookCondition(bookId))
                   : std::nullopt;
    if (book) {
      // Lesson 0 chooses the first lesson; every lesson with the chosen id adds its units.
      int chosen = lessonId;
      for (const PhonicsLesson& lesson : book->lessons) {
        if (chosen == 0) {
          chosen = lesson.lessonId;
        } else if (lesson.lessonId != chosen) {
          continue;
        }
        request.param("LESSON_NO") = lesson.lessonNo;
        request.param("LESSON_ID") = lesson.lessonId;
        for (const PhonicsUnit& unit : lesson.units) {
          if (unit.unitType == kPracticeUnitType) units.push_back(UnitRow(unit));
        }
      }
    }
    request.param("INFOA_NORESULT") = units.empty() ? "noresult" : "";
    request.param("UNIT_INFO") = units;
  });
  if (read == DbRead::kFailed) return "";
  return request.output();
}

std::string PopPhoneticPage::render(const std::string& query) {
  return RenderFrame(*this, query,
                     {{"UNIT_ID", "unitId"},
                      {"UNIT_TYPE", "unitType"},
                      {"OBJ_ID", "objId"},
                      {"BOOK_ID", "bookId"},
                      {"LESSON_ID", "lessonId"}});
}

std::string PopPhoneticIfmPage::render(const std::string& query) {
  PageRequest request(*this, query);
  const int objId = request.queryNumber("objId");
  const int bookId = request.queryNumber("bookId");
  const int lessonId = request.queryNumber("lessonId");
  const int unitId = request.queryNumber("unitId");
  const int unitType = request.queryNumber("unitType");
  SetUnitHeading(request);
  request.param("OBJ_ID") = request.queryText("objId");
  request.param("BOOK_ID") = request.queryText("bookId");
  request.param("LESSON_ID") = request.queryText("lessonId");
  SetNeighbourUnits(request, LessonNeighbours(), kPracticeUnitType);

  // A homework unit is practised on its own: no neighbours, but its send flag and result.
  std::string sendWav = "N";
  std::optional<StoredResult> result;
  if (objId > 0) {
    sendWav = TaskSendFlag(request, objId);
    result = FindStoredResult(request, objId, unitId, unitType, kPracticeActionType);
  } else if (!SetNeighbourPracticeUnits(request, bookId, lessonId, unitId)) {
    return "";
  }
  request.param("RESULT_SCORE") = result ? result->fraction : 0.0;
  request.param("RESULT_UUID") = result ? result->resultUuid : std::string();
  request.param("OBJ_UNIT_SENDWAV") = sendWav;
  request.param("DISP_TITLE") = "";
  request.param("LIST_XMLDATA") = "{}";
  WordListOptions words;
  words.styles = WordStyles::kByContentLine;
  words.itemWavUrl = true;
  words.lessonNameInTitle = true;
  words.setNames = false;
  SetUnitWordList(request, unitType, unitId, words);
  return request.output();
}

std::string PopPhoneticLevel2Page::render(const std::string& query) {
  return RenderFrame(*this, query,
                     {{"UNIT_ID", "unitId"}, {"UNIT_TYPE", "unitType"}, {"WORD_ID", "wId"}});
}

std::string PopPhoneticLevel2IfmPage::render(const std::string& query) {
  PageRequest request(*this, query);
  const int wordId = request.queryNumber("wId");
  const int unitId = request.queryNumber("unitId");
  const int unitType = request.queryNumber("unitType");
  SetUnitHeading(request);
  request.param("WORD_ID") = request.queryText("wId");
  const std::optional<core::WordList> list = ReadUnitWordList(request, unitType, unitId);
  SetUnitWord(request, list ? &*list : nullptr, unitType, unitId, wordId);
  return request.output();
}

}  // namespace pages
