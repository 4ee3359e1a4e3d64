/*
 * Builds the template variables of the training book page and of the unit lists of one lesson. It
 * reads book rows from the user and system databases through PageRequest and turns each stored
 * lessonList JSON text into loop rows. RenderTrainingBook sets the book head first, then inside a
 * user read finds the book with FindTrainingBook and hands its lessonList to LessonPairRows, which
 * pairs the lessons and asks RunningEngine for each lesson's points. The two unit-list pages walk
 * the lessonList themselves, pick one lesson (the first readable one when the query gives 0) and
 * build a row per unit with TextbookUnitRow or WordExerciseUnitRow. Each page answers the empty
 * text when its database read fails, and request.output() otherwise.
 */
#include "pages/training/training_main_pages.h"

#include <rapidjson/document.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json_text.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "core/unit_packages.h"
#include "db/schema.h"
#include "db/table.h"
#include "pages/base/cached_pictures.h"
#include "pages/base/page_request.h"
#include "pages/base/unit_package_paths.h"

namespace pages {
namespace {

// The word-exercise units of the unit lists are all of this type, with one picture.
constexpr int kWordExerciseUnitType = 23;
constexpr char kWordExerciseUnitPicture[] = "images/muban_shu19.jpg";

// The picture a unit of the lesson lists shows when its row names none; "" for the types
// without a picture of their own.
std::string DefaultUnitPicture(int unitType) {
  // Only types 0, 1 and 10 have a picture of their own; a unit of type 5, for example, falls to
  // the default branch and gets "".
  switch (unitType) {
    case 0:
      return "images/muban_shu.png";
    case 1:
      return "images/muban_shu1.png";
    case 10:
      return "images/muban_shu10_xl.png";
    default:
      return "";
  }
}

// Which action a unit's page records its points under.
const char* UnitActionStatus(int unitType) {
  // Type 0 records under action_12 and type 10 under action_0; every other type, 1 and 5 included,
  // records under action_34.
  if (unitType == 0) return "action_12";
  if (unitType == 10) return "action_0";
  return "action_34";
}

// An optional "remark": absent is fine, a remark of another type makes the unit unreadable.
bool ReadRemark(const rapidjson::Value& unit, bool& hasRemark, std::string& remarkUtf8) {
  // hasRemark is set before the read, so it is true whenever the member exists. The result is
  // false only when a remark is present and ReadUtf8Member rejects it.
  hasRemark = core::Member(unit, "remark") != nullptr;
  return !hasRemark || core::ReadUtf8Member(unit, "remark", remarkUtf8);
}

// The row of one unit of a textbook lesson; false for a unit that lacks a member or holds one of
// another type. A unit without its own picture and without a default one shows none, rather
// than the picture of the unit listed before it.
bool TextbookUnitRow(const PageRequest& request, const rapidjson::Value& unit, int& unitType,
                     tmpl::Row& row) {
  // The || chain stops at the first failed read, so a unit that lacks, say, content returns false
  // before any cell of row is written.
  int unitId = 0;
  std::string name;
  std::string content;
  std::string picture;
  std::string zipFile;
  bool hasRemark = false;
  std::string remark;
  if (!core::ReadIntMember(unit, "unitId", unitId) ||
      !core::ReadIntMember(unit, "unitType", unitType) ||
      !core::ReadUtf8Member(unit, "unitName", name) ||
      !core::ReadUtf8Member(unit, "content", content) ||
      !core::ReadUtf8Member(unit, "picurl", picture) ||
      !core::ReadUtf8Member(unit, "zipFile", zipFile) || !ReadRemark(unit, hasRemark, remark)) {
    return false;
  }
  row["UNIT_ID"] = unitId;
  row["UNIT_TYPE"] = unitType;
  row["UNIT_NAME"] = request.text(name);
  row["CONTENT"] = request.text(content);
  row["HAS_REMARK"] = hasRemark;
  row["REMARK"] = request.text(remark);
  // An empty picurl takes the literal from DefaultUnitPicture as it is; only a named picture goes
  // through request.text.
  row["UNIT_PIC"] = picture.empty() ? DefaultUnitPicture(unitType) : request.text(picture);
  row["UNIT_ZIPFILE"] = PackageDownloadAddress(request.text(zipFile));
  // The status is chosen from the unit's type and id, not from its zipFile. In the tests the
  // package {10, 102} shows already_zipfile while {0, 101} shows none_zipfile.
  row["UNIT_ZIP_STATUS"] = ZipFileStatus(unitType, unitId);
  row["UNIT_ACTIONTYPE_STATUS"] = UnitActionStatus(unitType);
  return true;
}

// The row of one unit of a word-exercise lesson; false for a unit that lacks a member or holds
// one of another type. The package is located by its zipFile path, not by a unit id.
bool WordExerciseUnitRow(PageRequest& request, const rapidjson::Value& unit,
                         const std::string& resourceBase, tmpl::Row& row) {
  int unitNo = 0;
  std::string name;
  std::string zipFile;
  bool hasRemark = false;
  std::string remark;
  if (!core::ReadIntMember(unit, "unitNo", unitNo) ||
      !core::ReadUtf8Member(unit, "unitName", name) ||
      !core::ReadUtf8Member(unit, "zipFile", zipFile) || !ReadRemark(unit, hasRemark, remark)) {
    return false;
  }
  const std::string pageZipFile = request.text(zipFile);
  // The page hands this folder back to isWordExUnitZipFileReady, which reads "\" as "/".
  const std::string downloadPath = core::WithoutZipEnding(core::ReplaceAll(pageZipFile, "/", "\\"));
  row["UNIT_ID"] = unitNo;
  row["UNIT_TYPE"] = kWordExerciseUnitType;
  row["UNIT_NAME"] = request.text(name);
  row["UNIT_PIC"] = kWordExerciseUnitPicture;
  row["HAS_REMARK"] = hasRemark;
  row["REMARK"] = request.text(remark);
  // The resource base and the zip path are joined with no separator added between them.
  row["UNIT_ZIPFILE"] = resourceBase + pageZipFile;
  row["DOWNLOAD_ZIPPATH"] = downloadPath;
  // The folder goes back to UTF-8 through request.utf8 before the engine checks it; a ready folder
  // shows already_zipfile, any other none_zipfile.
  row["UNIT_ZIP_STATUS"] = request.engine().isWordExUnitZipFileReady(request.utf8(downloadPath))
                               ? "already_zipfile"
                               : "none_zipfile";
  return true;
}

// What a book page shows of one book.
struct TrainingBook {
  std::string name;        // page encoding
  std::string picture;     // page encoding; "" for none
  std::string lessonList;  // as stored (UTF-8)
};

// The book bookId of bookType 0 or 1 (RenderTrainingBook); nullopt when it is not found. Reads
// inside a user read; a failed system read shows in request.databaseFailed().
std::optional<TrainingBook> FindTrainingBook(PageRequest& request, sql::Handle user, int bookType,
                                             int bookId) {
  // The textbook row is read for both book types: for bookType 1 it only supplies the name and
  // cover when a row of that id exists.
  sql::Table books(user, "ovt_bookcatalog", sql::kOvtBookCatalog);
  books.open("bookId == " + std::to_string(bookId) + " AND isDel <> 1");
  const std::optional<PageRow> textbook = request.firstRow(books);
  if (bookType == 0) {
    if (!textbook) return std::nullopt;
    return TrainingBook{textbook->text("bookName"), textbook->text("picurl"),
                        textbook->stored("lessonList")};
  }
  // A closed system database reads as a book that is not there.
  std::optional<TrainingBook> found;
  request.readSystem([&](sql::Handle system) {
    sql::Table wordBooks(system, "ovt_wordExBookCatalog", sql::kOvtWordExBookCatalog);
    wordBooks.open("bookId == " + std::to_string(bookId));
    const std::optional<PageRow> wordBook = request.firstRow(wordBooks);
    if (!wordBook) return;
    // With a textbook row of the same id, its name and picurl are used; otherwise the word book's
    // name is used and there is no picture. The lessonList always comes from the word book and
    // replaces the "" given here.
    found = textbook ? TrainingBook{textbook->text("bookName"), textbook->text("picurl"), ""}
                     : TrainingBook{wordBook->text("bookName"), "", ""};
    found->lessonList = wordBook->stored("lessonList");
  });
  return found;
}

// The variables every book page sets first: the book, its type, the mode and no cover yet.
void SetBookHead(PageRequest& request, int bookType, int mode, int bookId) {
  request.param("BOOK_ID") = bookId;
  request.param("BOOK_TYPE") = bookType;
  request.param("MODE") = mode;
  // An empty CachedPicture sets the no-cover values (BOOK_HAS_PIC 0, empty local and web). A
  // missing book or picture later leaves them in place.
  SetPictureParams(request, "BOOK", CachedPicture{});
}

}  // namespace

tmpl::Rows LessonPairRows(const PageRequest& request, const std::string& lessonListUtf8,
                          int bookType, int mode) {
  tmpl::Rows rows;
  rapidjson::Document lessons;
  // A text that is not a JSON array, the empty text included, returns no rows before any engine
  // call.
  if (!core::ParseStoredArray(lessonListUtf8, lessons)) return rows;
  // For word-exercise lessons lessonNo is read as the integer id and no number text is read, so
  // number stays "" for each lesson.
  const bool wordExercise = bookType == 1;
  // Ids in list order; the texts (number, name) of each id, the last lesson of an id winning.
  std::vector<int> ids;
  std::map<int, std::pair<std::string, std::string>> texts;
  for (const rapidjson::Value& lesson : lessons.GetArray()) {
    int id = 0;
    std::string number;
    std::string name;
    if (!core::ReadIntMember(lesson, wordExercise ? "lessonNo" : "lessonId", id) ||
        (!wordExercise && !core::ReadUtf8Member(lesson, "lessonNo", number)) ||
        !core::ReadUtf8Member(lesson, "lessonName", name)) {
      // A lesson failing any read adds neither an id nor texts. In the tests a text lessonId, a
      // missing lessonNo, a bare number and null are all skipped.
      continue;
    }
    ids.push_back(id);
    // texts is keyed by id, so a repeated id overwrites. With lessons 1 "a", 2 "b", 1 "c", both
    // places of id 1 show "c", yet id 1 still takes two places in ids.
    texts[id] = {request.text(number), request.text(name)};
  }
  // Every mode but 4, an absent mode read as 0 included, asks for action type 1.
  const int actionType = mode == 4 ? 2 : 1;
  core::RunningEngine& engine = request.engine();
  // row is declared outside the loop and never cleared, so a pushed row keeps cells of earlier
  // lessons. With five lessons the third row has lesson 5 in its _1 cells and still lesson 4 in
  // its _2 cells.
  tmpl::Row row;
  for (size_t k = 0; k < ids.size(); ++k) {
    const int id = ids[k];
    // digit alternates with k: lessons 0 and 1 fill the first row, 2 and 3 the second, 4 the
    // third.
    const std::string digit = k % 2 == 0 ? "1" : "2";
    row["CHOOSE_ACTIVED_" + digit] = k == 0 ? "active" : "blnormal";
    row["LESSON_ID_" + digit] = id;
    row["LESSON_NO_" + digit] = texts[id].first;
    row["LESSON_NAME_" + digit] = texts[id].second;
    // This cell name has no underscore before its digit, unlike the others.
    row["INTEGRATION_VALUE" + digit] = engine.getIntegrationValue(actionType, id);
    row["HAS_SIBLING_ITEM"] = k % 2 == 1;
    // A row is pushed after each odd k and after the last lesson, so n lessons give (n + 1) / 2
    // rows; 5 lessons give 3.
    if (k % 2 == 1 || k + 1 == ids.size()) rows.push_back(row);
  }
  return rows;
}

std::string RenderTrainingBook(PageRequest& request, int bookType, int mode, int bookId) {
  // The head is set before any read, so its defaults show with no user, no book or an unsupported
  // bookType.
  SetBookHead(request, bookType, mode, bookId);
  tmpl::Rows lessons;
  // A bookId of 0 or below, or a bookType other than 0 or 1, skips the database and leaves
  // LESSON_INFO empty.
  if (bookId > 0 && (bookType == 0 || bookType == 1)) {
    request.readUser([&](sql::Handle user) {
      const std::optional<TrainingBook> book = FindTrainingBook(request, user, bookType, bookId);
      if (!book) return;
      request.param("BOOK_NAME") = book->name;
      // A book without picurl keeps the empty cover from SetBookHead. A word-exercise book found
      // without a textbook row of its id never has one.
      if (!book->picture.empty()) {
        const CachedPicture cover = DescribeCachedPicture(
            bookType == 0 ? PictureFolder::kBook : PictureFolder::kBookExt, book->picture);
        SetPictureParams(request, "BOOK", cover);
      }
      lessons = LessonPairRows(request, book->lessonList, bookType, mode);
    });
    // This check covers both the user read and the system read inside FindTrainingBook; either
    // failure answers "" instead of a partial page.
    if (request.databaseFailed()) return "";
  }
  // LESSON_INFO is set on every path that reaches output, as an empty list when nothing was read.
  request.param("LESSON_INFO") = lessons;
  return request.output();
}

std::string MainTrainingPage::render(const std::string& query) {
  PageRequest request(*this, query);
  const int bookType = request.queryNumber("bookType");
  const int mode = request.queryNumber("mode");
  core::RunningEngine& engine = request.engine();
  int bookId = 0;
  // bookType 0 takes the current textbook and 1 the current extension book. Any other type keeps
  // bookId 0, which RenderTrainingBook treats as no book.
  if (bookType == 0) bookId = engine.getUserCurBook();
  if (bookType == 1) bookId = engine.getUserCurBookExt();
  return RenderTrainingBook(request, bookType, mode, bookId);
}

std::string MainTrainingIfmPage::render(const std::string& query) {
  PageRequest request(*this, query);
  const int bookType = request.queryNumber("bookType");
  const int mode = request.queryNumber("mode");
  const int bookId = request.queryNumber("bookId");
  int wanted = request.queryNumber("lessonId");
  // EVAL_STATE is 1 only when real-time evaluation is off and the query names a lesson. It is set
  // outside the read, so it shows even without a user, and it uses the query's lessonId before a 0
  // is replaced by the first id.
  request.param("EVAL_STATE") = !request.engine().isRealTimeEvalMode() && wanted != 0 ? 1 : 0;
  // The other variables are set only inside the user read, so without a user only EVAL_STATE
  // prints.
  const DbRead read = request.readUser([&](sql::Handle user) {
    request.param("BOOK_TYPE") = bookType;
    request.param("MODE") = mode;
    request.param("BOOK_ID") = bookId;
    // LESSON_ID first shows the requested id and is overwritten only by a matching lesson, so an
    // unknown id 99 still shows 99.
    request.param("LESSON_ID") = wanted;
    std::string lessonList;
    if (bookId > 0 && (bookType == 0 || bookType == 1)) {
      // bookType 0 reads ovt_bookcatalog and 1 reads ovt_bookextcatalog; any other type leaves
      // lessonList empty, so both lists are empty.
      sql::Table books(user, bookType == 0 ? "ovt_bookcatalog" : "ovt_bookextcatalog",
                       bookType == 0 ? sql::kOvtBookCatalog : sql::kOvtBookExtCatalog);
      books.open("bookId == " + std::to_string(bookId) + " AND isDel <> 1");
      const std::optional<PageRow> book = request.firstRow(books);
      if (book) lessonList = book->stored("lessonList");
    }
    tmpl::Rows typeZero;
    tmpl::Rows others;
    rapidjson::Document lessons;
    if (core::ParseStoredArray(lessonList, lessons)) {
      for (const rapidjson::Value& lesson : lessons.GetArray()) {
        int id = 0;
        std::string number;
        // Lessons with a text lessonId or without lessonNo are skipped before a first lesson is
        // chosen, so with wanted 0 the first readable lesson is taken.
        if (!core::ReadIntMember(lesson, "lessonId", id) ||
            !core::ReadUtf8Member(lesson, "lessonNo", number)) {
          continue;
        }
        // wanted is fixed by the first readable lesson, and later lessons are compared against it.
        // Two lessons with the same id would both add units to the lists.
        if (wanted == 0) wanted = id;
        if (id != wanted) continue;
        request.param("LESSON_NO") = request.text(number);
        request.param("LESSON_ID") = id;
        const rapidjson::Value* units = core::ArrayMember(lesson, "unitList");
        // A lesson without a unitList array keeps the LESSON_NO and LESSON_ID just set but adds no
        // units.
        if (units == nullptr) continue;
        for (const rapidjson::Value& unit : units->GetArray()) {
          tmpl::Row row;
          int unitType = 0;
          // Unreadable units are dropped; in the tests a unit holding only unitId and unitType
          // never appears.
          if (!TextbookUnitRow(request, unit, unitType, row)) continue;
          (unitType == 0 ? typeZero : others).push_back(row);
        }
      }
    }
    // Each list gets its own noresult flag, so one can be empty while the other is not.
    request.param("INFOA_NORESULT") = typeZero.empty() ? "noresult" : "";
    request.param("INFOB_NORESULT") = others.empty() ? "noresult" : "";
    request.param("UNIT_INFO_A") = typeZero;
    request.param("UNIT_INFO_B") = others;
  });
  if (read == DbRead::kFailed) return "";
  return request.output();
}

std::string MainTrainingExtIfmPage::render(const std::string& query) {
  PageRequest request(*this, query);
  // The resource base address is read once per render and converted to the page encoding; it then
  // prefixes each unit's zip path.
  const std::string resourceBase = request.ansiText(request.engine().getResourceBaseUrl());
  const int bookType = request.queryNumber("bookType");
  const int bookId = request.queryNumber("bookId");
  int wanted = request.queryNumber("lessonId");
  // The whole page is built inside the system read. With the system database closed nothing is
  // set, and the output is only the template's heading, as the tests expect.
  const DbRead read = request.readSystem([&](sql::Handle system) {
    request.param("BOOK_TYPE") = bookType;
    request.param("BOOK_ID") = bookId;
    request.param("LESSON_ID") = wanted;
    std::string lessonList;
    // Unlike the textbook lists there is no isDel filter and no bookType check here; a bookId of 0
    // or below reads no book.
    if (bookId > 0) {
      sql::Table books(system, "ovt_wordExBookCatalog", sql::kOvtWordExBookCatalog);
      books.open("bookId == " + std::to_string(bookId));
      const std::optional<PageRow> book = request.firstRow(books);
      if (book) lessonList = book->stored("lessonList");
    }
    tmpl::Rows units;
    rapidjson::Document lessons;
    if (core::ParseStoredArray(lessonList, lessons)) {
      for (const rapidjson::Value& lesson : lessons.GetArray()) {
        int number = 0;
        // The lesson key is the integer lessonNo, which the query passes as lessonId; a lesson
        // whose lessonNo is the text "4" is skipped.
        if (!core::ReadIntMember(lesson, "lessonNo", number)) continue;
        if (wanted == 0) wanted = number;
        if (number != wanted) continue;
        // Word-exercise lessons have no number text, so LESSON_NO is "" for a found lesson and
        // stays unset when none matches.
        request.param("LESSON_NO") = "";
        request.param("LESSON_ID") = number;
        const rapidjson::Value* unitList = core::ArrayMember(lesson, "unitList");
        if (unitList == nullptr) continue;
        for (const rapidjson::Value& unit : unitList->GetArray()) {
          tmpl::Row row;
          // A unit without unitName or zipFile is dropped. In the tests a unit holding only unitNo
          // and unit 5 without zipFile are both left out.
          if (WordExerciseUnitRow(request, unit, resourceBase, row)) units.push_back(row);
        }
      }
    }
    request.param("INFOA_NORESULT") = units.empty() ? "noresult" : "";
    request.param("UNIT_INFO") = units;
  });
  if (read == DbRead::kFailed) return "";
  return request.output();
}

std::string MainTrainingSpecialPage::render(const std::string& query) {
  PageRequest request(*this, query);
  core::RunningEngine& engine = request.engine();
  const int bookType = request.queryNumber("bookType");
  const int mode = request.queryNumber("mode");
  request.param("API_URL") = request.ansiText(engine.getApiUrl());
  // The book always comes from getUserCurBookExercise, whatever the query's bookType says.
  const int bookId = engine.getUserCurBookExercise();
  SetBookHead(request, bookType, mode, bookId);
  // With no current exercise book, the head defaults are output without a database read.
  if (bookId <= 0) return request.output();
  const DbRead read = request.readUser([&](sql::Handle user) {
    sql::Table books(user, "ovt_bookcatalog", sql::kOvtBookCatalog);
    books.open("bookId == " + std::to_string(bookId) + " AND isDel <> 1");
    const std::optional<PageRow> book = request.firstRow(books);
    // The header names only a textbook.
    if (bookType != 0 || !book) return;
    request.param("BOOK_NAME") = book->text("bookName");
    const std::string picture = book->text("picurl");
    // A book without picurl keeps the empty cover from SetBookHead.
    if (picture.empty()) return;
    const CachedPicture cover = DescribeCachedPicture(PictureFolder::kBook, picture);
    SetPictureParams(request, "BOOK", cover);
  });
  if (read == DbRead::kFailed) return "";
  return request.output();
}

std::string MainTrainingUnitPage::render(const std::string& query) {
  PageRequest request(*this, query);
  core::RunningEngine& engine = request.engine();
  request.param("API_URL") = request.ansiText(engine.getApiUrl());
  // The book page's steps, with API_URL already set and the current exercise book as bookId.
  return RenderTrainingBook(request, request.queryNumber("bookType"), request.queryNumber("mode"),
                            engine.getUserCurBookExercise());
}

}  // namespace pages
