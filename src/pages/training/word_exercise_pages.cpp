#include "pages/training/word_exercise_pages.h"

#include <rapidjson/document.h>

#include <optional>

#include "core/json_text.h"
#include "core/running_engine.h"
#include "core/unit_packages.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/text_constants.h"
#include "pages/base/page_request.h"

namespace pages {
namespace {

// The zipFile (UTF-8, as stored) of unit unitNo of lesson lessonNo in a book's lessonList.
// Only the first lesson of that number is searched. Lessons and units whose number or zipFile
// is missing or of another kind are passed over; none when the text is no array, no lesson
// matches, its unitList is no array or no unit matches.
std::optional<std::string> FindUnitZipFile(const std::string& lessonListUtf8, int lessonNo,
                                           int unitNo) {
  rapidjson::Document lessons;
  // Parsed as stored: a double-byte character converted first could end in "\".
  if (!core::ParseStoredArray(lessonListUtf8, lessons)) return std::nullopt;
  for (const rapidjson::Value& lesson : lessons.GetArray()) {
    int number = 0;
    if (!core::ReadIntMember(lesson, "lessonNo", number) || number != lessonNo) continue;
    const rapidjson::Value* units = core::ArrayMember(lesson, "unitList");
    if (units == nullptr) return std::nullopt;
    for (const rapidjson::Value& unit : units->GetArray()) {
      std::string zipFile;
      if (core::ReadIntMember(unit, "unitNo", number) && number == unitNo &&
          core::ReadUtf8Member(unit, "zipFile", zipFile)) {
        return zipFile;
      }
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::string WordExListPage::render(const std::string& query) {
  PageRequest request(*this, query);
  std::string url = "about:blank";
  const int bookId = request.queryNumber("bookId");
  const std::string lessonList = request.systemValue(std::string(), [&](sql::Handle db) {
    sql::Table books(db, "ovt_wordExBookCatalog", sql::kOvtWordExBookCatalog);
    books.open("bookId == " + std::to_string(bookId));
    const std::optional<PageRow> first = request.firstRow(books);
    return first ? first->stored("lessonList") : std::string();
  });
  const std::optional<std::string> zipFile =
      FindUnitZipFile(lessonList, request.queryNumber("lessonId"), request.queryNumber("unitId"));
  if (zipFile) {
    // The folder is checked in its confined form: a zipFile that would lead out of
    // "unit_zip_dl" names no folder and shows nothing.
    const std::string folder = core::ConfinedPath(core::WithoutZipEnding(request.text(*zipFile)));
    const std::string programFolder = request.engine().getProgramFolder();
    if (!folder.empty() && core::IsPackageReady(core::UnitZipPath(programFolder, folder))) {
      url = "../" + std::string(sql::kUnitZipDir) + "/" + folder + "/index.html";
    }
  }
  request.param("INDEX_URL") = url;
  return request.output();
}

}  // namespace pages
