#include "pages/exams/oral_test_popup_pages.h"

#include <optional>
#include <string>

#include "core/package_readers.h"
#include "core/unit_packages.h"
#include "db/schema.h"
#include "db/table.h"
#include "pages/base/page_request.h"
#include "pages/base/unit_package_paths.h"
#include "pages/exams/exam_rules.h"

namespace pages {
namespace {

// The unit the query names. UNIT_ID and UNIT_TYPE repeat the query's texts as they are, while
// paths and conditions use their numbers ("0012" is unit 12).
struct QueriedUnit {
  std::string unitIdText;
  std::string unitTypeText;
  int unitId = 0;
  int unitType = 0;
};

QueriedUnit SetQueriedUnit(PageRequest& request) {
  QueriedUnit unit;
  unit.unitIdText = request.queryText("unitId");
  unit.unitTypeText = request.queryText("unitType");
  unit.unitId = request.queryNumber("unitId");
  unit.unitType = request.queryNumber("unitType");
  request.param("_CALLER_") = request.queryText("caller");
  request.param("UNIT_ID") = unit.unitIdText;
  request.param("UNIT_TYPE") = unit.unitTypeText;
  return unit;
}

// The address of a file of the unit's package; "" for an empty path.
std::string PackageFileAddress(const QueriedUnit& unit, const std::string& path) {
  return path.empty() ? std::string() : UnitPackageAddress(unit.unitType, unit.unitId, path);
}

}  // namespace

std::string PopOralTestPage::render(const std::string& query) {
  PageRequest request(*this, query);
  const QueriedUnit unit = SetQueriedUnit(request);

  const DbRead read = request.readUser([&](sql::Handle db) {
    sql::Table catalog(db, "ovt_partabccatalog", sql::kOvtPartAbcCatalog);
    catalog.open("unitId == " + std::to_string(unit.unitId) + " AND isDel <> 1");
    if (const std::optional<PageRow> row = request.firstRow(catalog)) {
      request.param("UNIT_NAME") = row->text("unitName");
    }
  });
  if (read == DbRead::kFailed) return "";

  const std::optional<core::PaperList> list =
      core::ReadPaperList(UnitPackageFolder(unit.unitType, unit.unitId));
  if (!list) {
    request.param("JSON_ZNODES") = "[]";
    return request.output();
  }
  request.param("PREVIEW_IMG_URL") = core::PaperPreviewAddress(
      core::UnitMediaPrefix(unit.unitType, unit.unitId), request.text(list->preview));
  if (!list->answerUrl.empty()) {
    request.param("ANSWER_URL") = PackageFileAddress(unit, request.text(list->answerUrl));
  }
  const PaperOutline outline = OutlineOf(*list);
  request.param("TOTAL_SCORE") = outline.totalScore;
  // Written from the package's UTF-8 and converted whole (see page_request.h).
  request.param("JSON_ZNODES") = request.text(ItemScoresJson(outline));
  return request.output();
}

std::string PopOralTestLevel2Page::render(const std::string& query) {
  PageRequest request(*this, query);
  const QueriedUnit unit = SetQueriedUnit(request);
  request.param("EVAL_MODE") = request.queryText("mode");

  const std::optional<core::PaperList> list =
      core::ReadPaperList(UnitPackageFolder(unit.unitType, unit.unitId));
  if (!list) {
    request.param("JSON_ZNODES") = "[]";
    request.param("JSON_MP3RECS") = "[]";
    return request.output();
  }
  request.param("PLAY_BEEP") = list->playBeep ? 1 : 0;
  request.param("VIDEO_URL") = PackageFileAddress(unit, request.text(list->videoUrl));
  request.param("OVERLAY_URL") = PackageFileAddress(unit, request.text(list->overlayUrl));
  const PaperOutline outline = OutlineOf(*list);
  request.param("TOTAL_SCORE") = outline.totalScore;
  // Names are written as stored and the whole text converted: converted first, a double-byte
  // name whose second byte is "\" would be escaped by the writer and reach the script changed.
  request.param("JSON_ZNODES") =
      request.text(OutlineNodesJson(outline, NodeNames::kAsStored, ItemNodeScore::kLeaveOut));
  request.param("JSON_MP3RECS") = request.text(RecordingSlotsJson(outline));
  return request.output();
}

}  // namespace pages
