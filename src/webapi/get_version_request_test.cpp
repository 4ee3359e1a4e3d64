/*
 * Table-driven check of parseVersion. Each case gives a reply body and the version, remark,
 * address and forced flag the caller should hold afterwards; refusals leave the caller's earlier
 * values.
 */
#include "webapi/get_version_request.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "tests/support/case_name.h"
#include "tests/support/web_api_fixture.h"

namespace webapi {
namespace {

using testsupport::Reply;

struct VersionCase {
  std::string name;
  std::string body;
  std::string versionNo;  // empty: refused, outs untouched
  std::string remark;
  std::string updateUrl;
  int isForcibly;  // the caller's value is 7 before the call
};

// Non-ASCII UTF-8 text, used to show that the remark comes back in the ANSI code page.
const std::string kChinese = "\xE4\xB8\xAD\xE6\x96\x87";  // UTF-8

class GetVersionRequestTest : public testsupport::WebApiFixture,
                              public ::testing::WithParamInterface<VersionCase> {};

TEST_P(GetVersionRequestTest, ParsesVersionAndOptionalForcedFlag) {
  const VersionCase& c = GetParam();
  server_.route("GET", "/index.do?action=getVersion&client=teacher", Reply::json(c.body));
  GetVersionRequest request(server_.baseUrl(), engine_);
  ASSERT_TRUE(request.get());
  std::string remark = "old remark";
  std::string updateUrl = "old url";
  // No case sends 7, so an untouched flag is visible.
  int isForcibly = 7;
  EXPECT_EQ(request.parseVersion(remark, updateUrl, isForcibly), c.versionNo);
  // On refusal the old strings must survive; the case's remark and updateUrl are then not
  // compared.
  EXPECT_EQ(remark, c.versionNo.empty() ? "old remark" : c.remark);
  EXPECT_EQ(updateUrl, c.versionNo.empty() ? "old url" : c.updateUrl);
  // Checked for every case: 7 whenever the flag was missing, not an integer, or the reply was
  // refused.
  EXPECT_EQ(isForcibly, c.isForcibly);
}

// ForcedFlagAsText is accepted with the flag untouched. WithoutRemark refuses the whole reply even
// though its integer flag is present. VersionAsNumber shows versionNo must be a string.
// ResultFalse refuses despite complete fields.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetVersionRequestTest,
    ::testing::Values(
        VersionCase{"Complete",
                    "{\"result\":true,\"versionNo\":\"2.1.0\",\"remark\":\"" + kChinese +
                        "\",\"updateUrl\":\"http://u/x.exe\",\"isForcibly\":1}",
                    "2.1.0", core::Utf8ToAnsi(kChinese), "http://u/x.exe", 1},
        VersionCase{"WithoutForcedFlag",
                    "{\"result\":true,\"versionNo\":\"2.1.0\",\"remark\":\"r\","
                    "\"updateUrl\":\"u\"}",
                    "2.1.0", "r", "u", 7},
        VersionCase{"ForcedFlagAsText",
                    "{\"result\":true,\"versionNo\":\"2.1.0\",\"remark\":\"r\","
                    "\"updateUrl\":\"u\",\"isForcibly\":\"1\"}",
                    "2.1.0", "r", "u", 7},
        VersionCase{"WithoutRemark",
                    "{\"result\":true,\"versionNo\":\"2.1.0\",\"updateUrl\":\"u\","
                    "\"isForcibly\":1}",
                    "", "", "", 7},
        VersionCase{"VersionAsNumber",
                    "{\"result\":true,\"versionNo\":2,\"remark\":\"r\",\"updateUrl\":\"u\"}", "",
                    "", "", 7},
        VersionCase{"ResultFalse",
                    "{\"result\":false,\"versionNo\":\"2.1.0\",\"remark\":\"r\","
                    "\"updateUrl\":\"u\",\"isForcibly\":1}",
                    "", "", "", 7},
        VersionCase{"NotJson", "<html></html>", "", "", "", 7}),
    testsupport::CaseName<VersionCase>);

}  // namespace
}  // namespace webapi
