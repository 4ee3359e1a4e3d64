/*
 * Tests the home page by comparing its whole probe output with the text HomeProbeOutput builds
 * from expected UTF-8 values. Cases cover a leap-year week with results, tasks and an open
 * scheduled test. They also cover a week across New Year, and the defaults with nobody logged in
 * or no practice.
 */
#include "pages/home_pages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/text.h"
#include "tests/support/page_fixture.h"

namespace pages {
namespace {

const std::vector<std::string> kHomeVariables = {
    "YEAR",       "MONTH",     "DAY",        "TODO_NUM",   "UNFINISH_NUM",     "SESSION_KEY",
    "DAY1_SCORE", "DAY1_DATE", "DAY2_SCORE", "DAY2_DATE",  "DAY3_SCORE",       "DAY3_DATE",
    "DAY4_SCORE", "DAY4_DATE", "DAY5_SCORE", "DAY5_DATE",  "DAY6_SCORE",       "DAY6_DATE",
    "DAY7_SCORE", "DAY7_DATE", "CJFX_NUM",   "CJFX_SCORE", "HAS_TRAIN_RECORD", "HAS_EXAMINATION"};

// What the home probe prints for values (UTF-8 texts; the page is ANSI). A variable missing
// from values must be unset.
std::string HomeProbeOutput(const std::map<std::string, std::string>& values) {
  // Starts with the heading the probe writes for an ANSI page.
  std::string text = testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi);
  for (const std::string& name : kHomeVariables) {
    auto it = values.find(name);
    // Printed in kHomeVariables order, so the page's output must match byte for byte, ANSI text
    // included.
    if (it != values.end()) text += name + "=[" + core::Utf8ToAnsi(it->second) + "]\n";
  }
  return text;
}

// The values of a week without results, labelled from day 1 on: every score "0.0".
std::map<std::string, std::string> EmptyHomeWeek(const std::vector<std::string>& labels) {
  std::map<std::string, std::string> values;
  for (int n = 1; n <= 7; ++n) {
    values["DAY" + std::to_string(n) + "_SCORE"] = "0.0";
    // labels[0] is DAY1, the oldest of the seven days.
    values["DAY" + std::to_string(n) + "_DATE"] = labels[n - 1];
  }
  values["CJFX_NUM"] = "0";
  values["CJFX_SCORE"] = "0.0";
  values["HAS_TRAIN_RECORD"] = "0";
  return values;
}

std::string HomeResultRow(int objId, double fraction, const std::string& taskTime) {
  // Only objId, fraction and taskTime vary; objId 0 is the kind these tests expect to be counted
  // as practice.
  return "insert into ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
         "taskTime, isLocalOnly, isReady, state, fileNo) values ('r', " +
         std::to_string(objId) + ", 1, 0, 1, " + std::to_string(fraction) + ", '" + taskTime +
         "', 0, 1, 0, 0);";
}

class HomePageTest : public testsupport::PageFixture {
 protected:
  HomePageTest() { writeProbe("main_afterlogin.tpl", kHomeVariables); }
};

TEST_F(HomePageTest, ShowsTheWeekTheTasksAndTheBestDailyAverage) {
  setNow("20240302101500");  // 2024 is a leap year: the week runs 25 February to 2 March
  openUserDatabase(7);
  // Expected back as 8589934593, so the key is not cut to 32 bits.
  engine_.setSessionKey(8589934593);  // beyond 32 bits
  // 26 February holds 60 and 80, averaging 70.0 as DAY2; the five counted results give CJFX_NUM 5.
  seed(HomeResultRow(0, 60, "20240226080000") + HomeResultRow(0, 80, "20240226200000") +
       HomeResultRow(0, 91.5, "20240229120000") + HomeResultRow(0, 85, "20240301120000") +
       HomeResultRow(0, 88, "20240302090000") +
       // Neither counted nor averaged: homework, unscored, and outside the week.
       HomeResultRow(3, 99, "20240229120000") + HomeResultRow(0, 0, "20240301130000") +
       HomeResultRow(0, 99, "20240224120000"));
  seed(
      "insert into ovt_tasklist (taskId, ftime, etime, isSubmit) values "
      "(1, '20240201000000', '20240310000000', 0), (2, '20240201000000', '20240301000000', 0), "
      "(3, '20240201000000', '20240228000000', 0), (4, '20240201000000', '20240310000000', 1);");
  // One scheduled test open now.
  seed(
      "insert into ovt_evaluation (paperId, unitType, paperName, isDel, testId) "
      "values (1, 1, 'p', 0, 1);"
      "insert into ovt_testTimeInfo (testId, ftime, etime, isDel) "
      "values (1, '20240302100000', '20240302120000', 0);");

  // Every day starts at 0.0; only days with counted results are raised below.
  std::map<std::string, std::string> expected =
      EmptyHomeWeek({"2月25日", "2月26日", "2月27日", "2月28日", "2月29日", "3月1日", "3月2日"});
  expected["YEAR"] = "2024";
  expected["MONTH"] = "3";
  expected["DAY"] = "2";
  expected["TODO_NUM"] = "1";
  expected["UNFINISH_NUM"] = "2";
  expected["SESSION_KEY"] = "8589934593";
  expected["DAY2_SCORE"] = "70.0";
  expected["DAY5_SCORE"] = "91.5";
  expected["DAY6_SCORE"] = "85.0";
  expected["DAY7_SCORE"] = "88.0";
  expected["CJFX_NUM"] = "5";
  expected["CJFX_SCORE"] = "91.5";  // the best day, not the mean of the days
  expected["HAS_TRAIN_RECORD"] = "1";
  // The scheduled test runs from 10:00 to 12:00 and now is 10:15, so it is open.
  expected["HAS_EXAMINATION"] = "1";
  EXPECT_EQ(render("main_afterlogin.tpl"), HomeProbeOutput(expected));
}

TEST_F(HomePageTest, AWeekAcrossNewYearGivesEachDayItsOwnDate) {
  setNow("20250102000500");
  openUserDatabase(7);
  // 23:59:59 on 31 December falls on DAY5, and midnight on 1 January on DAY6.
  seed(HomeResultRow(0, 77, "20241231235959") + HomeResultRow(0, 66, "20250101000000"));

  std::map<std::string, std::string> expected = EmptyHomeWeek(
      {"12月27日", "12月28日", "12月29日", "12月30日", "12月31日", "1月1日", "1月2日"});
  expected["YEAR"] = "2025";
  expected["MONTH"] = "1";
  expected["DAY"] = "2";
  expected["TODO_NUM"] = "0";
  expected["UNFINISH_NUM"] = "0";
  // No key was set, which shows as -1.
  expected["SESSION_KEY"] = "-1";
  expected["DAY5_SCORE"] = "77.0";
  expected["DAY6_SCORE"] = "66.0";
  expected["CJFX_NUM"] = "2";
  expected["CJFX_SCORE"] = "77.0";
  expected["HAS_TRAIN_RECORD"] = "1";
  expected["HAS_EXAMINATION"] = "0";
  EXPECT_EQ(render("main_afterlogin.tpl"), HomeProbeOutput(expected));
}

TEST_F(HomePageTest, TasksWithoutPracticeOrNobodyLoggedInLeaveTheDefaults) {
  const std::vector<std::string> labels = {"2月25日", "2月26日", "2月27日", "2月28日",
                                           "2月29日", "3月1日",  "3月2日"};
  // Both halves expect the same week labels and zero scores, as no results are seeded.
  setNow("20240302101500");
  std::map<std::string, std::string> expected = EmptyHomeWeek(labels);
  expected["YEAR"] = "2024";
  expected["MONTH"] = "3";
  expected["DAY"] = "2";
  expected["UNFINISH_NUM"] = "0";
  expected["HAS_EXAMINATION"] = "0";

  // Nobody logged in: no counts, no key, every day "0.0".
  expected["TODO_NUM"] = "0";
  expected["SESSION_KEY"] = "-1";
  EXPECT_EQ(render("main_afterlogin.tpl"), HomeProbeOutput(expected));

  // Tasks to do but no practice: still no train record. A scheduled test that closed before
  // now does not count.
  openUserDatabase(7);
  engine_.setSessionKey(42);
  // The scheduled test's etime equals now, 10:15:00, and already counts as closed.
  seed(
      "insert into ovt_tasklist (taskId, ftime, etime, isSubmit) values "
      "(1, '20240201000000', '20240310000000', 0), (2, '20240201000000', '20240311000000', 0);"
      "insert into ovt_evaluation (paperId, unitType, paperName, isDel, testId) "
      "values (1, 1, 'p', 0, 1);"
      "insert into ovt_testTimeInfo (testId, ftime, etime, isDel) "
      "values (1, '20240302080000', '20240302101500', 0);");
  // Both tasks are still open, so both are to do and none is unfinished.
  expected["TODO_NUM"] = "2";
  expected["SESSION_KEY"] = "42";
  EXPECT_EQ(render("main_afterlogin.tpl"), HomeProbeOutput(expected));
}

}  // namespace
}  // namespace pages
