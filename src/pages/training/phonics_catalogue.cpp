#include "pages/training/phonics_catalogue.h"

#include <rapidjson/document.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json_text.h"
#include "db/schema.h"
#include "db/table.h"
#include "pages/base/page_request.h"

namespace pages {
namespace {

// The units of a lesson's "unitList"; a unit without its five members of their types is passed
// over.
std::vector<PhonicsUnit> ReadUnits(const PageRequest& request, const rapidjson::Value& lesson) {
  std::vector<PhonicsUnit> units;
  const rapidjson::Value* list = core::ArrayMember(lesson, "unitList");
  if (list == nullptr) return units;
  for (const rapidjson::Value& element : list->GetArray()) {
    PhonicsUnit unit;
    if (!core::ReadIntMember(element, "unitId", unit.unitId) ||
        !core::ReadIntMember(element, "unitType", unit.unitType) ||
        !core::ReadUtf8Member(element, "unitName", unit.unitName) ||
        !core::ReadUtf8Member(element, "picurl", unit.picurl) ||
        !core::ReadUtf8Member(element, "zipFile", unit.zipFile)) {
      continue;
    }
    unit.unitName = request.text(unit.unitName);
    unit.picurl = request.text(unit.picurl);
    unit.zipFile = request.text(unit.zipFile);
    units.push_back(std::move(unit));
  }
  return units;
}

// The lessons of a stored "lessonList" (UTF-8). It is parsed as stored and each text converted
// afterwards: converted first, a double-byte character whose second byte is "\" would escape
// the closing quote. A text that is no JSON array gives none; a lesson without an integer
// "lessonId" and a string "lessonNo" is passed over.
std::vector<PhonicsLesson> ReadLessons(const PageRequest& request, const std::string& stored) {
  std::vector<PhonicsLesson> lessons;
  rapidjson::Document document;
  if (!core::ParseStoredArray(stored, document)) return lessons;
  for (const rapidjson::Value& element : document.GetArray()) {
    PhonicsLesson lesson;
    std::string name;
    if (!core::ReadIntMember(element, "lessonId", lesson.lessonId) ||
        !core::ReadUtf8Member(element, "lessonNo", lesson.lessonNo)) {
      continue;
    }
    lesson.lessonNo = request.text(lesson.lessonNo);
    if (core::ReadUtf8Member(element, "lessonName", name)) lesson.lessonName = request.text(name);
    lesson.units = ReadUnits(request, element);
    lessons.push_back(std::move(lesson));
  }
  return lessons;
}

}  // namespace

std::optional<PhonicsBook> ReadPhonicsBook(const PageRequest& request, sql::Handle db, int bookId) {
  return ReadCourseBook(request, db, CourseCatalogue::kPhonics,
                        "bookId == " + std::to_string(bookId) + " AND isDel <> 1");
}

std::optional<PhonicsBook> ReadCourseBook(const PageRequest& request, sql::Handle db,
                                          CourseCatalogue catalogue, const std::string& condition) {
  const bool phonics = catalogue == CourseCatalogue::kPhonics;
  sql::Table books(db, phonics ? "ovt_phonicscatalog" : "ovt_phoneticcatalog",
                   phonics ? sql::kOvtPhonicsCatalog : sql::kOvtPhoneticCatalog);
  books.open(condition);
  const std::optional<PageRow> row = request.firstRow(books);
  if (!row) return std::nullopt;
  PhonicsBook book;
  book.bookId = row->int32("bookId");
  book.bookName = row->text("bookName");
  book.picurl = row->text("picurl");
  book.lessons = ReadLessons(request, row->stored("lessonList"));
  return book;
}

}  // namespace pages
