// The points, special-training, notice, contest and menu messages, sent from a page: each is
// served from the loopback server on the FILE thread and answered under its full name.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "handlers/activity_list_handler.h"
#include "handlers/get_integration_value_handler.h"
#include "handlers/get_menu_handler.h"
#include "handlers/notice_list_handler.h"
#include "tests/support/handler_fixture.h"

namespace handlers {
namespace {

using testsupport::Reply;

// A contest element with every member, in JSON text.
std::string HandlerContestItem(int stageId) {
  // Builds one contest element whose stageId also ends its name, e.g. stageId 2 gives name "n2".
  return R"({"stageId":)" + std::to_string(stageId) + R"(,"id":1,"cityId":"c","name":"n)" +
         std::to_string(stageId) +
         R"(","description":"d","img":"i","startTime":1,"endTime":2,"isHome":0,"isHot":0,)"
         R"("activityType":0,"status":0,"statusDesc":"s","url":"u","organizer":"o"})";
}

// Registers the four handlers under test on the fixture's delegates, so each page message reaches
// them.
class InfoHandlerTest : public testsupport::HandlerFixture {
 protected:
  InfoHandlerTest() {
    RegisterGetIntegrationValueHandler(delegates());
    RegisterNoticeListHandler(delegates());
    RegisterActivityListHandler(delegates());
    RegisterGetMenuHandler(delegates());
  }

  // Sends name with its arguments set by fill.
  void sendWith(const std::string& name, const std::function<void(CefListValue&)>& fill) {
    // The message's argument list is filled in place before sending, which lets a test pass wrong
    // types or counts.
    CefRefPtr<CefProcessMessage> message = pageMessage(name);
    fill(*message->GetArgumentList());
    sendFromPage(message);
  }

  // Points the engine at a port that refuses connections.
  void goOffline() {
    // Both base URLs point at the refusing port, so no request reaches server_ and none is
    // recorded.
    engine_.configure(programFolder_.path(), server_.refusedBaseUrl(),
                      server_.refusedBaseUrl() + "ovt/", "1.0.0");
  }

  void configureForServer() {
    engine_.configure(programFolder_.path(), server_.baseUrl(), secondBaseUrl(), "1.0.0");
  }

  // What follows the server's base URL in each request so far.
  std::vector<std::string> targets() const {
    std::vector<std::string> found;
    for (const testsupport::RecordedRequest& r : server_.requests()) {
      found.push_back(r.url.substr(server_.baseUrl().size()));
    }
    return found;
  }
};

TEST_F(InfoHandlerTest, PointsAreSavedAndAnswered) {
  server_.route("GET", "/ovt/ovtInterface/data/getIntegrationValue.do",
                Reply::json(R"({"code":0,"data":[{"actionType":"3","relationId":"12",)"
                            R"("actionValue":7.5}]})"));
  // The "#7" suffix is kept in the answer's name; the first argument is the action type, the
  // second the '@'-joined relation ids.
  sendWith("JsExt.GetIntegrationValue#7", [](CefListValue& arguments) {
    arguments.SetInt(0, 3);
    arguments.SetString(1, u"12@15");
  });
  // The ids reach the server unchanged, and the request carries the fixture's user 1001.
  EXPECT_EQ(targets(), std::vector<std::string>{"ovt/ovtInterface/data/getIntegrationValue.do?"
                                                "userId=1001&actionType=3&relationIds=12@15"});
  // Relation 15, which the server did not return, is answered as 0, giving "12:7.5;15:0".
  EXPECT_EQ(answerTexts(),
            std::vector<std::string>{R"(JsExt.GetIntegrationValue#7 [true, "12:7.5;15:0"])"});
  // Only values the server returned are stored; relation 15 gets no row.
  EXPECT_EQ(userRows("select relationId || ':' || actionValue as x from ovt_integrationvalue"),
            "12:7.5");
}

TEST_F(InfoHandlerTest, PointsRefusedByTheServerAnswerFalse) {
  server_.route("GET", "/ovt/ovtInterface/data/getIntegrationValue.do",
                Reply::json(R"({"code":1,"data":[]})"));
  // A non-zero code answers false with an empty text.
  sendWith("JsExt.GetIntegrationValue", [](CefListValue& arguments) {
    arguments.SetInt(0, 3);
    arguments.SetString(1, u"12@15");
  });
  EXPECT_EQ(answerTexts(), std::vector<std::string>{R"(JsExt.GetIntegrationValue [false, ""])"});
}

// Wrong types (a string action type, a double notice id), a missing or an extra argument each give
// no request and no answer.
TEST_F(InfoHandlerTest, RequestsWithOtherArgumentsGetNoAnswer) {
  const std::vector<std::pair<std::string, std::function<void(CefListValue&)>>> cases{
      {"JsExt.GetIntegrationValue",
       [](CefListValue& a) {
         a.SetString(0, u"3");
         a.SetString(1, u"12");
       }},
      {"JsExt.GetIntegrationValue", [](CefListValue& a) { a.SetInt(0, 3); }},
      {"JsExt.GetIntegrationValue#1",
       [](CefListValue& a) {
         a.SetInt(0, 3);
         a.SetString(1, u"12");
         a.SetInt(2, 1);
       }},
      {"JsExt.GetSpecialTrainList", [](CefListValue& a) { a.SetString(0, u"5"); }},
      {"JsExt.GetSpecialTrainList#2", [](CefListValue&) {}},
      {"JsExt.ReadNotice", [](CefListValue& a) { a.SetDouble(0, 5); }},
  };
  for (const auto& [name, fill] : cases) sendWith(name, fill);
  EXPECT_EQ(server_.requestCount(), 0u);
  EXPECT_EQ(answerTexts(), std::vector<std::string>{});
}

TEST_F(InfoHandlerTest, SpecialTrainListIsServedUnderEveryNameWithItsPrefix) {
  server_.route("GET", "/ovt/ovtInterface/data/getSpecialTrainingList.do",
                Reply::json(R"({"code":0, "data":[{"name":"中"}]})"));
  // Any name beginning with the handler's name is served, the "X" suffix included, and each answer
  // repeats the name as sent.
  for (const char* name :
       {"JsExt.GetSpecialTrainList", "JsExt.GetSpecialTrainList#3", "JsExt.GetSpecialTrainListX"}) {
    sendWith(name, [](CefListValue& arguments) { arguments.SetInt(0, 88); });
  }
  // The answer holds the server's JSON rewritten without the space after the comma, with the
  // non-ASCII name kept.
  const std::string json = R"({"code":0,"data":[{"name":"中"}]})";
  EXPECT_EQ(answerTexts(),
            (std::vector<std::string>{"JsExt.GetSpecialTrainList [true, \"" + json + "\"]",
                                      "JsExt.GetSpecialTrainList#3 [true, \"" + json + "\"]",
                                      "JsExt.GetSpecialTrainListX [true, \"" + json + "\"]"}));
  // The integer argument 88 becomes bookId=88.
  EXPECT_EQ(server_.lastRequest().url.substr(server_.baseUrl().size()),
            "ovt/ovtInterface/data/getSpecialTrainingList.do?userId=1001&bookId=88");
}

TEST_F(InfoHandlerTest, NoticeListAnswersCountAndList) {
  // A local row with msgId 9 exists before the first fetch.
  execUser("insert into ovt_noticelist (msgId, title, isRead, isDel) values (9, 't', 0, 0)");
  const std::string list = R"([{"msgId":1,"title":"通知","content":"c","type":1,"sendTime":"s"}])";
  server_.route("GET", "/index.do?action=getNoticeList",
                Reply::json(R"({"result":true,"noticeList":)" + list + "}"));
  sendFromPage("JsExt.NoticeList#1");
  // The route is replaced between sends, so each message sees its own server answer.
  server_.route("GET", "/index.do?action=getNoticeList", Reply::json(R"({"result":true})"));
  sendFromPage("JsExt.NoticeList#2");
  server_.route("GET", "/index.do?action=getNoticeList", Reply::json(R"({"result":false})"));
  sendFromPage("JsExt.NoticeList#3");
  // With row 9 stored and one notice fetched, the first count is 2; a true result without a list
  // answers 0 and "", a false result answers false.
  EXPECT_EQ(answerTexts(),
            (std::vector<std::string>{"JsExt.NoticeList#1 [true, 2, \"" + list + "\"]",
                                      R"(JsExt.NoticeList#2 [true, 0, ""])",
                                      R"(JsExt.NoticeList#3 [false, 0, ""])"}));
  // Notice requests carry the session key instead of the user id.
  EXPECT_EQ(targets().front(), "index.do?action=getNoticeList&sessionKey=42");
}

TEST_F(InfoHandlerTest, ReadNoticeAsksTheServerAndLeavesTheLocalRow) {
  execUser("insert into ovt_noticelist (msgId, title, isRead, isDel) values (5, 't', 0, 0)");
  server_.route("GET", "/index.do?action=readNotice", Reply::json(R"({"result":true})"));
  sendWith("JsExt.ReadNotice#a", [](CefListValue& arguments) { arguments.SetInt(0, 5); });
  server_.route("GET", "/index.do?action=readNotice", Reply::json(R"({"result":false})"));
  sendWith("JsExt.ReadNotice#b", [](CefListValue& arguments) { arguments.SetInt(0, 5); });
  EXPECT_EQ(answerTexts(),
            (std::vector<std::string>{"JsExt.ReadNotice#a [true]", "JsExt.ReadNotice#b [false]"}));
  // The integer argument becomes msgId=5.
  EXPECT_EQ(targets().front(), "index.do?action=readNotice&sessionKey=42&msgId=5");
  // Whatever the server answers, the local notice stays unread.
  EXPECT_EQ(userRows("select isRead as x from ovt_noticelist"), "0");
}

TEST_F(InfoHandlerTest, ActivityListRunsItsFiveExchangesInOrder) {
  server_.route("GET", "/ovt/ovtInterface/action/getActivityHome.do?belongType=0",
                Reply::json("[" + HandlerContestItem(1) + "]"));
  server_.route("GET", "/ovt/ovtInterface/action/getActivityHome.do?belongType=1",
                Reply::json("[" + HandlerContestItem(2) + "]"));
  server_.route("GET", "/ovt/ovtInterface/action/getActivityHistory.do",
                Reply::json("[" + HandlerContestItem(3) + "]"));
  server_.route("GET", "/ovt/ovtInterface/action/getActivityListStage.do",
                Reply::json(R"([{"stageId":1,"name":"s","actionOneTitle":"","actionOneUrl":"",)"
                            R"("actionTwoTitle":"","actionTwoUrl":"","areaTips":"",)"
                            R"("noneAreaTips":""}])"));
  // The history route has no belongType in it, so both history requests receive stage 3.
  sendFromPage("JsExt.ActivityList#x");
  const std::string action = "ovt/ovtInterface/action/";
  // The five requests go in this fixed order, the last with an empty stageId.
  EXPECT_EQ(targets(),
            (std::vector<std::string>{action + "getActivityHome.do?userId=1001&belongType=0",
                                      action + "getActivityHome.do?userId=1001&belongType=1",
                                      action + "getActivityHistory.do?userId=1001&belongType=0",
                                      action + "getActivityHistory.do?userId=1001&belongType=1",
                                      action + "getActivityListStage.do?stageId="}));
  EXPECT_EQ(answerTexts(), std::vector<std::string>{"JsExt.ActivityList#x [true]"});
  EXPECT_EQ(userRows("select stageId || ':' || belongType as x from ovt_activitylist order by "
                     "stageId"),
            "1:0;2:1");
  // Both history answers name stage 3, yet one row remains, stamped with the later belongType 1.
  EXPECT_EQ(userRows("select stageId || ':' || belongType as x from ovt_activityhistorylist"),
            "3:1");
  EXPECT_EQ(userRows("select stageId as x from ovt_activitystageinfo"), "1");
}

TEST_F(InfoHandlerTest, ActivityListSkipsAFailedExchange) {
  execUser("insert into ovt_activitystageinfo (stageId, name) values (7, 'old')");
  server_.route("GET", "/ovt/ovtInterface/action/getActivityHome.do?belongType=0",
                Reply::json("[" + HandlerContestItem(1) + "]"));
  server_.route("GET", "/ovt/ovtInterface/action/getActivityHome.do?belongType=1",
                Reply::text("Server Error", 500));
  sendFromPage("JsExt.ActivityList");
  EXPECT_EQ(server_.requestCount(), 5u);
  EXPECT_EQ(answerTexts(), std::vector<std::string>{"JsExt.ActivityList [true]"});
  EXPECT_EQ(userRows("select stageId || ':' || belongType as x from ovt_activitylist"), "1:0");
  // The stage row 7 inserted beforehand is gone after the run.
  EXPECT_EQ(userRows("select count(*) as x from ovt_activitystageinfo"), "0");
}

TEST_F(InfoHandlerTest, ActivityListOfflineLeavesTheTablesAndAnswersTrue) {
  execUser(
      "insert into ovt_activitylist (stageId, activityId, cityId, name, startTime, endTime, "
      "activityType, status, isHome, isHot) values (1, 1, 'c', 'n', '0', '0', 0, 0, 0, 0);"
      "insert into ovt_activitystageinfo (stageId, name) values (7, 'old')");
  // Offline, every exchange fails, so the answer is still true and both tables keep their rows.
  goOffline();
  sendFromPage("JsExt.ActivityList");
  EXPECT_EQ(answerTexts(), std::vector<std::string>{"JsExt.ActivityList [true]"});
  EXPECT_EQ(userRows("select stageId as x from ovt_activitylist"), "1");
  EXPECT_EQ(userRows("select stageId as x from ovt_activitystageinfo"), "7");
}

// The first offline request has no earlier fetch to fall back on and answers false.
TEST_F(InfoHandlerTest, MenuOfflineIsTheOneKeptFromTheLastFetch) {
  goOffline();
  sendFromPage("JsExt.GetMenu#1");
  configureForServer();
  server_.route("GET", "/ovt/ovtInterface/teacherAction/getPCMenu.do",
                Reply::text("<menu>1,2,3</menu>"));
  sendFromPage("JsExt.GetMenu#2");
  goOffline();
  sendFromPage("JsExt.GetMenu");
  EXPECT_EQ(answerTexts(), (std::vector<std::string>{R"(JsExt.GetMenu#1 [false, ""])",
                                                     R"(JsExt.GetMenu#2 [true, "1,2,3"])",
                                                     R"(JsExt.GetMenu [true, "1,2,3"])"}));
  // Only the online fetch reaches the server.
  EXPECT_EQ(targets(),
            std::vector<std::string>{"ovt/ovtInterface/teacherAction/getPCMenu.do?userId=1001"});
}

TEST_F(InfoHandlerTest, BeforeLoginTheUserIdIsMinusOne) {
  // Switching to user -1 makes the requests carry "-1" as userId.
  engine_.switchUser(-1);
  sendFromPage("JsExt.GetMenu");
  sendFromPage("JsExt.ActivityList");
  sendWith("JsExt.GetIntegrationValue", [](CefListValue& arguments) {
    arguments.SetInt(0, 1);
    arguments.SetString(1, u"2");
  });
  sendWith("JsExt.GetSpecialTrainList", [](CefListValue& arguments) { arguments.SetInt(0, 4); });
  // Every request but the stage list carries the user.
  std::vector<std::string> users;
  for (const testsupport::RecordedRequest& request : server_.requests()) {
    users.push_back(request.queryValue("userId"));
  }
  // Eight requests in all: one menu, five activity exchanges, one points and one special-training
  // request; the sixth, the stage list, has no userId.
  EXPECT_EQ(users, (std::vector<std::string>{"-1", "-1", "-1", "-1", "-1", "", "-1", "-1"}));
}

}  // namespace
}  // namespace handlers
