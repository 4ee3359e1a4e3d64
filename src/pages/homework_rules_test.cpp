/*
 * Checks which homework tasks each homework list page shows, and how ReadUnitList reads a unit
 * array. The listed helper renders a page through the fixture and gathers the task ids from
 * whichever form its probe printed: the to-do and history probes print GRID_DATAS as a JSON array,
 * and the today, overdue and rework probes print HOMEWORK_INFO rows. Tasks are seeded with
 * addTask, and setNow then moves the clock so that one task passes its end.
 */
#include "pages/homework_rules.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <optional>
#include <string>
#include <vector>

#include "pages/homework_page_fixture.h"

namespace pages {
namespace {

class HomeworkRulesTest : public HomeworkPageFixture {
 protected:
  // The task ids a list page shows, in order.
  std::vector<int> listed(const std::string& name) {
    const std::string page = render(name);
    std::vector<int> ids;
    // Only pages whose probe printed GRID_DATAS take this step; elements with a nonzero indent are
    // not counted as listed tasks.
    if (const std::optional<std::string> grid = ProbeValue(page, "GRID_DATAS")) {
      rapidjson::Document elements;
      elements.Parse(grid->c_str());
      for (const rapidjson::Value& element : elements.GetArray()) {
        if (element["indent"].GetInt() == 0) ids.push_back(element["taskId"].GetInt());
      }
    }
    for (const std::string& row : ProbeRows(page, "HOMEWORK_INFO")) {
      // A row without HW_TASK_ID records -1, so the list comparison fails instead of stoi
      // throwing. HW_ID must number the rows from 1 in list order, e.g. the third row must print
      // HW_ID=[3].
      ids.push_back(std::stoi(ProbeValue(row, "HW_TASK_ID").value_or("-1")));
      EXPECT_EQ(ProbeValue(row, "HW_ID"), std::to_string(ids.size()));
    }
    return ids;
  }
};

TEST_F(HomeworkRulesTest, TaskClassesDecideTheListsOfEveryPage) {
  writeProbe("todohomework_list.tpl", {"GRID_DATAS"});
  writeProbe("historyhomework_list.tpl", {"GRID_DATAS"});
  for (const char* name :
       {"todayhomework_list.tpl", "overduehomework_list.tpl", "overduehomework_rework.tpl"}) {
    writeProbe(name, {}, {{"HOMEWORK_INFO", {"HW_TASK_ID", "HW_ID"}}});
  }
  addTask(101, kEndsNow, false);                               // open: its end is this second
  addTask(102, kEndedASecondAgo, false);                       // overdue
  addTask(103, kEndsTomorrow, true);                           // finished before its end
  addTask(104, "202403101200", false);                         // 12 characters: nowhere
  addTask(105, "202403101200", true);                          // nowhere, although submitted
  addTask(106, kEndsTomorrow, false, "[]", "20250101000000");  // starts later: open all the same
  addTask(107, "20230310120000", true);                        // finished after its end
  // A submitted task counts as past even before its end (103), so the open lists hold only
  // unsubmitted tasks whose end has not passed. Both expected lists run from the highest task id
  // down.
  const std::vector<int> open = {106, 101};
  const std::vector<int> past = {107, 103, 102};
  EXPECT_EQ(listed("todohomework_list.tpl"), open);
  EXPECT_EQ(listed("todayhomework_list.tpl"), open);
  EXPECT_EQ(listed("historyhomework_list.tpl"), past);
  EXPECT_EQ(listed("overduehomework_list.tpl"), past);
  EXPECT_EQ(listed("overduehomework_rework.tpl"), past);

  // One second later the task ending now is overdue.
  setNow("20240310120001");
  // At 12:00:01, task 101, whose end was the previous second, leaves both open lists and joins the
  // three past lists last, keeping their highest-id-first order.
  EXPECT_EQ(listed("todohomework_list.tpl"), std::vector<int>({106}));
  EXPECT_EQ(listed("todayhomework_list.tpl"), std::vector<int>({106}));
  const std::vector<int> later = {107, 103, 102, 101};
  EXPECT_EQ(listed("historyhomework_list.tpl"), later);
  EXPECT_EQ(listed("overduehomework_list.tpl"), later);
  EXPECT_EQ(listed("overduehomework_rework.tpl"), later);
}

// Reads a well-typed element, a mistyped one and a bare number. A member is read only when its
// JSON type matches, so the string "7" gives unitId 0 rather than 7, and 1.5 gives unitType 0.
TEST(HomeworkUnitList, ReadsEveryElementOfAnArray) {
  const std::optional<HomeworkUnits> units = ReadUnitList(
      R"([{"unitId":7,"unitType":1,"actionType":2,"unitName":"名","content":"c","lessonNo":"",)"
      R"("picurl":"p.png","zipFile":"z.zip"},)"
      R"({"unitId":"7","unitType":1.5,"actionType":null,"unitName":3,"lessonNo":4},5])");
  ASSERT_TRUE(units);
  ASSERT_EQ(units->size(), 3u);
  const HomeworkUnit& whole = (*units)[0];
  EXPECT_EQ(whole.unitId, 7);
  EXPECT_EQ(whole.unitType, 1);
  EXPECT_EQ(whole.actionType, 2);
  EXPECT_EQ(whole.unitName, "名");  // as stored
  EXPECT_EQ(whole.content, "c");
  // An empty lessonNo still counts as present: hasLessonNo tells a string member, even an empty
  // one, from one that is absent or of another type.
  EXPECT_TRUE(whole.hasLessonNo);
  EXPECT_EQ(whole.lessonNo, "");
  EXPECT_EQ(whole.picurl, "p.png");
  EXPECT_EQ(whole.zipFile, "z.zip");
  // Mistyped members and an element that is no object read as 0 and "".
  for (size_t i = 1; i < 3; ++i) {
    const HomeworkUnit& unit = (*units)[i];
    EXPECT_EQ(unit.unitId, 0);
    EXPECT_EQ(unit.unitType, 0);
    EXPECT_EQ(unit.actionType, 0);
    EXPECT_EQ(unit.unitName, "");
    EXPECT_FALSE(unit.hasLessonNo);
  }
  // An empty array is a valid, empty list, while empty text, an object, cut-off JSON, null and a
  // number give no list at all.
  ASSERT_TRUE(ReadUnitList("[]"));
  EXPECT_TRUE(ReadUnitList("[]")->empty());
  for (const char* notAList : {"", "{\"unitId\":1}", "[{", "null", "1"}) {
    EXPECT_FALSE(ReadUnitList(notAList)) << notAList;
  }
}

}  // namespace
}  // namespace pages
