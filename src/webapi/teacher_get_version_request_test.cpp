/*
 * Checks parseVersion against the fixture's local server. Each parameter case gives the JSON text
 * of "forceUpdate" and states the version, texts and flag expected afterwards, and a second test
 * sends to a refused address. In accepted cases forcedBefore is the opposite of forcedAfter, so a
 * flag left untouched would fail; in refused cases the two are equal.
 */
#include "webapi/teacher_get_version_request.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_name.h"
#include "tests/support/web_api_fixture.h"

namespace webapi {
namespace {

using testsupport::Reply;

struct TeacherVersionCase {
  std::string name;
  std::string forceUpdate;  // the member's JSON text
  std::string versionNo;    // empty: refused, outs untouched
  bool forcedBefore;        // the caller's value before the call
  bool forcedAfter;
};

class TeacherGetVersionRequestTest : public testsupport::WebApiFixture {};

class TeacherGetVersionParseTest : public TeacherGetVersionRequestTest,
                                   public ::testing::WithParamInterface<TeacherVersionCase> {};

TEST_P(TeacherGetVersionParseTest, ReadsForcedUpdateFromItsLeadingNumber) {
  const TeacherVersionCase& c = GetParam();
  server_.route("GET", "/ovt/ovtInterface/teacherAction/getVersion.do",
                Reply::json("{\"result\":true,\"versionNo\":\"3.0\",\"remark\":\"r\","
                            "\"updateUrl\":\"u\",\"forceUpdate\":" +
                            c.forceUpdate + "}"));
  TeacherGetVersionRequest request(secondBaseUrl(), engine_);
  request.setParams("310100", "teacher1");
  ASSERT_TRUE(request.get());
  std::string remark = "old remark";
  std::string updateUrl = "old url";
  bool forced = c.forcedBefore;
  EXPECT_EQ(request.parseVersion(remark, updateUrl, forced), c.versionNo);
  if (c.versionNo.empty()) {
    EXPECT_EQ(remark, "old remark");
    EXPECT_EQ(updateUrl, "old url");
  } else {
    EXPECT_EQ(remark, "r");
    EXPECT_EQ(updateUrl, "u");
  }
  EXPECT_EQ(forced, c.forcedAfter);
}

// "NumberThenText" and "Huge" show that only the leading digits count and that an overflowing
// number is still non-zero. "JsonNumber" and "Missing" are refused because the member is not a
// string, so forced keeps its starting value.
INSTANTIATE_TEST_SUITE_P(
    Cases, TeacherGetVersionParseTest,
    ::testing::Values(TeacherVersionCase{"Zero", "\"0\"", "3.0", true, false},
                      TeacherVersionCase{"One", "\"1\"", "3.0", false, true},
                      TeacherVersionCase{"Two", "\"2\"", "3.0", false, true},
                      TeacherVersionCase{"NumberThenText", "\"12abc\"", "3.0", false, true},
                      TeacherVersionCase{"NoNumber", "\"yes\"", "3.0", true, false},
                      TeacherVersionCase{"Huge", "\"99999999999999999999\"", "3.0", false, true},
                      TeacherVersionCase{"JsonNumber", "1", "", false, false},
                      TeacherVersionCase{"Missing", "null", "", true, true}),
    testsupport::CaseName<TeacherVersionCase>);

TEST_F(TeacherGetVersionRequestTest, FailedSendGivesEmptyText) {
  TeacherGetVersionRequest request(server_.refusedBaseUrl(), engine_);
  EXPECT_FALSE(request.get());
  std::string remark = "r";
  std::string updateUrl = "u";
  bool forced = true;
  // A send that never reached the server gives no ok result, so parseVersion returns empty before
  // reading anything.
  EXPECT_EQ(request.parseVersion(remark, updateUrl, forced), "");
  EXPECT_EQ(remark, "r");
  EXPECT_TRUE(forced);
}

}  // namespace
}  // namespace webapi
