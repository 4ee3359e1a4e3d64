// The contest, past contest and stage lists: bare, escaped JSON arrays saved into the user
// database.

#include "webapi/get_activity_home_request.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/web_api_fixture.h"
#include "webapi/get_activity_history_request.h"
#include "webapi/get_activity_list_stage_request.h"

namespace webapi {
namespace {

using testsupport::Reply;

// One contest element with every member, in JSON text. overrides replaces the JSON value of a
// member; an empty value drops the member.
std::string ContestItem(int stageId, const std::string& name,
                        const std::map<std::string, std::string>& overrides = {}) {
  // The member order is fixed, so the JSON text always lists the members as here; for
  // ContestItem(2, "two") the id is 102.
  const std::vector<std::pair<std::string, std::string>> members{
      {"stageId", std::to_string(stageId)},
      {"id", std::to_string(stageId + 100)},
      {"cityId", R"("310100")"},
      {"name", "\"" + name + "\""},
      {"description", R"("d")"},
      {"img", R"("i.png")"},
      {"startTime", "1500000000000"},
      {"endTime", "1600000000000"},
      {"isHome", "1"},
      {"isHot", "0"},
      {"activityType", "2"},
      {"status", "3"},
      {"statusDesc", R"("s")"},
      {"url", R"("u")"},
      {"organizer", R"("o")"}};
  std::string item;
  for (const auto& [key, value] : members) {
    const auto found = overrides.find(key);
    const std::string& written = found != overrides.end() ? found->second : value;
    // An override of "" drops the member, which is how the tests make an element lack one.
    if (written.empty()) continue;
    // The first kept member opens the object with '{'; every later one is preceded by ','.
    item += (item.empty() ? "{\"" : ",\"") + key + "\":" + written;
  }
  return item + "}";
}

class ActivityRequestTest : public testsupport::LoggedInWebApiFixture {
 protected:
  // A request of class Request sent once, the server answering body (as given) on path.
  template <typename Request>
  std::unique_ptr<Request> fetchActivity(const std::string& path, const std::string& body) {
    server_.route("GET", "/ovt/ovtInterface/action/" + path, Reply::json(body));
    auto request = std::make_unique<Request>(secondBaseUrl(), engine_);
    // get() runs before any setParams, so the address sent carries the default ids; setParams
    // afterwards only changes what the saver writes.
    EXPECT_TRUE(request->get());
    return request;
  }

  bool saveContests(const std::string& body, int belongType, bool clearFirst) {
    auto request = fetchActivity<GetActivityHomeRequest>("getActivityHome.do", body);
    // Called after the send, so it matters only for saving: the belongType given here is written
    // into every row.
    request->setParams(testsupport::kTestUserId, belongType);
    return request->saveActivityList(clearFirst);
  }
  bool saveHistory(const std::string& body, bool clearFirst) {
    auto request = fetchActivity<GetActivityHistoryRequest>("getActivityHistory.do", body);
    // No setParams here, so history rows are saved with belongType 0.
    return request->saveHistoryList(clearFirst);
  }
  bool saveStages(const std::string& body, bool clearFirst) {
    auto request = fetchActivity<GetActivityListStageRequest>("getActivityListStage.do", body);
    return request->saveStageInfo(clearFirst);
  }

  // "<stageId>:<name>:<belongType>:<isJoined>" per contest row, in row order.
  std::string contestRows(const std::string& table = "ovt_activitylist") {
    // Per the expectations, userRows joins rows with ';', and a NULL concatenation shows as NULL.
    return userRows(
        "select stageId || ':' || name || ':' || belongType || ':' || isJoined as x from " + table +
        " order by _ID");
  }

  void insertOldContestAndStage() {
    // Contest 99 is stored joined and stage 99 exists, so a test can see whether a save emptied or
    // kept them.
    execUser(
        "insert into ovt_activitylist (stageId, activityId, cityId, name, startTime, endTime, "
        "activityType, status, isHome, isHot, belongType, isJoined) values "
        "(99, 1, 'c', 'old', '0', '0', 0, 0, 0, 0, 0, 1);"
        "insert into ovt_activitystageinfo (stageId, name) values (99, 'old stage')");
  }
};

struct EscapedReplyCase {
  std::string name;
  std::string body;
  bool saved;
  std::string rows;  // "<stageId>:<name>:<description>" per row of ovt_activitylist
};
// Prints only the case name, so a failing instance is reported by name.
void PrintTo(const EscapedReplyCase& c, std::ostream* os) { *os << c.name; }

class EscapedReplyTest : public ActivityRequestTest,
                         public ::testing::WithParamInterface<EscapedReplyCase> {};

TEST_P(EscapedReplyTest, ParsesAsJsonAndStoresTextsAsUtf8) {
  const EscapedReplyCase& c = GetParam();
  // With clearFirst true, a saved reply removes contest 99 and stage 99, while a refused one must
  // leave both.
  insertOldContestAndStage();
  EXPECT_EQ(saveContests(c.body, 0, true), c.saved);
  // ifnull makes a missing description show as empty instead of turning the whole row NULL.
  EXPECT_EQ(userRows("select stageId || ':' || name || ':' || ifnull(description, '') as x from "
                     "ovt_activitylist order by _ID"),
            c.rows);
  // A refused reply empties nothing, clearFirst or not.
  EXPECT_EQ(userRows("select count(*) as x from ovt_activitystageinfo"), c.saved ? "0" : "1");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EscapedReplyTest,
    ::testing::Values(
        EscapedReplyCase{"UnicodeEscapes", "[" + ContestItem(1, R"(\u4E2D\u6587)") + "]", true,
                         "1:中文:d"},
        EscapedReplyCase{"EscapedQuoteInDescription",
                         "[" + ContestItem(1, "n", {{"description", R"("say \"hi\"\\ \n")"}}) + "]",
                         true, "1:n:say \"hi\"\\ \n"},
        EscapedReplyCase{"EmptyArray", "[]", true, ""},
        EscapedReplyCase{"RootObject", R"({"list":[)" + ContestItem(1, "n") + "]}", false,
                         "99:old:"},
        EscapedReplyCase{"NotJson", "[" + ContestItem(1, "n"), false, "99:old:"},
        EscapedReplyCase{"Empty", "", false, "99:old:"}),
    testsupport::CaseName<EscapedReplyCase>);

TEST_F(ActivityRequestTest, ContestsGoInReverseOrderAndTheFirstOfTwinsWins) {
  ASSERT_TRUE(saveContests("[" + ContestItem(1, "first") + "," + ContestItem(2, "two") + "," +
                               ContestItem(1, "last") + "]",
                           0, false));
  // Processed last to first: the third element inserts row 1 as "last", the second inserts row 2,
  // then the first updates row 1 to "first"; _ID order gives 1, then 2.
  EXPECT_EQ(contestRows(), "1:first:0:0;2:two:0:0");
  // Every column of contest 2 is as the element gave it; activityId comes from the element's "id"
  // member, 2 + 100.
  EXPECT_EQ(userRows("select activityId || ',' || cityId || ',' || img || ',' || startTime || ',' "
                     "|| endTime || ',' || isHome || ',' || isHot || ',' || activityType || ',' || "
                     "status || ',' || statusDesc || ',' || url || ',' || organizer as x from "
                     "ovt_activitylist where stageId = 2"),
            "102,310100,i.png,1500000000000,1600000000000,1,0,2,3,s,u,o");
}

TEST_F(ActivityRequestTest, SkipsElementsLackingAMemberOrOfAnotherType) {
  ASSERT_TRUE(saveContests("[" + ContestItem(1, "ok") + "," +
                               ContestItem(2, "n", {{"organizer", ""}}) + "," +
                               ContestItem(3, "n", {{"isHot", R"("1")"}}) + "," +
                               ContestItem(4, "n", {{"startTime", "1.5"}}) + "," +
                               ContestItem(5, "n", {{"stageId", "4294967296"}}) + R"(,7,"x"])",
                           0, false));
  // Only contest 1 survives. Contest 2 lacks organizer, 3 has isHot as text, 4 has a non-integer
  // startTime, 5 has a stageId of 2^32, and 7 and "x" are not objects. The page is still saved.
  EXPECT_EQ(contestRows(), "1:ok:0:0");
}

TEST_F(ActivityRequestTest, UpdatesKeepJoinedAndTakeTheLaterBelongType) {
  ASSERT_TRUE(saveContests("[" + ContestItem(1, "a") + "]", 0, true));
  execUser("update ovt_activitylist set isJoined = 1");
  // The second save uses belongType 1 and no clearing: contest 1 is updated (name b, belongType 1,
  // still joined) and contest 2 is inserted unjoined.
  ASSERT_TRUE(saveContests("[" + ContestItem(1, "b") + "," + ContestItem(2, "c") + "]", 1, false));
  EXPECT_EQ(contestRows(), "1:b:1:1;2:c:1:0");
  // The server's list wins: a fresh list re-creates every contest unjoined.
  ASSERT_TRUE(saveContests("[" + ContestItem(1, "b") + "]", 0, true));
  EXPECT_EQ(contestRows(), "1:b:0:0");
}

TEST_F(ActivityRequestTest, FailedClearingSaveKeepsThePreviousRows) {
  insertOldContestAndStage();
  // The stage table is emptied after the contests: its failure must undo theirs.
  execUser("drop table ovt_activitystageinfo");
  // Dropping the stage table makes the clearing statement fail after it has deleted the contests;
  // the save answers false and contest 99 is back, still joined.
  EXPECT_FALSE(saveContests("[" + ContestItem(1, "new") + "]", 0, true));
  EXPECT_EQ(contestRows(), "99:old:0:1");
}

TEST_F(ActivityRequestTest, ClosedUserDatabaseSavesNothing) {
  // switchUser(-1) leaves no user database open, and each of the three savers then answers false.
  engine_.switchUser(-1);
  EXPECT_FALSE(saveContests("[" + ContestItem(1, "n") + "]", 0, true));
  EXPECT_FALSE(saveHistory("[" + ContestItem(1, "n") + "]", true));
  EXPECT_FALSE(saveStages("[]", true));
}

TEST_F(ActivityRequestTest, HistoryRowsTakeTheJoinedFlagOfTheirContest) {
  insertOldContestAndStage();
  ASSERT_TRUE(saveContests("[" + ContestItem(1, "a") + "," + ContestItem(2, "b") + "]", 0, false));
  execUser("update ovt_activitylist set isJoined = 1 where stageId = 1");
  ASSERT_TRUE(saveHistory(
      "[" + ContestItem(1, "a") + "," + ContestItem(2, "b") + "," + ContestItem(3, "c") + "]",
      true));
  // History is inserted last to first, so the _IDs go 3, 2, 1. Only contest 1 was joined in
  // ovt_activitylist, and contest 3 has no contest row, so it gets 0.
  EXPECT_EQ(contestRows("ovt_activityhistorylist"), "3:c:0:0;2:b:0:0;1:a:0:1");

  // An update keeps the history row's flag; clearFirst empties only the history.
  execUser("update ovt_activitylist set isJoined = 0");
  ASSERT_TRUE(saveHistory("[" + ContestItem(1, "a2") + "]", false));
  // Contest 1 is now unjoined, yet its history row keeps 1, because an update never rewrites
  // isJoined.
  EXPECT_EQ(contestRows("ovt_activityhistorylist"), "3:c:0:0;2:b:0:0;1:a2:0:1");
  ASSERT_TRUE(saveHistory("[" + ContestItem(2, "b") + "]", true));
  EXPECT_EQ(contestRows("ovt_activityhistorylist"), "2:b:0:0");
  // clearFirst on the history left stage 99 in place.
  EXPECT_EQ(userRows("select count(*) as x from ovt_activitystageinfo"), "1");
}

TEST_F(ActivityRequestTest, HistoryAfterAFreshContestListIsNotJoined) {
  ASSERT_TRUE(saveContests("[" + ContestItem(1, "a") + "]", 0, true));
  execUser("update ovt_activitylist set isJoined = 1");
  ASSERT_TRUE(saveContests("[" + ContestItem(1, "a") + "]", 0, true));
  ASSERT_TRUE(saveHistory("[" + ContestItem(1, "a") + "]", true));
  // The second fresh contest list re-created contest 1 unjoined, so the history row copies 0.
  EXPECT_EQ(contestRows("ovt_activityhistorylist"), "1:a:0:0");
}

// One stage element with every required member; extra members are added.
std::string StageItem(int stageId, const std::string& name, const std::string& extra = "") {
  return R"({"stageId":)" + std::to_string(stageId) + R"(,"name":")" + name +
         R"(","actionOneTitle":"t1","actionOneUrl":"u1","actionTwoTitle":"t2",)"
         R"("actionTwoUrl":"u2","areaTips":"a","noneAreaTips":"n")" +
         extra + "}";
}

TEST_F(ActivityRequestTest, StagesStoreTheirGroupListAsJsonText) {
  insertOldContestAndStage();
  // Stage 1 has an array group list, stage 2 a text one and stage 3 none, while stage 4 lacks the
  // required members.
  ASSERT_TRUE(saveStages("[" + StageItem(1, "one", R"(,"resGroupList":[{"n":"\u4E2D"},2])") + "," +
                             StageItem(2, R"(\u6587)", R"(,"resGroupList":"x")") + "," +
                             StageItem(3, "three") + R"(,{"stageId":4,"name":"short"}])",
                         false));
  // The array is stored as JSON text with its escape resolved, and a non-array or missing list
  // stores empty. Stage 4 is skipped. Old stage 99 has no group list, so its row concatenates to
  // NULL and sorts last.
  EXPECT_EQ(userRows("select stageId || ':' || name || ':' || resGroupList as x from "
                     "ovt_activitystageinfo order by stageId"),
            "1:one:[{\"n\":\"中\"},2];2:文:;3:three:;NULL");
  EXPECT_EQ(userRows("select actionOneTitle || actionOneUrl || actionTwoTitle || actionTwoUrl || "
                     "areaTips || noneAreaTips as x from ovt_activitystageinfo where stageId = 3"),
            "t1u1t2u2an");
  ASSERT_TRUE(saveStages("[" + StageItem(1, "again") + "]", true));
  EXPECT_EQ(userRows("select stageId || ':' || name as x from ovt_activitystageinfo"), "1:again");
  // clearFirst on the stages emptied only the stage table: old contest 99 is still there.
  EXPECT_EQ(userRows("select count(*) as x from ovt_activitylist"), "1");
}

}  // namespace
}  // namespace webapi
