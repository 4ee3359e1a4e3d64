/*
 * Tests the scheduled test list and history pages by seeding a user database, rendering each page
 * against a probe template and parsing the printed PAPER_INFO rows back into maps of cell name to
 * text. The fixture writes both probe templates once. Each test sets the clock, opens a user
 * database and seeds tests, papers and results through addTest, addPaper and addResult, then
 * compares whole rows or their "testId.paperId" keys. storedSql reads sqlite_master to show which
 * views and tables exist, and SqlTrace records the statements the pages run.
 */
#include "pages/exams/scheduled_test_list_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/engine_units.h"
#include "core/text.h"
#include "db/field.h"
#include "db/record_set.h"
#include "db/schema.h"
#include "db/sql_text.h"
#include "pages/base/unit_package_paths.h"
#include "tests/support/page_fixture.h"
#include "tests/support/sql_trace.h"

namespace pages {
namespace scheduled_test_list_test {

using testsupport::ProbeEncoding;
using testsupport::ProbeHeading;
using Cells = std::map<std::string, std::string>;

// The probe template names the pages render; the fixture writes a probe under each.
constexpr char kList[] = "right_qytklist.tpl";
constexpr char kHistory[] = "right_qytkhistory.tpl";
// The fixed current time in the 14-character form. Several windows start or end exactly on it, so
// the open and close boundaries are tested to the second.
constexpr char kNow[] = "20250310080000";

// The PAPER_INFO rows a probe printed, each as its cells by name.
std::vector<Cells> PaperRows(const std::string& output) {
  std::vector<Cells> rows;
  const std::string open = "PAPER_INFO{";
  // Each search restarts at `at`, which after a row points past that row's terminator, so rows are
  // read in printed order. A PAPER_INFO{ with no terminator after it ends the loop.
  for (size_t at = output.find(open); at != std::string::npos; at = output.find(open, at)) {
    at += open.size();
    // The cut keeps the row's closing "]\n" (end + 2) and drops the "}\n" that closes PAPER_INFO.
    const size_t end = output.find("]\n}\n", at);
    if (end == std::string::npos) break;
    // ProbeValues reads what follows a first line.
    rows.push_back(testsupport::ProbeValues("\n" + output.substr(at, end + 2 - at)));
    // Skips the four characters of "]\n}\n" so the next search starts after this row.
    at = end + 4;
  }
  return rows;
}

// What sqlite_master keeps of "CREATE VIEW name AS select": the statement without its trailing
// blanks.
std::string CreateViewText(const std::string& name, std::string select) {
  while (!select.empty() && select.back() == ' ') select.pop_back();
  // For example, ("v", "SELECT 1  ") gives "CREATE VIEW v AS SELECT 1".
  return "CREATE VIEW " + name + " AS " + select;
}

// Renders against probes that print only the cells a page sets. Because of that, a whole-map
// comparison also shows that the list never sets SHOW_RESULT and the history never sets
// ONCE_EXIT_TEST.
class ScheduledTestListTest : public testsupport::PageFixture {
 protected:
  ScheduledTestListTest() {
    // The union of the list's and the history's cells, so one probe serves both pages.
    const std::vector<std::string> cells = {
        "UNIT_TYPE",     "TEST_ID",          "PAPER_ID",       "TEST_TYPE",   "PAPER_NAME",
        "TEST_LONG",     "TEST_FTIME",       "TEST_ETIME",     "TEST_REMARK", "PAPER_PIC",
        "PAPER_ZIPFILE", "PAPER_ZIP_STATUS", "ONCE_EXIT_TEST", "SHOW_RESULT", "TEST_EVAL_SCORE"};
    writeProbe(kList, {}, {{"PAPER_INFO", cells}});
    writeProbe(kHistory, {}, {{"PAPER_INFO", cells}});
  }

  // Renders with an empty query; neither page reads its query.
  std::vector<Cells> rows(const char* page) const { return PaperRows(render(page)); }
  // "testId.paperId" of each row, in order.
  std::vector<std::string> papers(const char* page) const {
    std::vector<std::string> listed;
    for (const Cells& row : rows(page))
      listed.push_back(row.at("TEST_ID") + "." + row.at("PAPER_ID"));
    return listed;
  }

  // Only the window varies. Remark, send text, length, type and showResult are fixed, and the row
  // is never deleted.
  void addTest(int testId, const std::string& ftime, const std::string& etime) {
    seed(
        "insert into ovt_testTimeInfo (testId, ftime, etime, remark, sendDat, testLong, isDel, "
        "testType, showResult) values (" +
        std::to_string(testId) + ", '" + ftime + "', '" + etime + "', 'r', 'd', 20, 0, 1, 1);");
  }
  // Every paper gets unit type 3 and the package path "/zip/p.zip".
  void addPaper(int testId, int paperId) {
    seed(
        "insert into ovt_evaluation (paperId, unitType, paperName, zipFile, isDel, testId) "
        "values (" +
        std::to_string(paperId) + ", 3, 'P', '/zip/p.zip', 0, " + std::to_string(testId) + ");");
  }
  // A non-zero isDel makes the result count as absent for both pages' selections.
  void addResult(int testId, int paperId, const std::string& evalTime, int isDel = 0,
                 double score = 80) {
    seed(
        "insert into ovt_evaluationScore (paperId, paperScore, evalScore, evalTime, isDel, "
        "testId) values (" +
        std::to_string(paperId) + ", 100, " + std::to_string(score) + ", '" + evalTime + "', " +
        std::to_string(isDel) + ", " + std::to_string(testId) + ");");
  }
  // The stored CREATE text of a table or view; "" when there is none.
  std::string storedSql(const std::string& name) {
    // One text column, closed by the kEnd marker the record set needs.
    const sql::Field column[] = {sql::Field("sql", sql::FieldType::kText),
                                 sql::Field(sql::FieldUse::kEnd)};
    sql::RecordSet master(engine_.openUserDatabase().getHandle(), column);
    master.query("select sql from sqlite_master where name = " + sql::SqlTextLiteral(name));
    // A name absent from sqlite_master yields no record, so the result is "".
    return master.count() == 1 ? master.getRecord(0)->getValue("sql")->asString() : "";
  }
};

TEST_F(ScheduledTestListTest, TheListShowsOpenUntakenTestsAndTheHistoryTakenOnes) {
  setNow(kNow);
  openUserDatabase(7);
  // kDeleted seeds a result with isDel 1. The list's subquery ignores such a result, so the test
  // still counts as untaken.
  enum Result { kNone, kTaken, kDeleted };
  const struct {
    int testId;
    const char* ftime;
    const char* etime;
    Result result;
    bool listed;
    bool inHistory;
  } cases[] = {
      {1, kNow, "20250310090000", kNone, true, false},               // opens now
      {2, "20250310070000", kNow, kNone, false, false},              // closes now
      {3, "20250310080001", "20250310090000", kNone, false, false},  // not yet open
      {4, "20250309070000", "20250311070000", kDeleted, true, false},
      {5, "20250309070000", "20250311070000", kTaken, false, true},
      {6, "20240101000000", "20240102000000", kTaken, false, true},   // long closed
      {7, "2025030907000", "20250311070000", kTaken, false, false},   // 13 characters
      {8, "20250309070000", "202503110700001", kNone, false, false},  // 15 characters
      {9, "20250309070000", "", kTaken, false, false},
  };
  for (const auto& c : cases) {
    addTest(c.testId, c.ftime, c.etime);
    addPaper(c.testId, 1);
    // The comparison yields true only for kDeleted, and true seeds isDel 1.
    if (c.result != kNone) addResult(c.testId, 1, "20250301000000", c.result == kDeleted);
  }
  std::vector<std::string> listed;
  std::set<std::string> history;
  for (const auto& c : cases) {
    const std::string paper = std::to_string(c.testId) + ".1";
    // Inserted at the front because cases run in ascending testId and the list orders by testId
    // DESC.
    if (c.listed) listed.insert(listed.begin(), paper);  // newest test first
    if (c.inHistory) history.insert(paper);
  }
  EXPECT_EQ(papers(kList), listed);
  const std::vector<std::string> shown = papers(kHistory);
  // Compared as sets: every result shares one evalTime, so the history's order among them is not
  // fixed.
  EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()), history);
}

// Test 12's rows show that a marker counts for exactly one test and paper. Test 20 shows that one
// taken paper hides every paper of its test from the list.
TEST_F(ScheduledTestListTest, ATakenPaperHidesItsWholeTestAndFlagsArePerTestAndPaper) {
  setNow(kNow);
  openUserDatabase(7);
  // Test 12 (two papers, the learner left paper 7 once), test 20 (paper 2 of two taken) and
  // test 30 (taken before test 20's result).
  addTest(12, "20250301000000", "20250401000000");
  addPaper(12, 7);
  addPaper(12, 8);
  // Only the first item marks paper 7 of test 12. The other two differ by a suffix or by where the
  // digits split, so they leave 12.8 unmarked.
  seed(
      "insert into ovt_initializeInfo (initItem, initValue) values ('testOnceExit12paperId7', "
      "'1'), ('testOnceExit12paperId8x', '1'), ('testOnceExit1paperId27', '1');");
  addTest(20, "20250301000000", "20250401000000");
  addPaper(20, 1);
  addPaper(20, 2);
  addResult(20, 2, "20250305120000");
  addTest(30, "20250301000000", "20250401000000");
  addPaper(30, 4);
  addResult(30, 4, "20250304120000");

  const std::vector<Cells> listed = rows(kList);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].at("TEST_ID") + "." + listed[0].at("PAPER_ID"), "12.7");
  // 0 means the learner's marker is present: the page writes 0 when it finds the row and 1
  // otherwise.
  EXPECT_EQ(listed[0].at("ONCE_EXIT_TEST"), "0");
  EXPECT_EQ(listed[1].at("TEST_ID") + "." + listed[1].at("PAPER_ID"), "12.8");
  EXPECT_EQ(listed[1].at("ONCE_EXIT_TEST"), "1");

  // Newest result first; only the paper that was taken.
  EXPECT_EQ(papers(kHistory), (std::vector<std::string>{"20.2", "30.4"}));
}

TEST_F(ScheduledTestListTest, CellsOfListedAndTakenPapers) {
  setNow(kNow);
  engine_.setOssInfo("id", "secret", "bucket", "http://res.test/");
  // Two tests with the same paper: the package is ready for test 12 only.
  engine_.changeUnitPackages([&](core::UnitPackageMap& packages) {
    // Marks the package of unit type 3 and test 12 as ready. Test 13 holds the same paper 7 yet
    // shows "none_zipfile" because status is looked up by test id.
    packages[{3, 12}] = {3, 12, UnitPackageFolder(3, 12), true, 100};
  });
  openUserDatabase(7);
  // Test 12's remark holds "<" to show it is escaped, and its showResult is NULL. Test 13's
  // showResult is 0.
  seed(
      "insert into ovt_testTimeInfo (testId, ftime, etime, remark, sendDat, testLong, isDel, "
      "testType, showResult) values "
      "(12, '20250310073000', '20250310113000', 'a<b 加油', 'd', 45, 0, 2, NULL), "
      "(13, '20250310073000', '20250310113000', '', 'd', 30, 0, 1, 0);");
  seed(
      "insert into ovt_evaluation (paperId, unitType, paperName, zipFile, isDel, testId) values "
      "(7, 3, 'a<b 期中', '/zip/t12.zip', 0, 12), (7, 3, 'Q', '/zip/t13.zip', 0, 13);");

  // The page is ANSI, so expected texts are converted the same way. The paper name keeps its "<"
  // because only the remark is escaped.
  const std::string name = core::Utf8ToAnsi("a<b 期中");
  const Cells common12 = {
      {"UNIT_TYPE", "3"},
      {"TEST_ID", "12"},
      {"PAPER_ID", "7"},
      {"TEST_TYPE", "2"},
      {"PAPER_NAME", name},  // the service's text, as it is
      {"TEST_LONG", "45"},
      {"TEST_FTIME", "2025-03-10 07:30"},
      {"TEST_ETIME", "2025-03-10 11:30"},
      {"TEST_REMARK", core::Utf8ToAnsi("a&lt;b 加油")},
      {"PAPER_PIC", "images/exam_pic.png"},
      {"PAPER_ZIPFILE", "http://res.test/zip/t12.zip"},
      {"PAPER_ZIP_STATUS", "already_zipfile"},
  };
  Cells listed12 = common12;
  listed12["ONCE_EXIT_TEST"] = "1";
  // At 08:00 both 07:30 to 11:30 windows are open. testId DESC puts 13 first, so test 12 is the
  // second row.
  const std::vector<Cells> listed = rows(kList);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1], listed12);
  EXPECT_EQ(listed[0].at("TEST_ID"), "13");
  EXPECT_EQ(listed[0].at("PAPER_ZIP_STATUS"), "none_zipfile");
  EXPECT_EQ(listed[0].at("PAPER_ZIPFILE"), "http://res.test/zip/t13.zip");

  // 87.5 is printed as "87.5". Test 13's later evalTime (10:00 against 09:00) puts it first in the
  // history.
  addResult(12, 7, "20250310090000", 0, 87.5);
  addResult(13, 7, "20250310100000", 0, 60);
  Cells taken12 = common12;
  taken12["SHOW_RESULT"] = "1";  // NULL: may be shown
  taken12["TEST_EVAL_SCORE"] = "87.5";
  const std::vector<Cells> history = rows(kHistory);
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[1], taken12);
  EXPECT_EQ(history[0].at("TEST_ID"), "13");
  EXPECT_EQ(history[0].at("SHOW_RESULT"), "0");
  // Results for both tests hide them from the list.
  EXPECT_TRUE(rows(kList).empty());
}

TEST_F(ScheduledTestListTest, AnEmptyResourceBaseGivesThePackagePathAsItIs) {
  // An empty resource base leaves the stored package path unchanged in PAPER_ZIPFILE.
  engine_.configure(folder_.path(), "", "", "");
  setNow(kNow);
  openUserDatabase(7);
  addTest(12, "20250301000000", "20250401000000");
  addPaper(12, 7);
  addResult(12, 7, "20250305120000");
  const std::vector<Cells> history = rows(kHistory);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].at("PAPER_ZIPFILE"), "/zip/p.zip");
}

TEST_F(ScheduledTestListTest, MissingViewsAndFlagTableAreMadeFromTheSchema) {
  // Records statements from here on. trace.clear() below drops those made by seeding.
  testsupport::SqlTrace trace;
  setNow(kNow);
  openUserDatabase(7);
  // Removes both views and the flag table so the list render must make the list view and the flag
  // table itself.
  seed(
      "drop view ovt_qytklist_view; drop view ovt_qytkhistory_view; "
      "drop table ovt_initializeInfo;");
  addTest(12, "20250301000000", "20250401000000");
  addPaper(12, 7);
  trace.clear();

  // The list page also made ovt_initializeInfo through its per-row marker lookup.
  EXPECT_EQ(papers(kList), std::vector<std::string>{"12.7"});
  EXPECT_EQ(storedSql("ovt_qytklist_view"),
            CreateViewText("ovt_qytklist_view", sql::kOvtQytkListViewSql));
  EXPECT_NE(storedSql("ovt_initializeInfo"), "");
  const std::vector<std::string> statements = trace.statements();
  // The double space after ORDER BY comes from the order text, which starts with a blank.
  const std::string select =
      "SELECT * FROM ovt_qytklist_view WHERE testId NOT IN (select testId from "
      "ovt_evaluationScore where isDel == 0 and testId IS NOT NULL) ORDER BY  testId DESC";
  EXPECT_NE(std::find(statements.begin(), statements.end(), select), statements.end());

  // Each page makes only its own view, so the history view is still missing until the history
  // renders.
  EXPECT_EQ(storedSql("ovt_qytkhistory_view"), "");
  addResult(12, 7, "20250305120000");
  EXPECT_EQ(papers(kHistory), std::vector<std::string>{"12.7"});
  EXPECT_EQ(storedSql("ovt_qytkhistory_view"),
            CreateViewText("ovt_qytkhistory_view", sql::kOvtQytkHistoryViewSql));
}

TEST_F(ScheduledTestListTest, FailuresAndTheEmptyPages) {
  writeProbe("right_qytkhistorydetail.tpl", {});
  // The detail page answers "" even when its template exists.
  EXPECT_EQ(render("right_qytkhistorydetail.tpl"), "");

  // Nobody logged in: the template without PAPER_INFO.
  const std::string heading = ProbeHeading(ProbeEncoding::kAnsi);
  // No user database is open yet, so each page prints only the probe's heading.
  EXPECT_EQ(render(kList), heading);
  EXPECT_EQ(render(kHistory), heading);

  // A view whose table is gone fails to load: both pages answer "".
  setNow(kNow);
  int userId = 7;
  // Each table gets a fresh user id and database, so every drop is tested on its own against full
  // data.
  for (const char* table : {"ovt_evaluationScore", "ovt_testTimeInfo", "ovt_evaluation"}) {
    SCOPED_TRACE(table);
    openUserDatabase(++userId);
    addTest(12, "20250301000000", "20250401000000");
    addPaper(12, 7);
    addResult(12, 7, "20250305120000");
    seed(std::string("drop table ") + table + ";");
    // A view built on a dropped table fails to open, and both pages then answer "".
    EXPECT_EQ(render(kList), "");
    EXPECT_EQ(render(kHistory), "");
  }
}

}  // namespace scheduled_test_list_test
}  // namespace pages
