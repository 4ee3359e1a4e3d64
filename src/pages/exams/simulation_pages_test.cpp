/*
 * Tests the simulation frame and list pages through probe templates. Frame cases set the login's
 * module list and seed the part and test catalogues, and then Tabs() reduces the tab variables to
 * one short string per render. List cases seed ovt_testcatalog rows with JSON unitLists and mark
 * unit packages ready through the engine. They then read each TEST_INFO loop row as a map of
 * cells.
 */
#include "pages/exams/simulation_pages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/engine_units.h"
#include "core/text.h"
#include "db/sql_text.h"
#include "pages/base/unit_package_paths.h"
#include "tests/support/page_fixture.h"

namespace pages {
namespace simulation_pages_test {

using testsupport::ProbeLoop;
using testsupport::ProbeLoopRows;
using testsupport::ProbeValues;

using Cells = std::map<std::string, std::string>;

const std::vector<std::string> kFrameVariables = {"TD_STYLE_MFLD", "TD_STYLE_JSBY", "TD_STYLE_KTZW",
                                                  "TD_STYLE_MNKS", "TD_CLASS_MFLD", "TD_CLASS_JSBY",
                                                  "TD_CLASS_KTZW", "TD_CLASS_MNKS", "URL_ACTIVED"};
const std::vector<std::string> kTestCells = {
    "TEST_ID",       "TEST_NAME",     "TEST_PIC",       "UNITA_ID",      "UNITA_TYPE",
    "UNITA_ZIPFILE", "UNITB_ID",      "UNITB_TYPE",     "UNITB_ZIPFILE", "UNITC_ID",
    "UNITC_TYPE",    "UNITC_ZIPFILE", "TEST_ZIP_STATUS"};

// The frame's tabs in order, each as style/class: "" shown, "-" hidden; "A" active, "n"
// blnormal; then the address of the active list.
std::string Tabs(const Cells& frame) {
  // Each tab gives two marks and a space: style "" or "-", class "A" or "n", with "?" for any
  // unexpected value so that it fails visibly. For example, "-n A -n -n partB_list" has only JSBY
  // shown and active.
  std::string tabs;
  for (const char* tab : {"MFLD", "JSBY", "KTZW", "MNKS"}) {
    const std::string style = frame.at(std::string("TD_STYLE_") + tab);
    const std::string cssClass = frame.at(std::string("TD_CLASS_") + tab);
    tabs += style.empty() ? "" : style == "display: none;" ? "-" : "?";
    tabs += cssClass == "active" ? "A" : cssClass == "blnormal" ? "n" : "?";
    tabs += ' ';
  }
  return tabs + frame.at("URL_ACTIVED");
}

class SimulationPagesTest : public testsupport::PageFixture {
 protected:
  SimulationPagesTest() {
    writeProbe("right_simulation.tpl", kFrameVariables);
    // The list probe prints VAR_GRADE and then one row of kTestCells per TEST_INFO entry.
    writeProbe("simulation_list.tpl", {"VAR_GRADE"}, {ProbeLoop{"TEST_INFO", kTestCells}});
  }

  void addUnit(int unitId, int unitType, const std::string& isDel = "0") {
    // isDel is pasted in as SQL, so "1" marks a deleted unit.
    seed("insert into ovt_partabccatalog (unitId, unitName, unitType, isDel) values (" +
         std::to_string(unitId) + ", 'U', " + std::to_string(unitType) + ", " + isDel + ");");
  }
  // A catalogue test; unitList and the texts UTF-8, isDel SQL.
  void addTest(int testId, const std::string& unitList, const std::string& picurl = "",
               const std::string& isDel = "0", const std::string& testName = "T") {
    // Texts go through SqlTextLiteral; isDel stays raw SQL so that a test can store NULL.
    seed("insert into ovt_testcatalog (testId, testName, picurl, unitList, isDel) values (" +
         std::to_string(testId) + ", " + sql::SqlTextLiteral(testName) + ", " +
         sql::SqlTextLiteral(picurl) + ", " + sql::SqlTextLiteral(unitList) + ", " + isDel + ");");
  }
  void setPackagesReady(const std::vector<std::pair<int, int>>& typeAndIds) {
    engine_.changeUnitPackages([&](core::UnitPackageMap& packages) {
      // Cleared first, so after each call exactly the listed (unitType, unitId) pairs have
      // packages.
      packages.clear();
      for (const auto& [unitType, unitId] : typeAndIds) {
        packages[{unitType, unitId}] = {unitType, unitId, UnitPackageFolder(unitType, unitId), true,
                                        100};
      }
    });
  }
  std::vector<Cells> listed() const {
    return ProbeLoopRows(render("simulation_list.tpl"), "TEST_INFO");
  }
};

// Units 41 (Part A), 51 (Part B), 61 (Part C).
constexpr char kThreeUnits[] = R"([{"unitId":41,"unitType":4,"zipFile":"/z/41.zip"},)"
                               R"({"unitId":51,"unitType":5,"zipFile":"/z/51.zip"},)"
                               R"({"unitId":61,"unitType":6,"zipFile":"/z/61.zip"}])";

// --- The frame.

TEST_F(SimulationPagesTest, FrameIsEmptyWhenNoModuleIsEnabled) {
  openUserDatabase(7);
  addUnit(1, 4);
  // Module entries read as key@value. Values 0 and -1 leave a tab disabled, and an unknown key or
  // a lower-case one enables nothing.
  const std::vector<std::vector<std::string>> modules = {
      {},
      {"M_04@0", "M_05@0", "M_06@0", "M_07@0"},
      {"M_04@-1", "M_05@-1", "M_06@0", "M_07@-1"},
      {"M_08@1", "m_04@1"},  // other keys, and the case matters
  };
  for (const auto& list : modules) {
    engine_.setUserModuleList(list);
    EXPECT_EQ(render("right_simulation.tpl"), "") << list.size();
  }
}

TEST_F(SimulationPagesTest, FrameShowsTheEnabledTabsWithContent) {
  openUserDatabase(7);
  addUnit(1, 4);
  addUnit(2, 5);
  addUnit(3, 6);
  addUnit(4, 6, "1");
  addTest(1, kThreeUnits);

  // Content exists for every tab: Part A, B and C units, a deleted Part C unit, and one simulation
  // test. M_05@2 and M_07@3 show that any positive value enables a tab.
  const struct {
    std::vector<std::string> modules;
    const char* tabs;
  } cases[] = {
      {{"M_05@1"}, "-n A -n -n partB_list"},
      {{"M_04@1", "M_05@2", "M_06@1", "M_07@1"}, "A n n n partA_list"},
      // A disabled tab is hidden even when it has content.
      {{"M_04@0", "M_06@1", "M_07@1"}, "-n -n A n partC_list"},
      {{"M_07@3"}, "-n -n -n A simulation_list"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tabs);
    engine_.setUserModuleList(c.modules);
    EXPECT_EQ(Tabs(ProbeValues(render("right_simulation.tpl"))), c.tabs);
  }
}

TEST_F(SimulationPagesTest, FrameWithoutContentShowsAllTabsWithTheFirstActive) {
  // With nobody logged in no catalogue can be read, so no tab has content and all four are shown
  // with the first active.
  engine_.setUserModuleList({"M_07@1"});
  // Nobody logged in.
  EXPECT_EQ(Tabs(ProbeValues(render("right_simulation.tpl"))), "A n n n partA_list");

  openUserDatabase(7);
  engine_.setUserModuleList({"M_07@1"});  // a new login has its own modules
  addUnit(1, 4);  // content of a disabled tab
  addTest(1, kThreeUnits, "", "1");
  // isDel 1 and NULL both fail the condition isDel <> 1, since a comparison with NULL is never
  // true. The only enabled tab therefore has no content.
  addTest(2, kThreeUnits, "", "NULL");
  EXPECT_EQ(Tabs(ProbeValues(render("right_simulation.tpl"))), "A n n n partA_list");
}

TEST_F(SimulationPagesTest, AnUnreadableCatalogueOnlyEmptiesItsOwnTab) {
  openUserDatabase(7);
  addUnit(1, 4);
  addUnit(2, 5);
  engine_.setUserModuleList({"M_04@1", "M_05@1", "M_06@1", "M_07@1"});
  seed("drop table ovt_testcatalog;");
  // MNKS loses its content with its table and KTZW has no Part C unit, so both are hidden.
  EXPECT_EQ(Tabs(ProbeValues(render("right_simulation.tpl"))), "A n -n -n partA_list");

  engine_.setUserModuleList({"M_05@1", "M_07@1"});
  EXPECT_EQ(Tabs(ProbeValues(render("right_simulation.tpl"))), "-n A -n -n partB_list");

  seed("drop table ovt_partabccatalog;");
  // With both catalogues gone no tab has content, which falls back to all tabs shown with the
  // first active.
  EXPECT_EQ(Tabs(ProbeValues(render("right_simulation.tpl"))), "A n n n partA_list");
}

// --- The list.

TEST_F(SimulationPagesTest, ListShowsEachTestWithItsThreeUnits) {
  openUserDatabase(7);
  // The UTF-8 name must come out converted to ANSI, as the page is ANSI.
  addTest(5, kThreeUnits, "", "0", "模拟一");
  addTest(6, kThreeUnits, "pics/t.jpg");
  addTest(7, kThreeUnits, "", "1");
  addTest(8, kThreeUnits, "", "NULL");
  setPackagesReady({{4, 41}, {5, 51}, {6, 61}});

  const std::string output = render("simulation_list.tpl");
  // Only the text before the loop is parsed as top-level values, so the loop's cells do not mix
  // in.
  EXPECT_EQ(ProbeValues(output.substr(0, output.find("TEST_INFO{"))), (Cells{{"VAR_GRADE", ""}}));
  const std::vector<Cells> rows = ProbeLoopRows(output, "TEST_INFO");
  // Tests 7 and 8 are left out: one is deleted and one has isDel NULL.
  ASSERT_EQ(rows.size(), 2u);
  // Each ZIPFILE is the stored zipFile appended to the package download address.
  EXPECT_EQ(rows[0], (Cells{{"TEST_ID", "5"},
                            {"TEST_NAME", core::Utf8ToAnsi("模拟一")},
                            {"TEST_PIC", "images/L_090103.jpg"},
                            {"UNITA_ID", "41"},
                            {"UNITA_TYPE", "4"},
                            {"UNITA_ZIPFILE", "http://api.pages.test/api/z/41.zip"},
                            {"UNITB_ID", "51"},
                            {"UNITB_TYPE", "5"},
                            {"UNITB_ZIPFILE", "http://api.pages.test/api/z/51.zip"},
                            {"UNITC_ID", "61"},
                            {"UNITC_TYPE", "6"},
                            {"UNITC_ZIPFILE", "http://api.pages.test/api/z/61.zip"},
                            {"TEST_ZIP_STATUS", "already_zipfile"}}));
  EXPECT_EQ(rows[1].at("TEST_ID"), "6");
  EXPECT_EQ(rows[1].at("TEST_PIC"), "pics/t.jpg");

  // Any one package missing, whichever it is.
  for (const auto& ready : std::vector<std::vector<std::pair<int, int>>>{
           {{5, 51}, {6, 61}}, {{4, 41}, {6, 61}}, {{4, 41}, {5, 51}}, {}}) {
    setPackagesReady(ready);
    // Missing any one package, or all of them, turns the status to none_zipfile.
    EXPECT_EQ(listed()[0].at("TEST_ZIP_STATUS"), "none_zipfile");
  }
}

TEST_F(SimulationPagesTest, ListLeavesOutTestsWithoutThreeWellFormedUnits) {
  openUserDatabase(7);
  const std::string unit = R"({"unitId":1,"unitType":4,"zipFile":"z"})";
  // Rejected in order: two units, four units, empty text, a lone object, a cut-off array, plain
  // numbers, a string unitId, a fractional unitId, no unitType, and a numeric zipFile.
  const std::string lists[] = {
      "[" + unit + "," + unit + "]",
      "[" + unit + "," + unit + "," + unit + "," + unit + "]",
      "",
      unit,
      "[" + unit + "," + unit + ",",
      R"([1,2,3])",
      "[" + unit + "," + unit + R"(,{"unitId":"1","unitType":4,"zipFile":"z"}])",
      "[" + unit + "," + unit + R"(,{"unitId":1.5,"unitType":4,"zipFile":"z"}])",
      "[" + unit + "," + unit + R"(,{"unitId":1,"zipFile":"z"}])",
      "[" + unit + "," + unit + R"(,{"unitId":1,"unitType":4,"zipFile":7}])",
  };
  // Ids from 100 keep the rejected tests apart from the one well-formed test 1.
  int testId = 100;
  for (const std::string& list : lists) addTest(testId++, list);
  addTest(1, kThreeUnits);
  const std::vector<Cells> rows = listed();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("TEST_ID"), "1");
}

TEST_F(SimulationPagesTest, ListKeepsTheLaterUnitOfOneKind) {
  openUserDatabase(7);
  // Two Part A units and a unit of type 9, which counts as Part C; no Part B unit.
  addTest(1, R"([{"unitId":41,"unitType":4,"zipFile":"/a"},)"
             R"({"unitId":42,"unitType":4,"zipFile":"/b"},)"
             R"({"unitId":91,"unitType":9,"zipFile":"/c"}])");
  // 41 is marked ready too, since the status checks every unit, including the one whose cells were
  // overwritten.
  setPackagesReady({{4, 41}, {4, 42}, {9, 91}});
  const std::vector<Cells> rows = listed();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("UNITA_ID"), "42");
  // The later unit 42 wins every UNITA cell, its zipFile included.
  EXPECT_EQ(rows[0].at("UNITA_ZIPFILE"), "http://api.pages.test/api/b");
  EXPECT_EQ(rows[0].at("UNITC_ID"), "91");
  EXPECT_EQ(rows[0].at("UNITC_TYPE"), "9");
  // With no Part B unit, its cells are absent from the row rather than empty.
  EXPECT_EQ(rows[0].count("UNITB_ID"), 0u);
  EXPECT_EQ(rows[0].at("TEST_ZIP_STATUS"), "already_zipfile");
}

TEST_F(SimulationPagesTest, ListWithoutUserOrCatalogue) {
  // Nobody logged in: VAR_GRADE alone, with no TEST_INFO rows.
  EXPECT_EQ(ProbeValues(render("simulation_list.tpl")), (Cells{{"VAR_GRADE", ""}}));
  openUserDatabase(7);
  seed("drop table ovt_testcatalog;");
  // A user whose catalogue cannot be read gets an empty answer.
  EXPECT_EQ(render("simulation_list.tpl"), "");
}

}  // namespace simulation_pages_test
}  // namespace pages
