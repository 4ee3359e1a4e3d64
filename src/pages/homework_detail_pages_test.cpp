/*
 * Tests the two homework detail pages by seeding a user database, rendering a page and reading
 * back the probe templates that SetUp writes in place of the real ones. A probe prints each
 * variable it lists as NAME=[value] and leaves out the ones the page never set, so ProbeValue
 * returning nullopt checks that a value is unset. ProbeRows splits out the UNIT_INFO rows. Each
 * render reads the database again, so a test seeds first and may change tables between renders.
 */
#include "pages/homework_detail_pages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/engine_units.h"
#include "db/sql_text.h"
#include "pages/base/unit_package_paths.h"
#include "pages/homework_page_fixture.h"
#include "tests/support/sql_trace.h"

namespace pages {
// A namespace of its own: the folder's tests compile together.
namespace homework_detail_pages_test {

// The order the probe prints task variables in; the first test compares the whole heading, so this
// order is checked too.
const std::vector<std::string> kTaskVariables = {"TASK_ID",      "TASK_CANSUBMIT", "EVAL_STATE",
                                                 "TASK_FTIME",   "TASK_ETIME",     "TASK_REMARK",
                                                 "TASK_SENDDAT", "TASK_IS_SUBMIT", "TASK_NORESULT"};
// The cells of each UNIT_INFO row in printed order, which the whole-row comparisons depend on.
const std::vector<std::string> kUnitCells = {"UNIT_ID",           "UNIT_TYPE",
                                             "UNIT_NAME",         "CONTENT",
                                             "HAS_LESSON_NO",     "LESSON_NO",
                                             "UNIT_PIC",          "UNIT_ZIPFILE",
                                             "UNIT_ZIP_STATUS",   "UNIT_ACTIONTYPE_STATUS",
                                             "UNIT_DEFEN_STATUS", "UNIT_DISP_SCORE0",
                                             "UNIT_DISP_SCORE1",  "UNIT_DISP_SCORE2"};

// render takes these template names, and SetUp writes a probe under each.
constexpr char kPlain[] = "homework_detail.tpl";
constexpr char kBusiness[] = "homework_detail_buz.tpl";

// A unitList element with the members the detail pages read; extra is appended inside the
// object (",\"lessonNo\":\"3\"").
std::string Unit(int unitId, int unitType, int actionType, const std::string& extra = "",
                 const std::string& picurl = "") {
  // Unit(12, 5, 0) gives unitId 12, unitType 5, actionType 0, an empty picurl (which the page
  // treats as absent) and zipFile "/z/12.zip". extra must begin with a comma.
  return "{\"unitId\":" + std::to_string(unitId) + ",\"unitType\":" + std::to_string(unitType) +
         ",\"actionType\":" + std::to_string(actionType) +
         ",\"unitName\":\"name\",\"content\":\"text\",\"picurl\":\"" + picurl +
         "\",\"zipFile\":\"/z/" + std::to_string(unitId) + ".zip\"" + extra + "}";
}

class HomeworkDetailPagesTest : public HomeworkPageFixture {
 protected:
  void SetUp() override {
    HomeworkPageFixture::SetUp();
    writeProbe(kPlain, kTaskVariables, {{"UNIT_INFO", kUnitCells}});
    writeProbe(kBusiness, kTaskVariables, {{"UNIT_INFO", kUnitCells}});
    // Package addresses are this base URL followed by the unit's zipFile.
    engine_.setOssInfo("id", "secret", "bucket", "http://res.test/");
  }

  // ftime is fixed and etime ends tomorrow. Every text goes through SqlTextLiteral, so quotes in a
  // remark or unit list keep the insert whole. Nothing stops two rows from sharing a taskId.
  void addDetailTask(int taskId, const std::string& unitList, bool submitted = false,
                     const std::string& remark = "", const std::string& sendDat = "") {
    seed(
        "insert into ovt_tasklist (taskId, ftime, etime, remark, sendDat, unitList, isSubmit) "
        "values (" +
        std::to_string(taskId) + ", '20240301083000', " + sql::SqlTextLiteral(kEndsTomorrow) +
        ", " + sql::SqlTextLiteral(remark) + ", " + sql::SqlTextLiteral(sendDat) + ", " +
        sql::SqlTextLiteral(unitList) + ", " + (submitted ? "1" : "0") + ")");
  }

  // The UNIT_INFO rows of the page for task 1.
  std::vector<std::string> units(const std::string& page) {
    // Every test here works on task 1.
    return ProbeRows(render(page, "taskId=1"), "UNIT_INFO");
  }
};

// Both pages show the same task values and unit rows; only the business page adds TASK_IS_SUBMIT.
TEST_F(HomeworkDetailPagesTest, ShowsTheTaskAndItsUnits) {
  engine_.changeUnitPackages([&](core::UnitPackageMap& packages) {
    // The key is (unitType, unitId), the order ZipFileStatus is called with. Unit 12 therefore
    // gets already_zipfile, while unit 13 has no entry and gets none_zipfile.
    packages[{5, 12}] = {5, 12, UnitPackageFolder(5, 12), true, 100};
  });
  addDetailTask(1,
                UnitListJson({Unit(12, 5, 0, ",\"lessonNo\":\"L3\"", "p/12.png"),
                              "{\"unitId\":13,\"unitType\":4,\"unitName\":\"\",\"content\":\"\"}"}),
                true, "Read <aloud> & \"clear\"\n", "发送");
  addResult(1, 12, 5, 0, 75.5);
  addResult(1, 13, 4, 0, 60);

  for (const char* name : {kPlain, kBusiness}) {
    SCOPED_TRACE(name);
    const std::string page = render(name, "taskId=1");
    const std::string submit = name == std::string(kBusiness) ? "TASK_IS_SUBMIT=[1]\n" : "";
    // Comparing everything before the UNIT_INFO block also proves that TASK_NORESULT is unset for
    // a task that is found.
    EXPECT_EQ(page.substr(0, page.find("UNIT_INFO{")),
              testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi) +
                  "TASK_ID=[1]\nTASK_CANSUBMIT=[1]\nEVAL_STATE=[0]\n"
                  "TASK_FTIME=[2024-03-01 08:30]\nTASK_ETIME=[2024-03-11 12:00]\n"
                  "TASK_REMARK=[Read &lt;aloud&gt; &amp; &quot;clear&quot;]\n"
                  "TASK_SENDDAT=[发送]\n" +
                  submit);
    const std::vector<std::string> rows = ProbeRows(page, "UNIT_INFO");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0],
              "UNIT_ID=[12]\nUNIT_TYPE=[5]\nUNIT_NAME=[name]\nCONTENT=[text]\n"
              "HAS_LESSON_NO=[1]\nLESSON_NO=[L3]\nUNIT_PIC=[p/12.png]\n"
              "UNIT_ZIPFILE=[http://res.test/z/12.zip]\nUNIT_ZIP_STATUS=[already_zipfile]\n"
              "UNIT_ACTIONTYPE_STATUS=[action_0]\nUNIT_DEFEN_STATUS=[c0_defen]\n"
              "UNIT_DISP_SCORE0=[75.5]\nUNIT_DISP_SCORE1=[]\nUNIT_DISP_SCORE2=[]\n");
    // Members missing: an unnamed unit without lesson number, picture or package address.
    EXPECT_EQ(rows[1], "UNIT_ID=[13]\nUNIT_TYPE=[4]\nUNIT_NAME=[" + Ansi("[未命名]") +
                           "]\nCONTENT=[]\nHAS_LESSON_NO=[0]\nLESSON_NO=[]\n"
                           "UNIT_PIC=[images/muban_shu4.png]\nUNIT_ZIPFILE=[http://res.test]\n"
                           "UNIT_ZIP_STATUS=[none_zipfile]\nUNIT_ACTIONTYPE_STATUS=[action_0]\n"
                           "UNIT_DEFEN_STATUS=[c0_defen]\nUNIT_DISP_SCORE0=[60.0]\n"
                           "UNIT_DISP_SCORE1=[]\nUNIT_DISP_SCORE2=[]\n");
  }
}

// TASK_ID comes from the query's own number reading, which runs regardless. The statement runs
// only for a text that passes the whole-decimal check. For example, "1e3" reads as 1 but fails the
// check at 'e'.
TEST_F(HomeworkDetailPagesTest, OnlyAWholeDecimalTaskIdRunsAStatement) {
  testsupport::SqlTrace trace;
  openUserDatabase(8);  // a fresh connection, so that the trace sees its statements
  addDetailTask(1, "[]");
  addDetailTask(2, "[]");
  const struct {
    const char* query;
    const char* taskId;
  } refused[] = {
      // The query's own reading drops a pair with a second "=": no taskId at all.
      {"taskId=1 OR 1=1", "0"},
      {"taskId=1 OR taskId>0", "1"},
      {"taskId=1; DELETE FROM ovt_tasklist", "1"},
      {"taskId=", "0"},
      {"", "0"},
      {"taskId=+", "0"},
      {"taskId=1e3", "1"},
      {"taskId=%201", "0"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.query);
    // Cleared for each case, so an empty trace belongs to that query alone.
    trace.clear();
    const std::string page = render(kPlain, c.query);
    EXPECT_EQ(ProbeValue(page, "TASK_NORESULT"), "noresult");
    EXPECT_EQ(ProbeValue(page, "TASK_ID"), c.taskId);
    EXPECT_EQ(ProbeValue(page, "TASK_CANSUBMIT"), "1");
    EXPECT_EQ(ProbeValue(page, "TASK_FTIME"), std::nullopt);
    // No statement at all, not even the one that checks for the table: the check stops before the
    // database is read.
    EXPECT_TRUE(trace.statements().empty());
  }
  // A signed number is a whole decimal too.
  EXPECT_EQ(ProbeValue(render(kPlain, "taskId=+2"), "TASK_NORESULT"), std::nullopt);
  // Passes the check but matches no row, so the page still reports noresult.
  EXPECT_EQ(ProbeValue(render(kPlain, "taskId=3"), "TASK_NORESULT"), "noresult");
  // The table is intact.
  EXPECT_EQ(ProbeValue(render(kPlain, "taskId=1"), "TASK_NORESULT"), std::nullopt);
  EXPECT_EQ(ProbeValue(render(kPlain, "taskId=2"), "TASK_NORESULT"), std::nullopt);
}

// firstRow takes the first of the matching rows, which here is the one inserted first.
TEST_F(HomeworkDetailPagesTest, TwoRowsOfOneTaskShowTheFirst) {
  addDetailTask(1, "[]", false, "first");
  addDetailTask(1, "[]", false, "second");
  EXPECT_EQ(ProbeValue(render(kPlain, "taskId=1"), "TASK_REMARK"), "first");
}

// The cells of a unit that depend on its class and its results, on both pages.
TEST_F(HomeworkDetailPagesTest, UnitClassesTakeTheirResults) {
  // A result to seed for unit 20 of task 1: its type, its action and its score.
  struct Result {
    int type;
    int actionType;
    double score;
  };
  const struct {
    const char* name;
    int unitType;
    int actionType;
    std::vector<Result> results;
    // ACTIONTYPE_STATUS, DEFEN_STATUS, SCORE0, SCORE1, SCORE2, CANSUBMIT on the plain page,
    // then DEFEN_STATUS, SCORE0..2, CANSUBMIT on the business page.
    std::vector<std::string> plain;
    // Plain values begin with UNIT_ACTIONTYPE_STATUS because it does not depend on the page, so
    // only the plain list carries it.
    std::vector<std::string> business;
  } cases[] = {
      {"first action scored",
       0,
       1,
       {{0, 1, 88}},
       {"action_1", "c1_defen", "", "88.0", "", "1"},
       {"c1_defen", "", "88.0", "", "1"}},
      {"type 10 done",
       10,
       0,
       {{10, 0, 55}},
       {"action_0", "c0_defen", "完成", "", "", "1"},
       {"c0_defen", "完成", "", "", "1"}},
      {"score of 900",
       5,
       0,
       {{5, 0, 900}},
       {"action_0", "c0_defen", "完成", "", "", "1"},
       {"c0_defen", "完成", "", "", "1"}},
      {"single without result",
       5,
       0,
       {},
       {"action_0", "none_defen", "", "", "", "0"},
       {"none_defen", "", "", "", "0"}},
      {"both actions scored",
       0,
       0,
       {{0, 1, 80}, {0, 2, 90.5}},
       {"action_12", "c12_defen", "", "80.0", "90.5", "1"},
       {"c12_defen", "", "80.0", "90.5", "1"}},
      {"both actions of type 1, one scored",
       1,
       3,
       {{1, 2, 950}},
       {"action_34", "c12_defen", "", "", "完成", "0"},
       {"c12_defen", "", "", "完成", "0"}},
      {"second action of type 1",
       1,
       2,
       {{1, 2, 70}},
       {"action_4", "c2_defen", "", "", "70.0", "1"},
       {"c2_defen", "", "", "70.0", "1"}},
      // A result of the other action counts on the business page only.
      {"first action, second scored",
       1,
       1,
       {{1, 2, 70}},
       {"action_3", "none_defen", "", "", "", "0"},
       {"c1_defen", "", "", "70.0", "0"}},
      // An action-0 result ends the lookups: the two actions stay missing.
      {"both actions, action 0 scored",
       0,
       0,
       {{0, 7, 65}, {0, 1, 80}},
       {"action_12", "c12_defen", "65.0", "", "", "0"},
       {"c12_defen", "65.0", "", "", "0"}},
  };
  // Clearing both tables before each case keeps one case's results out of the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seed("delete from ovt_tasklist; delete from ovt_resultlist");
    addDetailTask(1, UnitListJson({Unit(20, c.unitType, c.actionType)}));
    for (const Result& r : c.results) addResult(1, 20, r.type, r.actionType, r.score);
    for (const char* name : {kPlain, kBusiness}) {
      SCOPED_TRACE(name);
      const bool business = name == std::string(kBusiness);
      const std::vector<std::string>& want = business ? c.business : c.plain;
      // The plain list starts one entry later because of the leading action status.
      const size_t at = business ? 0 : 1;
      const std::string page = render(name, "taskId=1");
      const std::vector<std::string> rows = ProbeRows(page, "UNIT_INFO");
      ASSERT_EQ(rows.size(), 1u);
      if (!business) {
        EXPECT_EQ(ProbeValue(rows[0], "UNIT_ACTIONTYPE_STATUS"), c.plain[0]);
      }
      EXPECT_EQ(ProbeValue(rows[0], "UNIT_DEFEN_STATUS"), want[at]);
      // Ansi puts the expected text into the page's encoding, which matters for 完成.
      EXPECT_EQ(ProbeValue(rows[0], "UNIT_DISP_SCORE0"), Ansi(want[at + 1]));
      EXPECT_EQ(ProbeValue(rows[0], "UNIT_DISP_SCORE1"), Ansi(want[at + 2]));
      EXPECT_EQ(ProbeValue(rows[0], "UNIT_DISP_SCORE2"), Ansi(want[at + 3]));
      // With one unit, TASK_CANSUBMIT follows whether that unit has every result its class needs.
      // Take "first action, second scored" on the plain page: the action-0 and action-1 lookups
      // find nothing, and action 2 is never asked for, so none_defen and 0. On the business page
      // the action-2 result is found, but a kFirst unit still lacks action 1.
      EXPECT_EQ(ProbeValue(page, "TASK_CANSUBMIT"), want[at + 4]);
    }
  }
}

// Submission needs every unit's results: unit 2 (type 6) has none, so the page shows 0 until its
// result is added.
TEST_F(HomeworkDetailPagesTest, OneUnitWithoutItsResultBlocksSubmission) {
  addDetailTask(1, UnitListJson({Unit(1, 5, 0), Unit(2, 6, 0), Unit(3, 0, 1)}));
  addResult(1, 1, 5, 0, 70);
  addResult(1, 3, 0, 1, 80);
  EXPECT_EQ(ProbeValue(render(kPlain, "taskId=1"), "TASK_CANSUBMIT"), "0");
  addResult(1, 2, 6, 0, 75);
  EXPECT_EQ(ProbeValue(render(kPlain, "taskId=1"), "TASK_CANSUBMIT"), "1");
}

// Unit 2 is type 2, which has no default picture. Units 3 and 4 have no picurl and take their
// type's default.
TEST_F(HomeworkDetailPagesTest, PicturesAndPackageAddresses) {
  addDetailTask(1, UnitListJson({Unit(1, 0, 1, "", "own.png"), Unit(2, 2, 0), Unit(3, 10, 0),
                                 Unit(4, 1, 1, ",\"lessonNo\":\"\"")}));
  const std::vector<std::string> rows = units(kPlain);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(ProbeValue(rows[0], "UNIT_PIC"), "own.png");
  // No default picture for type 2, and nothing left over from the unit before.
  EXPECT_EQ(ProbeValue(rows[1], "UNIT_PIC"), std::nullopt);
  EXPECT_EQ(ProbeValue(rows[2], "UNIT_PIC"), "images/muban_shu10.png");
  EXPECT_EQ(ProbeValue(rows[3], "UNIT_PIC"), "images/muban_shu1.png");
  // HAS_LESSON_NO tells whether a lessonNo member is present. An empty one still counts, as unit 4
  // shows.
  EXPECT_EQ(ProbeValue(rows[2], "HAS_LESSON_NO"), "0");
  EXPECT_EQ(ProbeValue(rows[3], "HAS_LESSON_NO"), "1");
  EXPECT_EQ(ProbeValue(rows[3], "LESSON_NO"), "");

  // An empty resource base URL leaves the zipFile alone.
  engine_.setOssInfo("", "", "", "");
  engine_.configure(folder_.path(), "", "", "");
  EXPECT_EQ(ProbeValue(units(kPlain)[0], "UNIT_ZIPFILE"), "/z/1.zip");
}

TEST_F(HomeworkDetailPagesTest, MissingOrBrokenTablesAndUnitLists) {
  // No result table: every unit lacks its results.
  addDetailTask(1, UnitListJson({Unit(1, 5, 0)}));
  // Without the result table every lookup comes back empty, so the single unit shows none_defen
  // and blocks submission.
  seed("drop table ovt_resultlist");
  std::string page = render(kPlain, "taskId=1");
  EXPECT_EQ(ProbeValue(ProbeRows(page, "UNIT_INFO").at(0), "UNIT_DEFEN_STATUS"), "none_defen");
  EXPECT_EQ(ProbeValue(page, "TASK_CANSUBMIT"), "0");

  // A result table that cannot be read: the task is shown without units.
  seed("create table ovt_resultlist (x)");
  page = render(kPlain, "taskId=1");
  EXPECT_EQ(ProbeValue(page, "TASK_FTIME"), "2024-03-01 08:30");
  EXPECT_TRUE(ProbeRows(page, "UNIT_INFO").empty());
  EXPECT_EQ(ProbeValue(page, "TASK_CANSUBMIT"), "1");
  EXPECT_EQ(ProbeValue(page, "TASK_NORESULT"), std::nullopt);

  // A unit list that is no array: no units, and nothing blocks submission.
  seed("drop table ovt_resultlist; delete from ovt_tasklist");
  // An object instead of an array yields no unit list. No row is made and no unit can clear
  // TASK_CANSUBMIT, yet UNIT_INFO is still set, to no rows.
  addDetailTask(1, "{\"unitId\":1}");
  page = render(kBusiness, "taskId=1");
  EXPECT_TRUE(ProbeRows(page, "UNIT_INFO").empty());
  EXPECT_EQ(ProbeValue(page, "TASK_CANSUBMIT"), "1");
  EXPECT_EQ(ProbeValue(page, "TASK_IS_SUBMIT"), "0");

  // No task table.
  seed("drop table ovt_tasklist");
  EXPECT_EQ(ProbeValue(render(kBusiness, "taskId=1"), "TASK_NORESULT"), "noresult");
}

// With no user there is no database to read. TASK_ID and EVAL_STATE are set before the read, so
// they still show, while TASK_IS_SUBMIT, set only from a task row, stays unset.
TEST_F(HomeworkDetailPagesTest, NobodyLoggedIn) {
  addDetailTask(1, "[]");
  engine_.switchUser(0);
  const std::string page = render(kBusiness, "taskId=1");
  EXPECT_EQ(ProbeValue(page, "TASK_NORESULT"), "noresult");
  EXPECT_EQ(ProbeValue(page, "TASK_ID"), "1");
  EXPECT_EQ(ProbeValue(page, "EVAL_STATE"), "0");
  EXPECT_EQ(ProbeValue(page, "TASK_IS_SUBMIT"), std::nullopt);
}

}  // namespace homework_detail_pages_test
}  // namespace pages
