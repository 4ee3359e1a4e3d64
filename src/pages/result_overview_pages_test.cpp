/*
 * Checks both pages against probe templates that print each variable and loop row. Each test seeds
 * ovt_resultlist rows in a user database, sets the clock and the engine's unit content map, then
 * compares the whole rendered text. The expected text is built in UTF-8 and converted to the
 * page's ANSI.
 */
#include "pages/result_overview_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/engine_units.h"
#include "core/text.h"
#include "tests/support/page_fixture.h"

namespace pages {
namespace {

using testsupport::ProbeEncoding;
using testsupport::ProbeHeading;

// These are the loop and cell names the full probe prints for each listed result.
const testsupport::ProbeLoop kResultLoop = {
    "RESULT_INFO", {"RESULT_NO", "RESULT_CONTENT", "RESULT_UNIT", "RESULT_DATE", "RESULT_SCORE"}};

struct OverviewResult {
  int objId;
  int unitId;
  int type;
  int actionType;
  const char* fraction;  // as SQL writes it
  const char* taskTime;
};

// Builds one insert statement per result, all sharing resultUuid 'r'. The fraction goes in
// unquoted, so SQL stores it as a number, and "33.3333333" keeps its digits.
std::string OverviewResultRows(const std::vector<OverviewResult>& results) {
  std::string sqlText;
  for (const OverviewResult& r : results) {
    sqlText +=
        "insert into ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
        "taskTime, isLocalOnly, isReady, state, fileNo) values ('r', " +
        std::to_string(r.objId) + ", " + std::to_string(r.unitId) + ", " + std::to_string(r.type) +
        ", " + std::to_string(r.actionType) + ", " + r.fraction + ", '" + r.taskTime +
        "', 0, 1, 0, 0);";
  }
  return sqlText;
}

// One printed RESULT_INFO row; texts in UTF-8, printed in the page's ANSI.
std::string OverviewListed(int number, const std::string& content, const std::string& unit,
                           const std::string& date, const std::string& score) {
  // The field order and the LF after "}" match what the probe prints for each loop pass.
  return core::Utf8ToAnsi("RESULT_INFO{RESULT_NO=[" + std::to_string(number) +
                          "]\nRESULT_CONTENT=[" + content + "]\nRESULT_UNIT=[" + unit +
                          "]\nRESULT_DATE=[" + date + "]\nRESULT_SCORE=[" + score + "]\n}\n");
}

class ResultOverviewTest : public testsupport::PageFixture {
 protected:
  // Unit 12 (type 13) has empty content, so the list falls back to its name. Unit 14 (type 91) has
  // content, so its name is not used as content.
  void setUnits() {
    core::UnitContentMap contents;
    const auto add = [&](int unitId, int unitType, const std::string& name,
                         const std::string& content) {
      // The map holds the engine's ANSI texts.
      contents[core::UnitKey{unitId, unitType}] =
          core::UnitInfo{unitId, unitType, core::Utf8ToAnsi(name), core::Utf8ToAnsi(content), ""};
    };
    add(10, 0, "Unit 1 单词", "<b>apple</b>");
    add(11, 1, "Lesson 2 课文", "Hello.");
    add(12, 13, "专项 3", "");
    add(14, 91, "绘本", "已有内容");
    engine_.setUnitContents(contents);
  }
};

// Of the twelve listed rows, eleven fall on 2024-03-02, giving DAY7_NUM 11. One falls on 03-01,
// giving DAY6 a count of 1 and an average "33.3" from %.1f. The three last rows appear in neither
// the chart nor the list.
TEST_F(ResultOverviewTest, ListsScoredFreePracticeNewestFirstWithUnitsAndLabels) {
  writeProbe("right_result.tpl",
             {"YEAR", "MONTH", "DAY", "DAY1_NUM", "DAY1_SCORE", "DAY1_DATE", "DAY6_NUM",
              "DAY6_SCORE", "DAY6_DATE", "DAY7_NUM", "HAS_TRAIN_RECORD"},
             {kResultLoop});
  setNow("20240302120000");
  openUserDatabase(7);
  setUnits();
  // Inserted out of order: the list is ordered by taskTime.
  seed(OverviewResultRows({
      {0, 10, 0, 2, "100", "20240302101400"},
      {0, 10, 0, 1, "87.5", "20240302101500"},
      {0, 10, 0, 3, "60.25", "20240302101300"},
      {0, 10, 0, 4, "70", "20240302101200"},
      {0, 11, 1, 1, "71", "20240302101100"},
      {0, 11, 1, 2, "72", "20240302101000"},
      {0, 11, 1, 3, "73", "20240302100900"},
      {0, 12, 13, 0, "74", "20240302100800"},
      {0, 14, 91, 0, "75", "20240302100700"},
      {0, 99, 0, 1, "76", "20240302100600"},  // not in the unit content map
      {0, 98, 5, 1, "77", "20240302100500"},  // not in the map, no label for its type
      {0, 97, 92, 0, "33.3333333", "20240301090000"},
      // Neither counted nor listed: homework, unscored, negative.
      {3, 10, 0, 1, "90", "20240302110000"},
      {0, 10, 0, 1, "0", "20240302110100"},
      {0, 10, 0, 1, "-5", "20240302110200"},
  }));

  // The cases run as follows. Row 4 has actionType 4 and gets no label. Row 10 is an unknown unit
  // that still gets a label. Row 11 is an unknown unit whose type has no label. Row 12 is type 92
  // with an empty name, so the fallback leaves its content empty.
  const std::string expected =
      ProbeHeading(ProbeEncoding::kAnsi) + "YEAR=[2024]\nMONTH=[3]\nDAY=[2]\n" +
      core::Utf8ToAnsi(
          "DAY1_NUM=[0]\nDAY1_SCORE=[0.0]\nDAY1_DATE=[2月25日]\n"
          "DAY6_NUM=[1]\nDAY6_SCORE=[33.3]\nDAY6_DATE=[3月1日]\n"
          "DAY7_NUM=[11]\nHAS_TRAIN_RECORD=[1]\n") +
      OverviewListed(1, "<b>apple</b>", "Unit 1 单词[单词听说]", "2024-03-02 10:15", "87.5") +
      OverviewListed(2, "<b>apple</b>", "Unit 1 单词[单词听写]", "2024-03-02 10:14", "100") +
      OverviewListed(3, "<b>apple</b>", "Unit 1 单词[单词音标]", "2024-03-02 10:13", "60.25") +
      OverviewListed(4, "<b>apple</b>", "Unit 1 单词", "2024-03-02 10:12", "70") +
      OverviewListed(5, "Hello.", "Lesson 2 课文[课文朗读]", "2024-03-02 10:11", "71") +
      OverviewListed(6, "Hello.", "Lesson 2 课文[课文背诵]", "2024-03-02 10:10", "72") +
      OverviewListed(7, "Hello.", "Lesson 2 课文", "2024-03-02 10:09", "73") +
      OverviewListed(8, "专项 3", "专项 3", "2024-03-02 10:08", "74") +
      OverviewListed(9, "已有内容", "绘本", "2024-03-02 10:07", "75") +
      OverviewListed(10, "", "[单词听说]", "2024-03-02 10:06", "76") +
      OverviewListed(11, "", "", "2024-03-02 10:05", "77") +
      OverviewListed(12, "", "", "2024-03-01 09:00", "33.3333");
  EXPECT_EQ(render("right_result.tpl"), expected);
}

// The score v equals the order of the rows in time, because taskTime is printf('20240101%06d', v).
// The newest 2000 rows are therefore scores 2001 down to 2, and score 1 is dropped.
TEST_F(ResultOverviewTest, ListsOnlyThe2000NewestResults) {
  writeProbe("right_result.tpl", {}, {{"RESULT_INFO", {"RESULT_NO", "RESULT_SCORE"}}});
  openUserDatabase(7);
  // 2001 results whose score k is also their order in time, inserted in a scrambled order
  // (1031 and 2001 have no common factor, so k runs through 1..2001).
  seed(
      "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2001), "
      "k(v) as (select (i * 1031) % 2001 + 1 from n) "
      "insert into ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
      "taskTime, isLocalOnly, isReady, state, fileNo) "
      "select 'r', 0, 1, 0, 1, v, printf('20240101%06d', v), 0, 1, 0, 0 from k;");

  std::string expected = ProbeHeading(ProbeEncoding::kAnsi);
  // For k = 2001 this gives RESULT_NO 1, and k = 2 gives RESULT_NO 2000.
  for (int k = 2001; k >= 2; --k) {
    expected += "RESULT_INFO{RESULT_NO=[" + std::to_string(2002 - k) + "]\nRESULT_SCORE=[" +
                std::to_string(k) + "]\n}\n";
  }
  EXPECT_EQ(render("right_result.tpl"), expected);
}

TEST_F(ResultOverviewTest, WithoutReadableResultsTheChartIsEmptyAndTheListUnset) {
  // These are the seven days ending 2024-03-02. Because 2024 is a leap year, 2月29日 is included.
  const char* labels[] = {"2月25日", "2月26日", "2月27日", "2月28日",
                          "2月29日", "3月1日",  "3月2日"};
  std::vector<std::string> variables;
  std::string expected = ProbeHeading(ProbeEncoding::kAnsi);
  for (int n = 1; n <= 7; ++n) {
    const std::string day = "DAY" + std::to_string(n);
    variables.insert(variables.end(), {day + "_NUM", day + "_SCORE", day + "_DATE"});
    expected += day + "_NUM=[0]\n" + day + "_SCORE=[0.0]\n" + day + "_DATE=[" +
                core::Utf8ToAnsi(labels[n - 1]) + "]\n";
  }
  variables.push_back("HAS_TRAIN_RECORD");
  expected += "HAS_TRAIN_RECORD=[0]\n";
  writeProbe("right_result.tpl", variables, {kResultLoop});
  setNow("20240302120000");

  {
    SCOPED_TRACE("nobody logged in");
    EXPECT_EQ(render("right_result.tpl"), expected);
  }
  // The three traces run in order on one database, and each step changes what the next one sees.
  openUserDatabase(7);
  {
    SCOPED_TRACE("no table ovt_resultlist");
    seed("drop table ovt_resultlist;");
    EXPECT_EQ(render("right_result.tpl"), expected);
  }
  {
    SCOPED_TRACE("a table whose query fails");
    // This table has no objId column, so the list query fails. Chart and list must still match the
    // empty expectation.
    seed(
        "create table ovt_resultlist (_ID integer primary key, unitId int, type int, "
        "actionType int, fraction real, taskTime text);"
        "insert into ovt_resultlist (unitId, type, actionType, fraction, taskTime) "
        "values (1, 0, 1, 90, '20240302100000');");
    EXPECT_EQ(render("right_result.tpl"), expected);
  }
}

// Cases run in order and the key persists, so the case with no key must come first. The unset key
// shows as -1. 8589934593 needs more than 32 bits and is printed in full. The query
// "SESSION_KEY=5" is ignored.
TEST_F(ResultOverviewTest, MainCentreGivesTheSessionKey) {
  writeProbe("main_center.tpl", {"SESSION_KEY"});
  const struct {
    int64_t key;  // 0: none set (before login)
    const char* shown;
  } cases[] = {{0, "-1"}, {8589934593, "8589934593"}, {-2, "-2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    if (c.key != 0) engine_.setSessionKey(c.key);
    EXPECT_EQ(render("main_center.tpl", "SESSION_KEY=5"),
              ProbeHeading(ProbeEncoding::kAnsi) + "SESSION_KEY=[" + c.shown + "]\n");
  }
}

}  // namespace
}  // namespace pages
