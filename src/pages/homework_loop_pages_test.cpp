/*
 * Renders the three homework list pages through probe templates and checks what they print. SetUp
 * writes a probe for each page: flat probes for the today and rework lists, and a hand-built one
 * for the overdue list so that its nested unit loop prints too. Each test seeds tasks, results and
 * remarks into user 7's database, renders a page, then splits the output with ProbeRows and
 * ProbeValue. Tasks added later get a higher _ID, so they are listed first.
 */
#include "pages/homework_loop_pages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pages/homework_page_fixture.h"

namespace pages {
namespace {

// Every cell a task row can set on any of the three lists, in the order the probes print them.
// Expected strings follow this order, not the order in which the page code sets the cells.
const std::vector<std::string> kTaskCells = {
    "HW_TASK_ID", "HW_ID",         "HW_F_TIME", "HW_E_TIME",       "HW_SIZE",     "HW_CONTENT",
    "HW_COMMENT", "HW_UNIT_SCORE", "HW_REWORD", "HW_ITEM_HAS_SUB", "HW_SUM_SCORE"};

// Prints a cell as the probes do: "NAME=[value]\n" when set.
std::string PrintCell(const std::string& name) {
  return "<TMPL_LOOP " + name + ">" + name + "=[<TMPL_VAR " + name + ">]</TMPL_LOOP>";
}

// The fixture adds the probe templates for the three pages on top of HomeworkPageFixture's
// database and pinned clock.
class HomeworkLoopPagesTest : public HomeworkPageFixture {
 protected:
  void SetUp() override {
    HomeworkPageFixture::SetUp();
    writeProbe("todayhomework_list.tpl", {"TASKID_0"}, {{"HOMEWORK_INFO", kTaskCells}});
    writeProbe("overduehomework_rework.tpl", {"TASKID_0"}, {{"HOMEWORK_INFO", kTaskCells}});
    // The overdue list with its nested unit loop, each unit printed as "SUB<cells>".
    std::string overdue = testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi) +
                          "<TMPL_LOOP HOMEWORK_INFO>HOMEWORK_INFO{";
    for (const std::string& cell : kTaskCells) overdue += PrintCell(cell);
    // Each unit prints as "SUB<...>". A task without units prints no SUB at all, as the last row
    // of OverdueRowsScoreEveryUnit shows.
    overdue += "<TMPL_LOOP HOME_WORK_SUB_INFO>SUB<" + PrintCell("HW_SUB_CONTENT") +
               PrintCell("HW_SUB_UNIT_SCORE") + "></TMPL_LOOP>}</TMPL_LOOP>";
    writeTemplate("overduehomework_list.tpl", overdue);
  }

  // The query defaults to empty, which suits the two list pages that never read it.
  std::vector<std::string> rows(const std::string& name, const std::string& query = "") {
    return ProbeRows(render(name, query), "HOMEWORK_INFO");
  }
};

TEST_F(HomeworkLoopPagesTest, TodayRowsShowUnitCountAndFirstContent) {
  addTask(1, kEndsTomorrow, false, "[]");
  addTask(2, kEndsTomorrow, false, "");  // no unit list: after a task with units, nothing
  // This task ends exactly at the pinned now, and it is still open because end - now >= 0 counts
  // the end second itself.
  addTask(3, kEndsNow, false,
          UnitListJson({UnitJson(11, 0, 0, "n", ""), UnitJson(12, 5, 0, "n", "second")}),
          "20240309073000");
  const std::string page = render("todayhomework_list.tpl");
  // Task 3 was added last, so newest-first ordering gives it rowNo 1, and that makes it TASKID_0.
  EXPECT_EQ(ProbeValue(page, "TASKID_0"), "3");
  const std::vector<std::string> listed = ProbeRows(page, "HOMEWORK_INFO");
  ASSERT_EQ(listed.size(), 3u);
  // Two units, the type-0 unit asking for both actions counting one; its empty content shown
  // as unnamed.
  EXPECT_EQ(listed[0],
            "HW_TASK_ID=[3]\nHW_ID=[1]\nHW_F_TIME=[2024-03-09 07:30]\n"
            "HW_E_TIME=[2024-03-10 12:00]\nHW_SIZE=[2]\nHW_CONTENT=[" +
                Ansi("[未命名]") + "]\n");
  // An empty unitList does not parse, so HW_SIZE and HW_CONTENT stay unset for this row.
  EXPECT_EQ(listed[1],
            "HW_TASK_ID=[2]\nHW_ID=[2]\nHW_F_TIME=[2024-03-01 08:30]\n"
            "HW_E_TIME=[2024-03-11 12:00]\n");
  // "[]" is an array with no units: HW_SIZE is 0 and HW_CONTENT is set but empty.
  EXPECT_EQ(ProbeValue(listed[2], "HW_SIZE"), "0");
  EXPECT_EQ(ProbeValue(listed[2], "HW_CONTENT"), "");
}

TEST_F(HomeworkLoopPagesTest, OverdueRowsScoreEveryUnit) {
  // Finished with a unit list that is no array: no units, "-".
  addTask(4, kEndsTomorrow, true, "{\"unitId\":1}");
  // Overdue: no scores, the rework flag.
  addTask(3, kEndedASecondAgo, false, UnitListJson({UnitJson(31, 5, 0, "n", "late")}));
  // This result exists but is never shown, because unit scores are printed for finished tasks
  // only.
  addResult(3, 31, 5, 0, 75);
  // Finished with a unit without a result: "0.0" and an average of 0.
  addTask(2, kEndsTomorrow, true, UnitListJson({UnitJson(21, 6, 0, "n", "alone")}));
  // Finished with two units (counting 3) scored 70 and 60 in action 1 only.
  addTask(1, kEndsTomorrow, true,
          UnitListJson({UnitJson(11, 5, 0, "n", "first"), UnitJson(12, 0, 0, "n", "")}));
  // Unit 11 has type 5, so it looks up action 0. Unit 12 has type 0 and actionType 0, so it looks
  // up actions 1 and 2, and only action 1 is found.
  addResult(1, 11, 5, 0, 70);
  addResult(1, 12, 0, 1, 60);
  addRemark(1, "Well <done>\n");

  const std::vector<std::string> listed = rows("overduehomework_list.tpl");
  ASSERT_EQ(listed.size(), 4u);
  // Counts are 1 + 2 = 3 and the sum is 70 + 60 = 130, so 130 / 3 = 43.33 prints as "43.3". The
  // missing action 2 shows as "0.0".
  EXPECT_EQ(listed[0],
            "HW_TASK_ID=[1]\nHW_ID=[1]\nHW_F_TIME=[2024-03-01 08:30]\n"
            "HW_E_TIME=[2024-03-11 12:00]\nHW_SIZE=[3]\nHW_CONTENT=[first]\n"
            "HW_COMMENT=[Well &lt;done&gt;]\nHW_REWORD=[0]\nHW_ITEM_HAS_SUB=[1]\n"
            "HW_SUM_SCORE=[43.3]\n"
            "SUB<HW_SUB_CONTENT=[first]\nHW_SUB_UNIT_SCORE=[70.0]\n>\n"
            "SUB<HW_SUB_CONTENT=[" +
                Ansi("[未命名]") + "]\nHW_SUB_UNIT_SCORE=[60.0    0.0]\n>\n");
  // Count is 1, so the average is 0 / 1, printed as "0.0" rather than "-".
  EXPECT_EQ(ProbeValue(listed[1], "HW_SUM_SCORE"), "0.0");
  EXPECT_EQ(ProbeValue(listed[1], "HW_SIZE"), "1");
  EXPECT_NE(listed[1].find("SUB<HW_SUB_CONTENT=[alone]\nHW_SUB_UNIT_SCORE=[0.0]\n>"),
            std::string::npos);
  // The page passes "" as overdueText, so an overdue task's sum score is empty. Its SUB row has
  // content but no score cell.
  EXPECT_EQ(listed[2],
            "HW_TASK_ID=[3]\nHW_ID=[3]\nHW_F_TIME=[2024-03-01 08:30]\n"
            "HW_E_TIME=[2024-03-10 11:59]\nHW_SIZE=[1]\nHW_CONTENT=[late]\n"
            "HW_COMMENT=[" +
                Ansi("无") +
                "]\nHW_REWORD=[1]\nHW_ITEM_HAS_SUB=[1]\nHW_SUM_SCORE=[]\n"
                "SUB<HW_SUB_CONTENT=[late]\n>\n");
  // A unitList that is not an array reads as no units. Count 0 gives "-" and HW_ITEM_HAS_SUB 0,
  // with no HW_CONTENT and no SUB rows.
  EXPECT_EQ(listed[3],
            "HW_TASK_ID=[4]\nHW_ID=[4]\nHW_F_TIME=[2024-03-01 08:30]\n"
            "HW_E_TIME=[2024-03-11 12:00]\nHW_SIZE=[0]\nHW_COMMENT=[" +
                Ansi("无") + "]\nHW_REWORD=[0]\nHW_ITEM_HAS_SUB=[0]\nHW_SUM_SCORE=[-]\n");
}

// Line breaks alone escape to nothing and show "无"; blanks alone are kept; a tab becomes a blank
// and & is escaped.
TEST_F(HomeworkLoopPagesTest, RemarkIsJudgedAfterEscaping) {
  const struct {
    const char* remark;
    std::string shown;
  } cases[] = {
      {"\r\n\n", Ansi("无")},
      {"   ", "   "},
      {"a\tb & c", "a b &amp; c"},
  };
  addTask(1, kEndsTomorrow, true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.remark);
    // Clears the table so that each pass starts with only this case's remark.
    seed("delete from ovt_taskremark");
    addRemark(1, c.remark);
    const std::vector<std::string> listed = rows("overduehomework_list.tpl");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(ProbeValue(listed[0], "HW_COMMENT"), c.shown);
  }
}

TEST_F(HomeworkLoopPagesTest, ReworkRowsShowTheFirstUnit) {
  addTask(2, kEndedASecondAgo, false, UnitListJson({UnitJson(21, 5, 0, "n", "late")}));
  addResult(2, 21, 5, 0, 75);
  addTask(1, kEndsTomorrow, true,
          UnitListJson({UnitJson(11, 0, 0, "n", "first"), UnitJson(12, 5, 0, "n", "second")}));
  addResult(1, 11, 0, 1, 80);
  addResult(1, 11, 0, 2, 90.5);
  addResult(1, 12, 5, 0, 60);

  // The leading digits of "12x" read as 12.
  const std::string page = render("overduehomework_rework.tpl", "taskId=12x");
  EXPECT_EQ(ProbeValue(page, "TASKID_0"), "12");
  const std::vector<std::string> listed = ProbeRows(page, "HOMEWORK_INFO");
  ASSERT_EQ(listed.size(), 2u);
  // Sum 230.5 over three expected results.
  EXPECT_EQ(listed[0],
            "HW_TASK_ID=[1]\nHW_ID=[1]\nHW_F_TIME=[2024-03-01 08:30]\n"
            "HW_E_TIME=[2024-03-11 12:00]\nHW_SIZE=[3]\nHW_CONTENT=[first]\n"
            "HW_UNIT_SCORE=[80.0    90.5]\nHW_REWORD=[0]\nHW_SUM_SCORE=[76.8]\n");
  // The overdue task gets no HW_UNIT_SCORE even though a result exists, since only finished tasks
  // show one.
  EXPECT_EQ(listed[1],
            "HW_TASK_ID=[2]\nHW_ID=[2]\nHW_F_TIME=[2024-03-01 08:30]\n"
            "HW_E_TIME=[2024-03-10 11:59]\nHW_SIZE=[1]\nHW_CONTENT=[late]\n"
            "HW_REWORD=[1]\nHW_SUM_SCORE=[]\n");

  // A value that is not a number, an empty query, and a key in the wrong case all give 0.
  for (const char* query : {"taskId=abc", "", "taskid=5"}) {
    EXPECT_EQ(ProbeValue(render("overduehomework_rework.tpl", query), "TASKID_0"), "0") << query;
  }
}

TEST_F(HomeworkLoopPagesTest, FailuresLeaveTheLoopUnset) {
  const std::string heading = testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi);
  addTask(2, kEndsTomorrow, false, UnitListJson({UnitJson(21, 5, 0, "n", "open")}));
  addTask(1, kEndsTomorrow, true, UnitListJson({UnitJson(11, 5, 0, "n", "done")}));
  // A result table whose load fails: the lists that read results show no loop; today's list,
  // which reads none, is whole.
  seed(
      "drop table ovt_resultlist;"
      "create table ovt_resultlist (_ID INTEGER PRIMARY KEY, unitId INTEGER)");
  // Only the heading is printed, because this page sets nothing outside the loop.
  EXPECT_EQ(render("overduehomework_list.tpl"), heading);
  // TASKID_0 is set after the failed read, so it still shows.
  EXPECT_EQ(render("overduehomework_rework.tpl", "taskId=9"), heading + "TASKID_0=[9]\n");
  // Only task 2 is open here; task 1 is submitted.
  EXPECT_EQ(rows("todayhomework_list.tpl").size(), 1u);

  // Nobody logged in: TASKID_0 alone.
  engine_.switchUser(-1);
  // With nobody logged in the loop stays unset, and TASKID_0 keeps its initial 0.
  EXPECT_EQ(render("todayhomework_list.tpl"), heading + "TASKID_0=[0]\n");
  EXPECT_EQ(render("overduehomework_rework.tpl", "taskId=9"), heading + "TASKID_0=[9]\n");
  EXPECT_EQ(render("overduehomework_list.tpl"), heading);
}

}  // namespace
}  // namespace pages
