/*
 * Turns a unit's type and id into the names pages use for its package, and finds which
 * neighbouring units of the same lesson a practice page may link to. The path functions read the
 * global PageEngine(), while SetNeighbourUnits reads the engine of the request. SetUnitNavigation
 * first writes hidden defaults. It then reads the book's lessonList through the user database and
 * passes it to FindLessonNeighbours. The result goes to SetNeighbourUnits, which offers a
 * neighbour only when its package is ready.
 */
#include "pages/base/unit_package_paths.h"

#include <rapidjson/document.h>

#include <optional>

#include "core/json_text.h"
#include "core/running_engine.h"
#include "core/unit_packages.h"
#include "db/schema.h"
#include "db/table.h"
#include "pages/base/page_context.h"
#include "pages/base/page_request.h"

namespace pages {

std::string ZipFileStatus(int unitType, int unitId) {
  return PageEngine().isUnitZipFileReady(unitType, unitId) ? "already_zipfile" : "none_zipfile";
}

std::string UnitPackageFolder(int unitType, int unitId) {
  return core::UnitPackageFolder(PageEngine().getProgramFolder(), unitType, unitId);
}

std::string UnitPackageAddress(int unitType, int unitId, const std::string& pathInPackage) {
  return core::UnitMediaPrefix(unitType, unitId) + pathInPackage;
}

std::string PackageDownloadAddress(const std::string& zipFile) {
  std::string base = PageEngine().getResourceBaseUrl();
  if (!base.empty()) base.pop_back();
  return base + zipFile;
}

LessonNeighbours FindLessonNeighbours(const std::string& lessonListUtf8, int lessonId, int unitId,
                                      int unitType) {
  LessonNeighbours found;
  rapidjson::Document lessons;
  // Parsed as stored: a double-byte character converted first could end in "\".
  if (!core::ParseStoredArray(lessonListUtf8, lessons)) return found;
  for (const rapidjson::Value& lesson : lessons.GetArray()) {
    int id = 0;
    if (!core::ReadIntMember(lesson, "lessonId", id)) continue;
    // lessonId 0 is replaced by the first integer lessonId met, so that lesson matches the check
    // below.
    if (lessonId == 0) lessonId = id;
    if (id != lessonId) continue;
    const rapidjson::Value* units = core::ArrayMember(lesson, "unitList");
    // A matching lesson without a unitList array ends the search, and later lessons with the same
    // id are never tried.
    if (units == nullptr) return found;
    bool current = false;
    for (const rapidjson::Value& unit : units->GetArray()) {
      int thisId = 0;
      int thisType = 0;
      if (!core::ReadIntMember(unit, "unitId", thisId) ||
          !core::ReadIntMember(unit, "unitType", thisType) || thisType != unitType) {
        continue;
      }
      // Each unit of the type before unitId overwrites previous, and the first one after it
      // becomes next. For units 11, 13 and 14 of type 1 with unitId 13, previous becomes 11, 13
      // sets current and 14 becomes next.
      if (current) {
        found.next = thisId;
        break;
      }
      if (thisId == unitId) {
        current = true;
      } else {
        found.previous = thisId;
      }
    }
    return found;
  }
  return found;
}

void SetNeighbourUnits(PageRequest& request, const LessonNeighbours& neighbours, int unitType) {
  const core::RunningEngine& engine = request.engine();
  const bool previous =
      neighbours.previous > 0 && engine.isUnitZipFileReady(unitType, neighbours.previous);
  const bool next = neighbours.next > 0 && engine.isUnitZipFileReady(unitType, neighbours.next);
  request.param("PRE_GO_HIDDEN") = previous ? "" : "go_hidden";
  request.param("PRE_GO_UNITID") = previous ? neighbours.previous : 0;
  request.param("NEXT_GO_HIDDEN") = next ? "" : "go_hidden";
  request.param("NEXT_GO_UNITID") = next ? neighbours.next : 0;
}

void SetUnitNavigation(PageRequest& request, int unitType) {
  // The hidden defaults are written first, so every early return below still leaves the four
  // params set.
  SetNeighbourUnits(request, LessonNeighbours(), unitType);
  const int bookType = request.queryNumber("bookType");
  const int bookId = request.queryNumber("bookId");
  if (request.queryNumber("objId") > 0 || bookId <= 0 || (bookType != 0 && bookType != 1)) return;
  const std::string lessonList = request.userValue(std::string(), [&](sql::Handle db) {
    sql::Table books(db, bookType == 0 ? "ovt_bookcatalog" : "ovt_bookextcatalog",
                     bookType == 0 ? sql::kOvtBookCatalog : sql::kOvtBookExtCatalog);
    // bookId is an int, so the condition needs no quoting.
    books.open("bookId == " + std::to_string(bookId) + " AND isDel <> 1");
    const std::optional<PageRow> first = request.firstRow(books);
    return first ? first->stored("lessonList") : std::string();
  });
  if (lessonList.empty()) return;
  SetNeighbourUnits(request,
                    FindLessonNeighbours(lessonList, request.queryNumber("lessonId"),
                                         request.queryNumber("unitId"), unitType),
                    unitType);
}

}  // namespace pages
