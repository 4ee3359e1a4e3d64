#include "pages/homework_grid_pages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pages/homework_page_fixture.h"

namespace pages {
namespace {

class HomeworkGridPagesTest : public HomeworkPageFixture {
 protected:
  void SetUp() override {
    HomeworkPageFixture::SetUp();
    writeProbe("todohomework_list.tpl", {"TASKID_0", "GRID_DATAS"});
    writeProbe("historyhomework_list.tpl", {"TASKID_0", "GRID_DATAS"});
  }
  // GRID_DATAS of the page, as UTF-8 for comparing with texts spelled here.
  std::string grid(const std::string& name) {
    const std::string page = render(name);
    return core::AnsiToUtf8(ProbeValue(page, "GRID_DATAS").value_or("(unset)"));
  }
};

TEST_F(HomeworkGridPagesTest, TodoGridFlattensTasksAndUnits) {
  addTask(8, kEndsTomorrow, false, UnitListJson({UnitJson(31, 4, 0, "u", "c")}));
  addTask(9, kEndsNow, false,
          UnitListJson({UnitJson(21, 0, 0, "Unit 1", "Read it"), UnitJson(22, 5, 0, "", ""),
                        UnitJson(23, 5, 0, "嘰嘰", "content \\\"quoted\\\"")}),
          "20240309073000");
  const std::string page = render("todohomework_list.tpl");
  // The newest open task comes first and gives TASKID_0.
  EXPECT_EQ(ProbeValue(page, "TASKID_0"), "9");
  EXPECT_EQ(
      core::AnsiToUtf8(ProbeValue(page, "GRID_DATAS").value_or("")),
      "["
      R"({"id":"1","taskId":9,"indent":0,"parent":null,"rowNo":"1","ftime":"2024-03-09 07:30",)"
      R"("etime":"2024-03-10 12:00","content":"","unitName":"","detail":"详情"},)"
      R"({"id":"2","taskId":9,"indent":1,"parent":0,"rowNo":"","ftime":"","etime":"",)"
      R"("content":"Read it","unitName":"Unit 1","detail":""},)"
      R"({"id":"3","taskId":9,"indent":1,"parent":0,"rowNo":"","ftime":"","etime":"",)"
      R"("content":"[未命名]","unitName":"[未命名]","detail":""},)"
      R"({"id":"4","taskId":9,"indent":1,"parent":0,"rowNo":"","ftime":"","etime":"",)"
      R"("content":"content \"quoted\"","unitName":"嘰嘰","detail":""},)"
      R"({"id":"5","taskId":8,"indent":0,"parent":null,"rowNo":"2","ftime":"2024-03-01 08:30",)"
      R"("etime":"2024-03-11 12:00","content":"","unitName":"","detail":"详情"},)"
      R"({"id":"6","taskId":8,"indent":1,"parent":4,"rowNo":"","ftime":"","etime":"",)"
      R"("content":"c","unitName":"u","detail":""}])");
}

TEST_F(HomeworkGridPagesTest, HistoryGridScoresUnitsAndTasks) {
  // Overdue, with a unit: no task score but the overdue text; no unit scores are hidden.
  addTask(3, kEndedASecondAgo, false, UnitListJson({UnitJson(41, 5, 0, "o", "oc")}));
  addResult(3, 41, 5, 0, 88);
  // Finished without units.
  addTask(2, kEndsTomorrow, true, "");
  addRemark(2, "line one\r\nline two <b> & 'q'");
  // Finished: a type-5 unit scored 70; a type-0 unit asking for both actions, scored 60 in
  // action 1 only; count 3, sum 130.
  addTask(1, kEndsTomorrow, true,
          UnitListJson({UnitJson(11, 5, 0, "u5", "c5"), UnitJson(12, 0, 0, "u0", "c0")}));
  addResult(1, 11, 5, 0, 70);
  addResult(1, 12, 0, 1, 60);
  EXPECT_EQ(
      grid("historyhomework_list.tpl"),
      "["
      R"({"id":"1","taskId":1,"indent":0,"parent":null,"rowNo":"1","ftime":"2024-03-01 08:30",)"
      R"("etime":"2024-03-11 12:00","content":"","unitName":"","unitScore":"","taskRemark":"",)"
      R"("taskScore":"43.3"},)"
      R"({"id":"2","taskId":1,"indent":1,"parent":0,"rowNo":"","ftime":"","etime":"",)"
      R"("content":"c5","unitName":"u5","unitScore":"70.0","taskScore":"","taskRemark":""},)"
      R"({"id":"3","taskId":1,"indent":1,"parent":0,"rowNo":"","ftime":"","etime":"",)"
      R"("content":"c0","unitName":"u0","unitScore":"60.0    0.0","taskScore":"",)"
      R"("taskRemark":""},)"
      R"({"id":"4","taskId":2,"indent":0,"parent":null,"rowNo":"2","ftime":"2024-03-01 08:30",)"
      R"("etime":"2024-03-11 12:00","content":"","unitName":"","unitScore":"",)"
      R"("taskRemark":"line oneline two &lt;b&gt; &amp; &apos;q&apos;","taskScore":"-"},)"
      R"({"id":"5","taskId":3,"indent":0,"parent":null,"rowNo":"3","ftime":"2024-03-01 08:30",)"
      R"("etime":"2024-03-10 11:59","content":"","unitName":"","unitScore":"","taskRemark":"",)"
      R"("taskScore":"补做"},)"
      R"({"id":"6","taskId":3,"indent":1,"parent":4,"rowNo":"","ftime":"","etime":"",)"
      R"("content":"oc","unitName":"o","unitScore":"88.0","taskScore":"","taskRemark":""}])");
}

// The unit score of the only unit of a finished task 1 (its task score in brackets).
struct UnitScoreCase {
  std::string name;
  std::string unit;
  std::string expected;  // "unitScore taskScore"
};

TEST_F(HomeworkGridPagesTest, HistoryUnitScores) {
  const UnitScoreCase cases[] = {
      {"both actions of type 0", UnitJson(12, 0, 0, "n", "c"), "80.0    90.5|85.2"},
      {"first action of type 1", UnitJson(13, 1, 1, "n", "c"), "66.0|66.0"},
      {"second action of type 1", UnitJson(13, 1, 2, "n", "c"), "77.0|77.0"},
      // Nothing is looked up, yet two results are expected.
      {"type 1 with action 3", UnitJson(13, 1, 3, "n", "c"), "|0.0"},
      // The first row of a key counts: 50, not 99.
      {"type 5, two results", UnitJson(14, 5, 0, "n", "c"), "50.0|50.0"},
      // The result of action 7 counts as action 0: it scores a type-5 unit...
      {"type 5, result of action 7", UnitJson(15, 5, 2, "n", "c"), "40.0|40.0"},
      // ...never a type-0 one.
      {"type 0, result of action 7", UnitJson(16, 0, 0, "n", "c"), "0.0    0.0|0.0"},
      {"no result", UnitJson(17, 6, 0, "n", "c"), "0.0|0.0"},
      // Members missing or of another type read as 0 and "": a type-0 unit asking for both.
      {"members missing", R"({"unitId":"12","unitType":0.0})", "0.0    0.0|0.0"},
  };
  addResult(1, 12, 0, 1, 80);
  addResult(1, 12, 0, 2, 90.5);
  addResult(1, 13, 1, 1, 66);
  addResult(1, 13, 1, 2, 77);
  addResult(1, 14, 5, 0, 50);
  addResult(1, 14, 5, 0, 99);
  addResult(1, 15, 5, 7, 40);
  addResult(1, 16, 0, 7, 30);
  addResult(2, 17, 6, 0, 100);  // another task's
  for (const UnitScoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    seed("delete from ovt_tasklist");
    addTask(1, kEndsTomorrow, true, UnitListJson({c.unit}));
    const std::string json = grid("historyhomework_list.tpl");
    const auto member = [&](const std::string& name, size_t from) {
      const size_t at = json.find("\"" + name + "\":\"", from) + name.size() + 4;
      return json.substr(at, json.find('"', at) - at);
    };
    const size_t unit = json.find("\"indent\":1");
    ASSERT_NE(unit, std::string::npos);
    EXPECT_EQ(member("unitScore", unit) + "|" + member("taskScore", 0), c.expected);
  }
}

TEST_F(HomeworkGridPagesTest, EmptyGrids) {
  // Nobody logged in.
  engine_.switchUser(-1);
  EXPECT_EQ(render("todohomework_list.tpl"),
            testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi) +
                "TASKID_0=[0]\nGRID_DATAS=[[]]\n");
  EXPECT_EQ(grid("historyhomework_list.tpl"), "[]");
  // Rows, none listed: an overdue task on the to-do list, an open one on the history list.
  openUserDatabase(7);
  addTask(5, kEndsTomorrow, false);
  seed("insert into ovt_tasklist (taskId, ftime, etime, isSubmit) values (6, '', '', 1)");
  EXPECT_EQ(grid("historyhomework_list.tpl"), "[]");
  seed("delete from ovt_tasklist");
  addTask(7, kEndedASecondAgo, false);
  EXPECT_EQ(render("todohomework_list.tpl"),
            testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi) +
                "TASKID_0=[0]\nGRID_DATAS=[[]]\n");
  // No task table.
  seed("drop table ovt_tasklist");
  EXPECT_EQ(grid("todohomework_list.tpl"), "[]");
  EXPECT_EQ(grid("historyhomework_list.tpl"), "[]");
}

TEST_F(HomeworkGridPagesTest, ResultTableFailures) {
  addTask(2, kEndsTomorrow, true, UnitListJson({UnitJson(12, 0, 0, "n", "c")}));
  addTask(1, kEndsTomorrow, true, UnitListJson({UnitJson(11, 5, 0, "n", "c")}));
  // Without the table every score is "0.0".
  seed("drop table ovt_resultlist");
  std::string json = grid("historyhomework_list.tpl");
  EXPECT_NE(json.find(R"("unitScore":"0.0","taskScore":"")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("unitScore":"0.0    0.0","taskScore":"")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("taskRemark":"","taskScore":"0.0"})"), std::string::npos) << json;
  // A table whose load fails stops the list at the first task: its element stays, without its
  // units and its score.
  seed("create table ovt_resultlist (_ID INTEGER PRIMARY KEY, unitId INTEGER)");
  EXPECT_EQ(
      grid("historyhomework_list.tpl"),
      "["
      R"({"id":"1","taskId":1,"indent":0,"parent":null,"rowNo":"1","ftime":"2024-03-01 08:30",)"
      R"("etime":"2024-03-11 12:00","content":"","unitName":"","unitScore":"",)"
      R"("taskRemark":""}])");
}

}  // namespace
}  // namespace pages
