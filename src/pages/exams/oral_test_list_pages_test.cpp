/*
 * Checks the three kinds of oral-test page against rows seeded into ovt_partabccatalog: the part
 * frames' senior-grade tabs, the part unit lists, and the grade list picked by the user's grade
 * and area. Each test renders a probe template that the fixture writes. The values the page set
 * are read back as plain cells and UNIT_INFO loop rows and compared with expected maps. Catalogue
 * rows (addUnit), ready packages (setPackageReady) and the user (setUser) must all be set before
 * the render they are meant to affect.
 */
#include "pages/exams/oral_test_list_pages.h"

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
namespace oral_test_list_pages_test {

using testsupport::ProbeLoop;
using testsupport::ProbeLoopRows;
using testsupport::ProbeValues;

using Cells = std::map<std::string, std::string>;

// Every list probe loops over these cells, so each UNIT_INFO row is compared whole, including the
// cells a page fills from defaults.
const std::vector<std::string> kUnitCells = {"UNIT_TYPE", "UNIT_ID",      "UNIT_NAME",
                                             "UNIT_PIC",  "UNIT_ZIPFILE", "UNIT_ZIP_STATUS"};
// The frame pages' variables: a style and a class for each of the three senior-grade tabs, plus
// the active grade's code.
const std::vector<std::string> kFrameVariables = {"TD_STYLE_G10",    "TD_STYLE_G11", "TD_STYLE_G12",
                                                  "TD_CLASS_G10",    "TD_CLASS_G11", "TD_CLASS_G12",
                                                  "ID_GRADE_ACTIVED"};

// The UNIT_ID cells of the rows, joined by ",".
std::string UnitIds(const std::vector<Cells>& rows) {
  std::string ids;
  // A comma goes before every id but the first, so rows 1203 and 1204 give "1203,1204". One
  // comparison then checks both which units are listed and the order the database gave them.
  for (const Cells& row : rows) ids += (ids.empty() ? "" : ",") + row.at("UNIT_ID");
  return ids;
}

// The constructor writes a probe for every template of the family, so any test can render any page
// without setup of its own.
class OralTestListPagesTest : public testsupport::PageFixture {
 protected:
  OralTestListPagesTest() {
    for (const char* name : {"partA_list.tpl", "partB_list.tpl", "partC_list.tpl"}) {
      writeProbe(name, {"VAR_GRADE"}, {ProbeLoop{"UNIT_INFO", kUnitCells}});
    }
    // The grade list's probe also names VAR_GRADE, so the grade-list test can check that this page
    // never sets it, while the part lists set it to "".
    writeProbe("oraltest_list.tpl", {"VAR_GRADE"}, {ProbeLoop{"UNIT_INFO", kUnitCells}});
    for (const char* name : {"right_partA.tpl", "right_partB.tpl", "right_partC.tpl"}) {
      writeProbe(name, kFrameVariables);
    }
  }

  // A catalogue row; isDel is SQL ("0", "1", "NULL"), the texts UTF-8.
  void addUnit(int unitId, int unitType, const std::string& gradeName, const std::string& area = "",
               const std::string& isDel = "0", const std::string& picurl = "",
               const std::string& unitName = "U") {
    // zipFile is always '/zip/<id>.zip', so the expected download address follows from the id.
    // isDel goes in unquoted, so "NULL" becomes an SQL NULL and not a text.
    seed(
        "insert into ovt_partabccatalog (unitId, unitName, unitType, picurl, content, gradeName,"
        " zipFile, isDel) values (" +
        std::to_string(unitId) + ", " + sql::SqlTextLiteral(unitName) + ", " +
        std::to_string(unitType) + ", " + sql::SqlTextLiteral(picurl) + ", " +
        sql::SqlTextLiteral(area) + ", " + sql::SqlTextLiteral(gradeName) + ", '/zip/" +
        std::to_string(unitId) + ".zip', " + isDel + ");");
  }
  // Adds or removes the engine's package entry for (unitType, unitId); the list test sees
  // UNIT_ZIP_STATUS change from already_zipfile to none_zipfile with it.
  void setPackageReady(int unitType, int unitId, bool present) {
    engine_.changeUnitPackages([&](core::UnitPackageMap& packages) {
      if (present) {
        packages[{unitType, unitId}] = {unitType, unitId, UnitPackageFolder(unitType, unitId), true,
                                        100};
      } else {
        packages.erase({unitType, unitId});
      }
    });
  }
  // The logged-in user's grade and area, given in UTF-8.
  void setUser(const std::string& gradeName, const std::string& area) {
    // The engine holds these texts in the page's ANSI encoding. OralTestListPage converts the area
    // back to UTF-8 for its condition, so the stored UTF-8 rows match.
    engine_.setCurUserGradeName(core::Utf8ToAnsi(gradeName));
    engine_.setCurUserArea(core::Utf8ToAnsi(area));
  }
};

// --- Part frames.

TEST_F(OralTestListPagesTest, PartFramesShowTheSeniorGradesThePartHasUnitsOf) {
  openUserDatabase(7);
  addUnit(1, 4, "高二");
  addUnit(2, 4, "高三");
  addUnit(3, 4, "高三");
  addUnit(4, 4, "七年级");            // listed by the part, but no tab
  addUnit(5, 4, "高一", "", "1");     // deleted
  addUnit(6, 4, "高一", "", "NULL");  // not "<> 1" either
  addUnit(7, 5, "高一");              // another part
  addUnit(8, 6, "高一 ");             // not the exact name

  // Units 1 to 3 give Part A units of 高二 and 高三 only, and units 4 to 8 add no tab. So 高一 is hidden
  // and 高二 (g11) is the active tab.
  const Cells partA = ProbeValues(render("right_partA.tpl"));
  EXPECT_EQ(partA, (Cells{{"TD_STYLE_G10", "display: none;"},
                          {"TD_STYLE_G11", ""},
                          {"TD_STYLE_G12", ""},
                          {"TD_CLASS_G10", "blnormal"},
                          {"TD_CLASS_G11", "active"},
                          {"TD_CLASS_G12", "blnormal"},
                          {"ID_GRADE_ACTIVED", "g11"}}));

  // Part B's only unit is of 高一, so only that tab shows and it is active.
  const Cells partB = ProbeValues(render("right_partB.tpl"));
  EXPECT_EQ(partB.at("ID_GRADE_ACTIVED"), "g10");
  EXPECT_EQ(partB.at("TD_STYLE_G11"), "display: none;");
  EXPECT_EQ(partB.at("TD_STYLE_G12"), "display: none;");
  EXPECT_EQ(partB.at("TD_CLASS_G10"), "active");
}

TEST_F(OralTestListPagesTest, PartFramesShowAllTabsWhenNoSeniorUnitSetsOne) {
  const Cells allShown{{"TD_STYLE_G10", ""},         {"TD_STYLE_G11", ""},
                       {"TD_STYLE_G12", ""},         {"TD_CLASS_G10", "active"},
                       {"TD_CLASS_G11", "blnormal"}, {"TD_CLASS_G12", "blnormal"},
                       {"ID_GRADE_ACTIVED", "g10"}};
  // Nobody logged in.
  EXPECT_EQ(ProbeValues(render("right_partA.tpl")), allShown);

  // An open database with no unit still shows every tab.
  openUserDatabase(7);
  EXPECT_EQ(ProbeValues(render("right_partA.tpl")), allShown);  // no unit
  addUnit(1, 4, "七年级");
  addUnit(2, 4, "高二", "", "1");
  addUnit(3, 4, "高三", "", "NULL");
  // A junior grade, a deleted row and a NULL isDel set no tab.
  EXPECT_EQ(ProbeValues(render("right_partA.tpl")), allShown);
  // A unit of grade 高二 in Part C only.
  addUnit(4, 6, "高二");
  // Part A's condition filters on unitType, so the Part C unit of 高二 changes only Part C's frame.
  EXPECT_EQ(ProbeValues(render("right_partA.tpl")), allShown);
  EXPECT_EQ(ProbeValues(render("right_partC.tpl")).at("ID_GRADE_ACTIVED"), "g11");
}

// --- Part lists.

TEST_F(OralTestListPagesTest, PartListsListTheirUnitsWithPictureAndPackage) {
  openUserDatabase(7);
  addUnit(1203, 4, "七年级", "X", "0", "", "口语一");
  addUnit(1204, 4, "高一", "Y", "0", "pics/u.jpg");
  addUnit(1205, 4, "高一", "", "1");
  addUnit(1206, 4, "高一", "", "NULL");
  addUnit(2001, 5, "八年级");
  addUnit(3001, 6, "高二");
  setPackageReady(4, 1203, true);

  const std::string output = render("partA_list.tpl");
  // Only the text before the loop is probed for plain variables, which keeps the loop's cells out
  // of this map.
  EXPECT_EQ(ProbeValues(output.substr(0, output.find("UNIT_INFO{"))).at("VAR_GRADE"), "");
  const std::vector<Cells> rows = ProbeLoopRows(output, "UNIT_INFO");
  // 1205 (deleted) and 1206 (NULL isDel) are left out, as are 2001 and 3001 of the other parts.
  ASSERT_EQ(UnitIds(rows), "1203,1204");
  EXPECT_EQ(rows[0], (Cells{{"UNIT_TYPE", "4"},
                            {"UNIT_ID", "1203"},
                            {"UNIT_NAME", core::Utf8ToAnsi("口语一")},
                            {"UNIT_PIC", "images/L_030102.jpg"},
                            {"UNIT_ZIPFILE", "http://api.pages.test/api/zip/1203.zip"},
                            {"UNIT_ZIP_STATUS", "already_zipfile"}}));
  // A stored picture goes in as it is, without the resource base in front.
  EXPECT_EQ(rows[1].at("UNIT_PIC"), "pics/u.jpg");
  EXPECT_EQ(rows[1].at("UNIT_ZIP_STATUS"), "none_zipfile");

  // The status is looked up on every render, so removing the package shows on the very next one.
  setPackageReady(4, 1203, false);
  EXPECT_EQ(ProbeLoopRows(render("partA_list.tpl"), "UNIT_INFO")[0].at("UNIT_ZIP_STATUS"),
            "none_zipfile");

  const struct {
    const char* page;
    const char* ids;
    const char* type;
    const char* picture;
  } parts[] = {{"partB_list.tpl", "2001", "5", "images/L_045602.jpg"},
               {"partC_list.tpl", "3001", "6", "images/L_070102.jpg"}};
  for (const auto& part : parts) {
    SCOPED_TRACE(part.page);
    const std::vector<Cells> partRows = ProbeLoopRows(render(part.page), "UNIT_INFO");
    ASSERT_EQ(UnitIds(partRows), part.ids);
    EXPECT_EQ(partRows[0].at("UNIT_TYPE"), part.type);
    EXPECT_EQ(partRows[0].at("UNIT_PIC"), part.picture);
  }
}

TEST_F(OralTestListPagesTest, PartListsWithoutUnitsOrUserOrCatalogue) {
  // Nobody logged in: only VAR_GRADE.
  EXPECT_EQ(ProbeValues(render("partA_list.tpl")), (Cells{{"VAR_GRADE", ""}}));

  openUserDatabase(7);
  const std::string empty = render("partB_list.tpl");
  EXPECT_EQ(ProbeValues(empty), (Cells{{"VAR_GRADE", ""}}));
  EXPECT_TRUE(ProbeLoopRows(empty, "UNIT_INFO").empty());

  // A catalogue that cannot be read makes every page of the family answer "".
  seed("drop table ovt_partabccatalog;");
  // Dropping the table makes the database read fail for a part list, a frame and the grade list
  // alike.
  for (const char* page : {"partA_list.tpl", "right_partB.tpl", "oraltest_list.tpl"}) {
    EXPECT_EQ(render(page), "") << page;
  }
}

// --- The grade list.

TEST_F(OralTestListPagesTest, GradeListChoosesThePartByGradeAndArea) {
  openUserDatabase(7);
  addUnit(11, 4, "", "北京");
  addUnit(12, 4, "", "O'Hare");
  addUnit(13, 4, "", "上海", "1");
  addUnit(21, 5, "", "北京");
  addUnit(31, 6, "", "北京");
  addUnit(32, 6, "", "天津");
  addUnit(33, 6, "", "天津", "NULL");

  const struct {
    const char* grade;
    const char* area;
    const char* ids;
    const char* type;
  } cases[] = {
      // Senior grades take every Part C unit, whatever the area.
      {"高二", "上海", "31,32", "6"},
      {"高一", "北京", "31,32", "6"},
      {"八年级", "北京", "21", "5"},
      // No Part B unit in the area: every Part C unit.
      {"八年级", "上海", "31,32", "6"},
      {"九年级", " 北京\t", "21", "5"},  // the area trimmed
      {"三年级", "北京", "11", "4"},
      {"", "北京", "11", "4"},
      // Not an exact senior grade name: the Part A query of the area.
      {"高一 ", "北京", "11", "4"},
      // A quote in the area stays inside the literal.
      {"五年级", "O'Hare", "12", "4"},
      {"五年级", "上海", "31,32", "6"},  // only a deleted Part A unit there
  };
  // No unit has a picture of its own, so every row is expected to show the grade list's default
  // picture, whatever part was chosen.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.grade) + "/" + c.area);
    setUser(c.grade, c.area);
    const std::string output = render("oraltest_list.tpl");
    const std::vector<Cells> rows = ProbeLoopRows(output, "UNIT_INFO");
    EXPECT_EQ(UnitIds(rows), c.ids);
    for (const Cells& row : rows) {
      EXPECT_EQ(row.at("UNIT_TYPE"), c.type);
      EXPECT_EQ(row.at("UNIT_PIC"), "images/muban_shu18.jpg");
    }
    // The grade list leaves VAR_GRADE unset, so the probe's output never names it.
    EXPECT_EQ(output.find("VAR_GRADE"), std::string::npos);
  }
}

TEST_F(OralTestListPagesTest, GradeListSetsNothingWithoutAUser) {
  // No database is opened, so nobody is logged in. Even with a grade and area set, the output is
  // only the bare ANSI probe heading, with no variable set.
  setUser("高二", "北京");
  EXPECT_EQ(render("oraltest_list.tpl"),
            testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi));
}

}  // namespace oral_test_list_pages_test
}  // namespace pages
