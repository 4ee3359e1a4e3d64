#include "pages/exams/simulation_pages.h"

#include <rapidjson/document.h>

#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json_text.h"
#include "core/running_engine.h"
#include "db/schema.h"
#include "db/table.h"
#include "pages/base/page_request.h"
#include "pages/base/unit_package_paths.h"
#include "pages/exams/exam_rules.h"
#include "pages/tmpl/template.h"

namespace pages {
namespace {

constexpr char kDefaultTestPicture[] = "images/L_090103.jpg";

// One tab of the frame: the module that enables it, the rows that give it content, its
// variables and the list it opens.
struct SimulationTab {
  const char* moduleKey;
  const char* table;
  sql::TableDefinition fields;
  const char* condition;
  const char* name;  // TD_STYLE_<name>, TD_CLASS_<name>
  const char* list;
};

const SimulationTab kSimulationTabs[] = {
    {"M_04", "ovt_partabccatalog", sql::kOvtPartAbcCatalog, "unitType == 4 AND isDel <> 1", "MFLD",
     "partA_list"},
    {"M_05", "ovt_partabccatalog", sql::kOvtPartAbcCatalog, "unitType == 5 AND isDel <> 1", "JSBY",
     "partB_list"},
    {"M_06", "ovt_partabccatalog", sql::kOvtPartAbcCatalog, "unitType == 6 AND isDel <> 1", "KTZW",
     "partC_list"},
    {"M_07", "ovt_testcatalog", sql::kOvtTestCatalog, "isDel <> 1", "MNKS", "simulation_list"},
};

// One unit of a test's unitList, zipFile as stored (UTF-8).
struct TestUnit {
  int unitId = 0;
  int unitType = 0;
  std::string zipFile;
};

// The three units of a stored unitList; none unless it is an array of exactly three objects,
// each with an integer unitId and unitType and a string zipFile.
std::optional<std::vector<TestUnit>> ReadTestUnits(const std::string& unitList) {
  rapidjson::Document document;
  if (!core::ParseStoredArray(unitList, document) || document.Size() != 3) return std::nullopt;
  std::vector<TestUnit> units;
  for (const rapidjson::Value& element : document.GetArray()) {
    TestUnit unit;
    if (!core::ReadIntMember(element, "unitId", unit.unitId) ||
        !core::ReadIntMember(element, "unitType", unit.unitType) ||
        !core::ReadUtf8Member(element, "zipFile", unit.zipFile)) {
      return std::nullopt;
    }
    units.push_back(std::move(unit));
  }
  return units;
}

// The cells of a unit's kind: Part A and B by their types, anything else Part C.
std::string KindPrefix(int unitType) {
  if (unitType == 4) return "UNITA";
  if (unitType == 5) return "UNITB";
  return "UNITC";
}

}  // namespace

std::string RightSimulationPage::render(const std::string& query) {
  PageRequest request(*this, query);
  core::RunningEngine& engine = request.engine();
  std::vector<int> modules;
  bool anyModule = false;
  for (const SimulationTab& tab : kSimulationTabs) {
    modules.push_back(engine.getUserModuleMaskByMId(tab.moduleKey));
    anyModule = anyModule || modules.back() > 0;
  }
  if (!anyModule) return "";

  // Each tab is read on its own: a catalogue that cannot be read leaves only its tab empty.
  std::vector<bool> hasContent;
  for (size_t i = 0; i < std::size(kSimulationTabs); ++i) {
    const SimulationTab& tab = kSimulationTabs[i];
    hasContent.push_back(modules[i] > 0 && request.userValue(false, [&](sql::Handle db) {
      sql::Table catalog(db, tab.table, tab.fields);
      catalog.open(request.utf8(tab.condition));
      return catalog.recordCount() > 0;
    }));
  }

  const FrameTabs frame = ArrangeFrameTabs(hasContent);
  for (size_t i = 0; i < frame.tabs.size(); ++i) {
    request.param(std::string("TD_STYLE_") + kSimulationTabs[i].name) = frame.tabs[i].style;
    request.param(std::string("TD_CLASS_") + kSimulationTabs[i].name) = frame.tabs[i].cssClass;
  }
  request.param("URL_ACTIVED") = kSimulationTabs[frame.active].list;
  return request.output();
}

std::string SimulationListPage::render(const std::string& query) {
  PageRequest request(*this, query);
  request.param("VAR_GRADE") = "";
  const DbRead read = request.readUser([&](sql::Handle db) {
    sql::Table catalog(db, "ovt_testcatalog", sql::kOvtTestCatalog);
    catalog.open(request.utf8("isDel <> 1"));
    tmpl::Rows rows;
    for (const PageRow& test : request.rows(catalog)) {
      // Parsed as stored; each text is converted once taken out.
      const std::optional<std::vector<TestUnit>> units = ReadTestUnits(test.stored("unitList"));
      if (!units) continue;
      const std::string picture = test.text("picurl");
      tmpl::Row row;
      row["TEST_ID"] = test.int32("testId");
      row["TEST_NAME"] = test.text("testName");
      row["TEST_PIC"] = picture.empty() ? std::string(kDefaultTestPicture) : picture;
      bool allReady = true;
      // A later unit of one kind overwrites the cells of an earlier one.
      for (const TestUnit& unit : *units) {
        const std::string prefix = KindPrefix(unit.unitType);
        row[prefix + "_ID"] = unit.unitId;
        row[prefix + "_TYPE"] = unit.unitType;
        row[prefix + "_ZIPFILE"] = PackageDownloadAddress(request.text(unit.zipFile));
        allReady = request.engine().isUnitZipFileReady(unit.unitType, unit.unitId) && allReady;
      }
      row["TEST_ZIP_STATUS"] = allReady ? "already_zipfile" : "none_zipfile";
      rows.push_back(std::move(row));
    }
    request.param("TEST_INFO") = rows;
  });
  if (read == DbRead::kFailed) return "";
  return request.output();
}

}  // namespace pages
