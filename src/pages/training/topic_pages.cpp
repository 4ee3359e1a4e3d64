#include "pages/training/topic_pages.h"

#include <rapidjson/document.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json_text.h"
#include "core/running_engine.h"
#include "db/schema.h"
#include "db/table.h"
#include "pages/base/cached_pictures.h"
#include "pages/base/page_request.h"
#include "pages/base/unit_package_paths.h"
#include "pages/tmpl/template.h"

namespace pages {
namespace {

// The unit type the topic pages list.
constexpr int kTopicUnitType = 1;

// A lesson of a topic book as the book page shows it; texts in the page's encoding.
struct TopicLesson {
  int lessonId = 0;
  std::string lessonNo;
  std::string lessonName;
};

// The lessons of lessonList in their order; those without an integer "lessonId" and string
// "lessonNo" and "lessonName" are passed over.
std::vector<TopicLesson> ReadTopicLessons(const PageRequest& request,
                                          const std::string& lessonListUtf8) {
  std::vector<TopicLesson> lessons;
  rapidjson::Document list;
  if (!core::ParseStoredArray(lessonListUtf8, list)) return lessons;
  for (const rapidjson::Value& object : list.GetArray()) {
    TopicLesson lesson;
    if (!core::ReadIntMember(object, "lessonId", lesson.lessonId) ||
        !core::ReadUtf8Member(object, "lessonNo", lesson.lessonNo) ||
        !core::ReadUtf8Member(object, "lessonName", lesson.lessonName)) {
      continue;
    }
    lesson.lessonNo = request.text(lesson.lessonNo);
    lesson.lessonName = request.text(lesson.lessonName);
    lessons.push_back(std::move(lesson));
  }
  return lessons;
}

void WriteLessonCells(tmpl::Row& row, const char* suffix, const TopicLesson& lesson) {
  row[std::string("LESSON_ID") + suffix] = lesson.lessonId;
  row[std::string("LESSON_NO") + suffix] = lesson.lessonNo;
  row[std::string("LESSON_NAME") + suffix] = lesson.lessonName;
}

// The lessons three to a row. One row object serves every row and is never cleared, so a short
// last row still carries the later lessons of the row before it (and its HAS_UN3 when it has
// no second lesson); HAS_UN2 and HAS_UN3 tell the template which positions are its own.
tmpl::Rows TopicLessonRows(const std::vector<TopicLesson>& lessons) {
  tmpl::Rows rows;
  tmpl::Row row;
  for (size_t i = 0; i < lessons.size(); i += 3) {
    WriteLessonCells(row, "1", lessons[i]);
    if (i + 1 < lessons.size()) {
      row["HAS_UN2"] = true;
      WriteLessonCells(row, "2", lessons[i + 1]);
      if (i + 2 < lessons.size()) {
        row["HAS_UN3"] = true;
        WriteLessonCells(row, "3", lessons[i + 2]);
      } else {
        row["HAS_UN3"] = false;
      }
    } else {
      row["HAS_UN2"] = false;
    }
    rows.push_back(row);
  }
  return rows;
}

// The row of a unit the page lists: one of type 1 with its five members of their types;
// nothing for any other unit.
std::optional<tmpl::Row> TopicUnitRow(const PageRequest& request, const rapidjson::Value& unit) {
  int unitId = 0;
  int unitType = 0;
  std::string unitName;
  std::string picurl;
  std::string zipFile;
  if (!core::ReadIntMember(unit, "unitId", unitId) ||
      !core::ReadIntMember(unit, "unitType", unitType) ||
      !core::ReadUtf8Member(unit, "unitName", unitName) ||
      !core::ReadUtf8Member(unit, "picurl", picurl) ||
      !core::ReadUtf8Member(unit, "zipFile", zipFile) || unitType != kTopicUnitType) {
    return std::nullopt;
  }
  tmpl::Row row;
  row["UNIT_ID"] = unitId;
  row["UNIT_TYPE"] = unitType;
  row["UNIT_NAME"] = request.text(unitName);
  SetPictureCells(row, "UNIT", DescribeCachedPicture(PictureFolder::kTopic, request.text(picurl)));
  row["UNIT_ZIPFILE"] = PackageDownloadAddress(request.text(zipFile));
  row["UNIT_ZIP_STATUS"] = ZipFileStatus(unitType, unitId);
  return row;
}

}  // namespace

std::string MainTopicPage::render(const std::string& query) {
  PageRequest request(*this, query);
  request.param("BOOK_ID") = 0;
  request.param("BOOK_NAME") = "";
  SetPictureParams(request, "BOOK", CachedPicture{});
  request.readSystem([&](sql::Handle) {
    // The book is read from the user's catalogue; the page shows the lessons only while the
    // system database is open, and then at least an empty list.
    tmpl::Rows rows;
    request.readUser([&](sql::Handle db) {
      sql::Table books(db, "ovt_bookextcatalog", sql::kOvtBookExtCatalog);
      books.open("isDel <> 1");
      const std::optional<PageRow> book = request.firstRow(books);
      if (!book) return;
      request.param("BOOK_ID") = book->int32("bookId");
      request.param("BOOK_NAME") = book->text("bookName");
      const std::string picurl = book->text("picurl");
      if (!picurl.empty()) {
        const CachedPicture cover = DescribeCachedPicture(PictureFolder::kTopic, picurl);
        SetPictureParams(request, "BOOK", cover);
      }
      rows = TopicLessonRows(ReadTopicLessons(request, book->stored("lessonList")));
    });
    request.param("LESSON_INFO") = rows;
  });
  if (request.databaseFailed()) return "";
  return request.output();
}

std::string MainTopicIfmPage::render(const std::string& query) {
  PageRequest request(*this, query);
  const int bookId = request.queryNumber("bookId");
  int lessonId = request.queryNumber("lessonId");
  request.param("EVAL_STATE") = !request.engine().isRealTimeEvalMode() && lessonId != 0 ? 1 : 0;
  const DbRead read = request.readUser([&](sql::Handle db) {
    request.param("BOOK_ID") = bookId;
    request.param("LESSON_ID") = lessonId;
    std::string lessonList;
    if (bookId > 0) {
      sql::Table books(db, "ovt_bookextcatalog", sql::kOvtBookExtCatalog);
      books.open("bookId == " + std::to_string(bookId) + " AND isDel <> 1");
      const std::optional<PageRow> book = request.firstRow(books);
      if (book) lessonList = book->stored("lessonList");
    }
    tmpl::Rows rows;
    rapidjson::Document lessons;
    if (core::ParseStoredArray(lessonList, lessons)) {
      for (const rapidjson::Value& lesson : lessons.GetArray()) {
        int id = 0;
        std::string lessonNo;
        if (!core::ReadIntMember(lesson, "lessonId", id) ||
            !core::ReadUtf8Member(lesson, "lessonNo", lessonNo)) {
          continue;
        }
        // 0 asks for the first lesson; every lesson of the wanted id is listed.
        if (lessonId == 0) lessonId = id;
        if (id != lessonId) continue;
        request.param("LESSON_NO") = request.text(lessonNo);
        request.param("LESSON_ID") = id;
        const rapidjson::Value* units = core::ArrayMember(lesson, "unitList");
        if (units == nullptr) continue;
        for (const rapidjson::Value& unit : units->GetArray()) {
          if (std::optional<tmpl::Row> row = TopicUnitRow(request, unit)) {
            rows.push_back(std::move(*row));
          }
        }
      }
    }
    request.param("INFOA_NORESULT") = rows.empty() ? "noresult" : "";
    request.param("UNIT_INFO") = rows;
  });
  if (read == DbRead::kFailed) return "";
  return request.output();
}

}  // namespace pages
