// The address and time-outs every clock, version, keyword, menu and unit-change request uses.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "tests/support/case_name.h"
#include "tests/support/web_api_fixture.h"
#include "webapi/get_key_word_request.h"
#include "webapi/get_pc_menu_request.h"
#include "webapi/get_version_request.h"
#include "webapi/modify_unit_list_request.h"
#include "webapi/teacher_get_version_request.h"

namespace webapi {
namespace {

using ::testing::MatchesRegex;

struct EndpointCase {
  std::string name;
  bool secondServer;  // built on the second server base URL, else the API server's
  std::function<std::unique_ptr<ApiRequest>(const std::string&, core::RunningEngine&)> make;
  std::string target;    // what follows the base URL
  std::string timeouts;  // as the log line shows them
};

class EndpointUrlTest : public testsupport::WebApiFixture,
                        public ::testing::WithParamInterface<EndpointCase> {};

TEST_P(EndpointUrlTest, SendsItsExactAddressWithItsTimeouts) {
  const EndpointCase& c = GetParam();
  const std::string base = c.secondServer ? secondBaseUrl() : server_.baseUrl();
  std::unique_ptr<ApiRequest> request = c.make(base, engine_);
  ::testing::internal::CaptureStderr();
  // No route: the 404 still completes the transfer.
  EXPECT_TRUE(request->get());
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              MatchesRegex(" curl code :0 " + c.timeouts + " teimeelpase:[0-9]+\r\n"));
  EXPECT_EQ(server_.lastRequest().url, base + c.target);
  EXPECT_EQ(server_.lastRequest().header("ovt_os"), "pc");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndpointUrlTest,
    ::testing::Values(
        EndpointCase{"GetVersion", false,
                     [](const std::string& base, core::RunningEngine& engine) {
                       return std::make_unique<GetVersionRequest>(base, engine);
                     },
                     "index.do?action=getVersion&client=teacher",
                     "opt_connect_timeout:2 opt_timeout:4"},
        EndpointCase{"TeacherGetVersion", true,
                     [](const std::string& base, core::RunningEngine& engine) {
                       auto request = std::make_unique<TeacherGetVersionRequest>(base, engine);
                       request->setParams("310100", "t01");
                       return request;
                     },
                     "ovtInterface/teacherAction/getVersion.do?cityId=310100&username=t01",
                     "opt_connect_timeout:2 opt_timeout:4"},
        EndpointCase{"GetKeyWord", false,
                     [](const std::string& base, core::RunningEngine& engine) {
                       auto request = std::make_unique<GetKeyWordRequest>(base, engine);
                       request->setUserId(1234);
                       return request;
                     },
                     "index.do?action=getKeyWord&userId=1234",
                     "opt_connect_timeout:6 opt_timeout:20"},
        EndpointCase{"GetPCMenu", true,
                     [](const std::string& base, core::RunningEngine& engine) {
                       auto request = std::make_unique<GetPCMenuRequest>(base, engine);
                       request->setUserId(-3);
                       return request;
                     },
                     "ovtInterface/teacherAction/getPCMenu.do?userId=-3",
                     "opt_connect_timeout:6 opt_timeout:20"},
        EndpointCase{"ModifyUnitList", false,
                     [](const std::string& base, core::RunningEngine& engine) {
                       auto request = std::make_unique<ModifyUnitListRequest>(base, engine);
                       request->setTimestamp("20240101000000");
                       return request;
                     },
                     "index.do?action=modifyUnitList&timestamp=20240101000000",
                     "opt_connect_timeout:2 opt_timeout:4"},
        EndpointCase{
            "ModifyUnitListEmptyStamp", false,
            [](const std::string& base, core::RunningEngine& engine) {
              return std::make_unique<ModifyUnitListRequest>(base, engine);
            },
            "index.do?action=modifyUnitList&timestamp=", "opt_connect_timeout:2 opt_timeout:4"}),
    testsupport::CaseName<EndpointCase>);

}  // namespace
}  // namespace webapi
