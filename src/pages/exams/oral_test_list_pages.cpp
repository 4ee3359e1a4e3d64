#include "pages/exams/oral_test_list_pages.h"

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/grades.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "db/schema.h"
#include "db/sql_text.h"
#include "db/table.h"
#include "pages/base/page_request.h"
#include "pages/base/unit_package_paths.h"
#include "pages/exams/exam_rules.h"
#include "pages/tmpl/template.h"

namespace pages {
namespace {

constexpr int kPartAUnitType = 4;
constexpr int kPartBUnitType = 5;
constexpr int kPartCUnitType = 6;
constexpr char kGradeListPicture[] = "images/muban_shu18.jpg";

// The senior grades of the frames' tabs, in tab order, by grade number.
constexpr int kSeniorGrades[] = {10, 11, 12};

int UnitTypeOf(OralTestPart part) {
  switch (part) {
    case OralTestPart::kA:
      return kPartAUnitType;
    case OralTestPart::kB:
      return kPartBUnitType;
    case OralTestPart::kC:
      break;
  }
  return kPartCUnitType;
}

const char* DefaultPictureOf(OralTestPart part) {
  switch (part) {
    case OralTestPart::kA:
      return "images/L_030102.jpg";
    case OralTestPart::kB:
      return "images/L_045602.jpg";
    case OralTestPart::kC:
      break;
  }
  return "images/L_070102.jpg";
}

// Every unit of unitType that is not deleted (isDel NULL counts as deleted: "<>" is not true
// for NULL).
std::string PartCondition(int unitType) {
  return "unitType == " + std::to_string(unitType) + " AND isDel <> 1";
}

// The units of unitType in one area; areaText in the page's encoding.
std::string AreaCondition(int unitType, const std::string& areaText) {
  return "unitType == " + std::to_string(unitType) +
         " AND content = " + sql::SqlTextLiteral(areaText) + " AND isDel <> 1";
}

// One UNIT_INFO row per unit catalog has loaded, in the order the database delivered them.
tmpl::Rows UnitRows(const PageRequest& request, sql::Table& catalog, int unitType,
                    const std::string& defaultPicture) {
  tmpl::Rows rows;
  for (const PageRow& unit : request.rows(catalog)) {
    const int unitId = unit.int32("unitId");
    const std::string picture = unit.text("picurl");
    tmpl::Row row;
    row["UNIT_TYPE"] = unitType;
    row["UNIT_ID"] = unitId;
    row["UNIT_NAME"] = unit.text("unitName");
    row["UNIT_PIC"] = picture.empty() ? defaultPicture : picture;
    row["UNIT_ZIPFILE"] = PackageDownloadAddress(unit.text("zipFile"));
    row["UNIT_ZIP_STATUS"] = ZipFileStatus(unitType, unitId);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

std::string PartListPage::render(const std::string& query) {
  PageRequest request(*this, query);
  request.param("VAR_GRADE") = "";
  const int unitType = UnitTypeOf(part_);
  const DbRead read = request.readUser([&](sql::Handle db) {
    sql::Table catalog(db, "ovt_partabccatalog", sql::kOvtPartAbcCatalog);
    catalog.open(request.utf8(PartCondition(unitType)));
    request.param("UNIT_INFO") = UnitRows(request, catalog, unitType, DefaultPictureOf(part_));
  });
  if (read == DbRead::kFailed) return "";
  return request.output();
}

std::string RightPartPage::render(const std::string& query) {
  PageRequest request(*this, query);
  std::vector<bool> hasUnits(std::size(kSeniorGrades), false);
  const DbRead read = request.readUser([&](sql::Handle db) {
    sql::Table catalog(db, "ovt_partabccatalog", sql::kOvtPartAbcCatalog);
    catalog.open(request.utf8(PartCondition(UnitTypeOf(part_))));
    for (const PageRow& unit : request.rows(catalog)) {
      const int grade = core::GradeOfName(unit.text("gradeName"));
      for (size_t tab = 0; tab < hasUnits.size(); ++tab) {
        if (grade == kSeniorGrades[tab]) hasUnits[tab] = true;
      }
    }
  });
  if (read == DbRead::kFailed) return "";

  const FrameTabs frame = ArrangeFrameTabs(hasUnits);
  for (size_t tab = 0; tab < frame.tabs.size(); ++tab) {
    const std::string suffix = "_G" + std::to_string(kSeniorGrades[tab]);
    request.param("TD_STYLE" + suffix) = frame.tabs[tab].style;
    request.param("TD_CLASS" + suffix) = frame.tabs[tab].cssClass;
  }
  request.param("ID_GRADE_ACTIVED") = core::GradeCode(kSeniorGrades[frame.active]);
  return request.output();
}

std::string OralTestListPage::render(const std::string& query) {
  PageRequest request(*this, query);
  core::RunningEngine& engine = request.engine();
  const int grade = core::GradeOfName(engine.getCurUserGradeName());
  std::string area = engine.getCurUserArea();
  core::Trim(area);

  const DbRead read = request.readUser([&](sql::Handle db) {
    sql::Table catalog(db, "ovt_partabccatalog", sql::kOvtPartAbcCatalog);
    // Senior grades take Part C, grades 7 to 9 the Part B units of their area, every other
    // grade (none included) the Part A units of its area.
    int unitType = kPartCUnitType;
    if (grade >= 10) {
      catalog.open(request.utf8(PartCondition(unitType)));
    } else {
      unitType = grade >= 7 ? kPartBUnitType : kPartAUnitType;
      // A quoted literal: an area holding a quote lists its units like any other.
      catalog.open(request.utf8(AreaCondition(unitType, request.ansiText(area))));
      if (catalog.recordCount() == 0) {
        unitType = kPartCUnitType;
        catalog.open(request.utf8(PartCondition(unitType)));
      }
    }
    request.param("UNIT_INFO") = UnitRows(request, catalog, unitType, kGradeListPicture);
  });
  if (read == DbRead::kFailed) return "";
  return request.output();
}

}  // namespace pages
