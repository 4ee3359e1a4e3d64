// The address and time-outs every clock, version, keyword, menu, unit-change, paged list,
// contest, points and notice request uses.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "tests/support/case_name.h"
#include "tests/support/web_api_fixture.h"
#include "webapi/book_list_new_request.h"
#include "webapi/book_list_teacher_request.h"
#include "webapi/film_track_list_new_request.h"
#include "webapi/get_activity_history_request.h"
#include "webapi/get_activity_home_request.h"
#include "webapi/get_activity_list_stage_request.h"
#include "webapi/get_exam_question_exist_book_request.h"
#include "webapi/get_integration_value_request.h"
#include "webapi/get_key_word_request.h"
#include "webapi/get_notice_list_request.h"
#include "webapi/get_paper_result_list_request.h"
#include "webapi/get_pc_menu_request.h"
#include "webapi/get_special_training_list_request.h"
#include "webapi/get_version_request.h"
#include "webapi/modify_unit_list_request.h"
#include "webapi/paper_list_request.h"
#include "webapi/part_list_request.h"
#include "webapi/read_notice_request.h"
#include "webapi/task_list_request.h"
#include "webapi/task_remark_request.h"
#include "webapi/teacher_get_version_request.h"
#include "webapi/test_list_request.h"

namespace webapi {
namespace {

using ::testing::MatchesRegex;

// A paged request of class Request for page pageNum with the stored stamp.
template <typename Request>
std::function<std::unique_ptr<RequestBase>(const std::string&, core::RunningEngine&)> PagedEndpoint(
    std::string stamp, std::string pageNum) {
  // The lambda keeps its own copies of stamp and pageNum, so each case's factory stays valid after
  // PagedEndpoint returns; the unique_ptr<Request> it yields converts to unique_ptr<RequestBase>
  // through the std::function's return type.
  return [stamp, pageNum](const std::string& base, core::RunningEngine& engine) {
    auto request = std::make_unique<Request>(base, engine);
    // The three values appear in the address as sessionKey, timestamp and pageNum, in that order,
    // with the session key fixed at 42 for every paged case; GetExamQuestionExistBook's target has
    // no query at all.
    request->setPaging("42", stamp, pageNum);
    return request;
  };
}

// One row of the table: how to build a request, on which server, and the exact address, log line
// and header it must produce.
struct EndpointCase {
  std::string name;
  bool secondServer;  // built on the second server base URL, else the API server's
  // The request; RequestBase so that both base classes fit.
  std::function<std::unique_ptr<RequestBase>(const std::string&, core::RunningEngine&)> make;
  std::string target;     // what follows the base URL
  std::string timeouts;   // as the log line shows them
  bool external = false;  // sent without the request headers
};

// The fixture supplies the local server (server_), the engine (engine_) and the second server base
// URL; the parameter interface hands each EndpointCase to the test body.
class EndpointUrlTest : public testsupport::WebApiFixture,
                        public ::testing::WithParamInterface<EndpointCase> {};

// Sends each request once and checks three things: the single log line with its time-outs, the
// full address the server received, and the ovt_os header.
TEST_P(EndpointUrlTest, SendsItsExactAddressWithItsTimeouts) {
  const EndpointCase& c = GetParam();
  // secondServer picks the base the request is built on and, because the expected address is base
  // + target, the base the comparison uses too.
  const std::string base = c.secondServer ? secondBaseUrl() : server_.baseUrl();
  // Any setters the case calls run inside make, before anything is sent, so the address checked
  // below is built from them.
  std::unique_ptr<RequestBase> request = c.make(base, engine_);
  ::testing::internal::CaptureStderr();
  // No route: the 404 still completes the transfer.
  EXPECT_TRUE(request->get());
  // MatchesRegex must match the whole captured text, so stderr must hold exactly this one line:
  // curl code 0, the case's two time-outs in order, then a decimal elapsed time and CRLF.
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              MatchesRegex(" curl code :0 " + c.timeouts + " teimeelpase:[0-9]+\r\n"));
  // Compares the whole address, query included, so the encoded cases below fix exactly which
  // characters of a value get percent-escaped.
  EXPECT_EQ(server_.lastRequest().url, base + c.target);
  // Requests built as external must arrive with no ovt_os header, read as empty; all others must
  // send it as pc.
  EXPECT_EQ(server_.lastRequest().header("ovt_os"), c.external ? "" : "pc");
}

// CaseName names each instance after its EndpointCase. The time-out pairs fall into groups: 2/4
// for the version, unit-change, points and special-training requests, 6/20 for most lists, 6/50
// for booklist_new and 6/160 for booklist_teacher.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndpointUrlTest,
    ::testing::
        Values(
            EndpointCase{"GetVersion", false,
                         [](const std::string& base, core::RunningEngine& engine) {
                           // No setter: the class itself fixes the whole query, action and client.
                           return std::make_unique<GetVersionRequest>(base, engine);
                         },
                         "index.do?action=getVersion&client=teacher",
                         "opt_connect_timeout:2 opt_timeout:4"},
            EndpointCase{"TeacherGetVersion", true,
                         [](const std::string& base, core::RunningEngine& engine) {
                           auto request = std::make_unique<TeacherGetVersionRequest>(base, engine);
                           // The values go into cityId and then username; holding only plain
                           // characters, they appear unchanged.
                           request->setParams("310100", "t01");
                           return request;
                         },
                         "ovtInterface/teacherAction/getVersion.do?cityId=310100&username=t01",
                         "opt_connect_timeout:2 opt_timeout:4"},
            EndpointCase{
                "TeacherGetVersionEncoded", true,
                [](const std::string& base, core::RunningEngine& engine) {
                  auto request = std::make_unique<TeacherGetVersionRequest>(base, engine);
                  // Reserved characters must not leak into the query: '#' becomes %23, '&' becomes
                  // %26 and '=' becomes %3D, so username stays one parameter instead of adding a
                  // debug one.
                  request->setParams("31#0", "t&debug=true");
                  return request;
                },
                "ovtInterface/teacherAction/getVersion.do?cityId=31%230&username=t%26debug%3Dtrue",
                "opt_connect_timeout:2 opt_timeout:4"},
            EndpointCase{"GetKeyWord", false,
                         [](const std::string& base, core::RunningEngine& engine) {
                           auto request = std::make_unique<GetKeyWordRequest>(base, engine);
                           // The integer id is written in decimal, with no padding or quoting.
                           request->setUserId(1234);
                           return request;
                         },
                         "index.do?action=getKeyWord&userId=1234",
                         "opt_connect_timeout:6 opt_timeout:20"},
            EndpointCase{"GetPCMenu", true,
                         [](const std::string& base, core::RunningEngine& engine) {
                           auto request = std::make_unique<GetPCMenuRequest>(base, engine);
                           // A negative id keeps its minus sign in the address, unescaped.
                           request->setUserId(-3);
                           return request;
                         },
                         "ovtInterface/teacherAction/getPCMenu.do?userId=-3",
                         "opt_connect_timeout:6 opt_timeout:20"},
            EndpointCase{"ModifyUnitList", false,
                         [](const std::string& base, core::RunningEngine& engine) {
                           auto request = std::make_unique<ModifyUnitListRequest>(base, engine);
                           // The stamp is passed through as given; here it holds only digits, so
                           // it appears unchanged.
                           request->setTimestamp("20240101000000");
                           return request;
                         },
                         "index.do?action=modifyUnitList&timestamp=20240101000000",
                         "opt_connect_timeout:2 opt_timeout:4"},
            EndpointCase{"ModifyUnitListEncoded", false,
                         [](const std::string& base, core::RunningEngine& engine) {
                           auto request = std::make_unique<ModifyUnitListRequest>(base, engine);
                           // A space becomes %20 and '+' becomes %2B, so the server cannot read
                           // the plus as a space; '&' becomes %26.
                           request->setTimestamp("2024 01+01&x");
                           return request;
                         },
                         "index.do?action=modifyUnitList&timestamp=2024%2001%2B01%26x",
                         "opt_connect_timeout:2 opt_timeout:4"},
            EndpointCase{
                "ModifyUnitListEmptyStamp", false,
                [](const std::string& base, core::RunningEngine& engine) {
                  // No setTimestamp: the parameter is still sent, with an empty value.
                  return std::make_unique<ModifyUnitListRequest>(base, engine);
                },
                "index.do?action=modifyUnitList&timestamp=", "opt_connect_timeout:2 opt_timeout:4"},
            EndpointCase{"TaskList", false, PagedEndpoint<TaskListRequest>("", "0"),
                         "index.do?action=tasklist&sessionKey=42&timestamp=&pageNum=0",
                         "opt_connect_timeout:6 opt_timeout:20"},
            EndpointCase{"TaskRemark", false, PagedEndpoint<TaskRemarkRequest>("20240101", "1"),
                         "index.do?action=taskremark&sessionKey=42&timestamp=20240101&pageNum=1",
                         "opt_connect_timeout:6 opt_timeout:20"},
            EndpointCase{
                "PaperList", false, PagedEndpoint<PaperListRequest>("a b&c=d#e", "2"),
                "index.do?action=paperlist&sessionKey=42&timestamp=a%20b%26c%3Dd%23e&pageNum=2",
                "opt_connect_timeout:6 opt_timeout:20"},
            EndpointCase{"FilmTrackListNew", false,
                         PagedEndpoint<FilmTrackListNewRequest>("t", "0"),
                         "index.do?action=filmtracklist_new&sessionKey=42&timestamp=t&pageNum=0",
                         "opt_connect_timeout:6 opt_timeout:20"},
            EndpointCase{"PartList", false, PagedEndpoint<PartListRequest>("t", "0"),
                         "index.do?action=partlist&sessionKey=42&timestamp=t&pageNum=0",
                         "opt_connect_timeout:6 opt_timeout:20"},
            EndpointCase{"GetPaperResultList", false,
                         PagedEndpoint<GetPaperResultListRequest>("t", "0"),
                         "index.do?action=getPaperResultList&sessionKey=42&timestamp=t&pageNum=0",
                         "opt_connect_timeout:6 opt_timeout:20"},
            EndpointCase{"TestList", false, PagedEndpoint<TestListRequest>("t", "0"),
                         "index.do?action=testlist&sessionKey=42&timestamp=t&pageNum=0",
                         "opt_connect_timeout:6 opt_timeout:20"},
            EndpointCase{"BookListNew", false, PagedEndpoint<BookListNewRequest>("", "0"),
                         "index.do?action=booklist_new&sessionKey=42&timestamp=&pageNum=0",
                         "opt_connect_timeout:6 opt_timeout:50"},
            EndpointCase{"BookListTeacher", false, PagedEndpoint<BookListTeacherRequest>("t", "1"),
                         "index.do?action=booklist_teacher&sessionKey=42&timestamp=t&pageNum=1",
                         "opt_connect_timeout:6 opt_timeout:160"},
            EndpointCase{"GetExamQuestionExistBook", true,
                         PagedEndpoint<GetExamQuestionExistBookRequest>("t", "3"),
                         "ovtInterface/action/getExamQuestionExistBook.do",
                         "opt_connect_timeout:6 opt_timeout:20"},
            EndpointCase{"GetActivityHome", true,
                         [](const std::string& base, core::RunningEngine& engine) {
                           auto request = std::make_unique<GetActivityHomeRequest>(base, engine);
                           // userId -1 and belongType 1 go into the query in that order; the
                           // trailing true marks the case external, so no ovt_os header is
                           // expected.
                           request->setParams(-1, 1);
                           return request;
                         },
                         "ovtInterface/action/getActivityHome.do?userId=-1&belongType=1",
                         "opt_connect_timeout:6 opt_timeout:20", true},
            EndpointCase{"GetActivityHistory", true,
                         [](const std::string& base, core::RunningEngine& engine) {
                           auto request = std::make_unique<GetActivityHistoryRequest>(base, engine);
                           // A belongType of 0 is still written out rather than left off.
                           request->setParams(1001, 0);
                           return request;
                         },
                         "ovtInterface/action/getActivityHistory.do?userId=1001&belongType=0",
                         "opt_connect_timeout:6 opt_timeout:20", true},
            EndpointCase{"GetActivityListStageAll", true,
                         [](const std::string& base, core::RunningEngine& engine) {
                           // Without setStageId, the stageId parameter is sent empty.
                           return std::make_unique<GetActivityListStageRequest>(base, engine);
                         },
                         "ovtInterface/action/getActivityListStage.do?stageId=",
                         "opt_connect_timeout:6 opt_timeout:20", true},
            EndpointCase{"GetActivityListStageEncoded", true,
                         [](const std::string& base, core::RunningEngine& engine) {
                           auto request =
                               std::make_unique<GetActivityListStageRequest>(base, engine);
                           // The '&' and '=' in the id are escaped, which keeps userId=1 inside
                           // the stageId value.
                           request->setStageId("7&userId=1");
                           return request;
                         },
                         "ovtInterface/action/getActivityListStage.do?stageId=7%26userId%3D1",
                         "opt_connect_timeout:6 opt_timeout:20", true},
            EndpointCase{"GetIntegrationValue", true,
                         [](const std::string& base, core::RunningEngine& engine) {
                           auto request =
                               std::make_unique<GetIntegrationValueRequest>(base, engine);
                           // The third value keeps '@' as is while '&' and '=' are escaped, as the
                           // target shows; the first two are integers written in decimal.
                           request->setParams(-1, 3, "12@15&x=1");
                           return request;
                         },
                         "ovtInterface/data/"
                         "getIntegrationValue.do?userId=-1&actionType=3&relationIds=12@15%26x%3D1",
                         "opt_connect_timeout:2 opt_timeout:4"},
            EndpointCase{"GetSpecialTrainingList", true,
                         [](const std::string& base, core::RunningEngine& engine) {
                           auto request =
                               std::make_unique<GetSpecialTrainingListRequest>(base, engine);
                           // userId then bookId, both plain decimals; this request uses the short
                           // 2/4 time-outs although it is built on the second server.
                           request->setParams(1001, 88);
                           return request;
                         },
                         "ovtInterface/data/getSpecialTrainingList.do?userId=1001&bookId=88",
                         "opt_connect_timeout:2 opt_timeout:4"},
            EndpointCase{"GetNoticeList", false,
                         [](const std::string& base, core::RunningEngine& engine) {
                           auto request = std::make_unique<GetNoticeListRequest>(base, engine);
                           // 9000000000 does not fit in 32 bits; the target expects it in full, so
                           // the value must reach the address without narrowing.
                           request->setParams(9000000000LL);
                           return request;
                         },
                         "index.do?action=getNoticeList&sessionKey=9000000000",
                         "opt_connect_timeout:6 opt_timeout:20"},
            EndpointCase{"ReadNotice", false,
                         [](const std::string& base, core::RunningEngine& engine) {
                           auto request = std::make_unique<ReadNoticeRequest>(base, engine);
                           // Session key first, then msgId.
                           request->setParams(42, 17);
                           return request;
                         },
                         "index.do?action=readNotice&sessionKey=42&msgId=17",
                         "opt_connect_timeout:6 opt_timeout:20"}),
    testsupport::CaseName<EndpointCase>);

}  // namespace
}  // namespace webapi
