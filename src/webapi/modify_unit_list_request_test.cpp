/*
 * Tests ModifyUnitListRequest against a fake server. Each UnitChangeCase's body is served as the
 * JSON reply, and the request is sent once with get() after its stamp is set. The test then
 * compares the sent URL, isResultOk(), replyTimestamp() and updatedUnitIds() with the case. The
 * cases show that only object elements with an integer "unitId" are kept, in reply order. A false
 * or non-boolean "result", or a body that is no JSON, gives false, an empty stamp and no ids.
 */
#include "webapi/modify_unit_list_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/web_api_fixture.h"

namespace webapi {
namespace {

using testsupport::Reply;

// One reply body and what the request should read from it; name labels the test instance through
// CaseName.
struct UnitChangeCase {
  std::string name;
  std::string body;
  bool resultOk;
  std::string timestamp;
  std::vector<int> ids;
};

class ModifyUnitListRequestTest : public testsupport::WebApiFixture,
                                  public ::testing::WithParamInterface<UnitChangeCase> {};

TEST_P(ModifyUnitListRequestTest, ReadsChangedUnitsAndTheNewStamp) {
  const UnitChangeCase& c = GetParam();
  // The route is registered without the query part, yet get() is asserted true for every case,
  // including NotJson. So get() reports the transfer, not whether the reply makes sense.
  server_.route("GET", "/index.do?action=modifyUnitList", Reply::json(c.body));
  ModifyUnitListRequest request(server_.baseUrl(), engine_);
  request.setTimestamp("20240101000000");
  ASSERT_TRUE(request.get());
  // The stamp holds only digits, so it appears in the query exactly as set.
  EXPECT_EQ(server_.lastRequest().url,
            server_.baseUrl() + "index.do?action=modifyUnitList&timestamp=20240101000000");
  EXPECT_EQ(request.isResultOk(), c.resultOk);
  // In StampAsNumber the stamp is a JSON number, so it reads as empty while the id list is still
  // read.
  EXPECT_EQ(request.replyTimestamp(), c.timestamp);
  EXPECT_EQ(request.updatedUnitIds(), c.ids);
}

// MalformedElementsSkipped: "4" is text, 7 is no object, {"other":1} has no unitId and 6.5 is no
// integer, so only 5 and 8 remain, in reply order.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModifyUnitListRequestTest,
    ::testing::Values(
        UnitChangeCase{"InOrder",
                       "{\"result\":true,\"timestamp\":\"20240301120000\",\"updateList\":"
                       "[{\"unitId\":30},{\"unitId\":1},{\"unitId\":22}]}",
                       true,
                       "20240301120000",
                       {30, 1, 22}},
        UnitChangeCase{"EmptyList",
                       "{\"result\":true,\"timestamp\":\"20240301120000\",\"updateList\":[]}",
                       true,
                       "20240301120000",
                       {}},
        UnitChangeCase{"MalformedElementsSkipped",
                       "{\"result\":true,\"timestamp\":\"t\",\"updateList\":[{\"unitId\":\"4\"},"
                       "{\"unitId\":5},7,{\"other\":1},{\"unitId\":6.5},{\"unitId\":8}]}",
                       true,
                       "t",
                       {5, 8}},
        UnitChangeCase{"NoList", "{\"result\":true,\"timestamp\":\"t\"}", true, "t", {}},
        UnitChangeCase{"StampAsNumber",
                       "{\"result\":true,\"timestamp\":20240301,\"updateList\":[{\"unitId\":1}]}",
                       true,
                       "",
                       {1}},
        UnitChangeCase{"ResultFalse",
                       "{\"result\":false,\"timestamp\":\"t\",\"updateList\":[{\"unitId\":1}]}",
                       false,
                       "",
                       {}},
        UnitChangeCase{"ResultAsText",
                       "{\"result\":\"true\",\"timestamp\":\"t\",\"updateList\":[{\"unitId\":1}]}",
                       false,
                       "",
                       {}},
        UnitChangeCase{"NotJson", "Bad Gateway", false, "", {}}),
    testsupport::CaseName<UnitChangeCase>);

}  // namespace
}  // namespace webapi
