// The unit content map and the oral-test part and test JSON, reached through the page object's
// dispatcher.

#include <gtest/gtest.h>

#include <string>

#include "bridge/bridge_fixture.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "core/user_database.h"
#include "db/record_set.h"

namespace bridge {
namespace {

// Gives each test a way to put rows straight into the database that engine_ opens for the current
// user, before the natives are called through call().
class UnitNativesDispatchTest : public BridgeFixture {
 protected:
  void exec(const std::string& text) {
    // The statement runs through a RecordSet on the user database's handle, and its rows are never
    // read, so it only suits statements whose effect is all that matters, such as these inserts.
    sql::RecordSet(engine_.openUserDatabase().getHandle()).query(text);
  }
};

TEST_F(UnitNativesDispatchTest, ContentMapAndOralTestJson) {
  // The user is switched before any insert, since exec writes through the user database that
  // engine_ opens.
  engine_.switchUser(7);
  // One catalog row for unit 12 of type 3 with isDel 0, which the content map and getUnitInfo(12,
  // 3) are expected to find below.
  exec(
      "INSERT INTO ovt_partabccatalog (unitId, unitName, unitType, content, gradeName, zipFile, "
      "isDel) VALUES (12, '读', 3, 'content', '高一', 'z', 0)");
  // Test 32 lists units 1, 2 and 3 with types 4, 5 and 6, which the unit-type-7 call below reports
  // as unitId_a, unitId_b and unitId_c.
  exec(
      "INSERT INTO ovt_testcatalog (testId, testName, gradeName, unitList, isDel) VALUES (32, "
      "'测试', '高一', '[{\"unitId\":1,\"unitType\":4},{\"unitId\":2,\"unitType\":5},"
      "{\"unitId\":3,\"unitType\":6}]', 0)");

  EXPECT_TRUE(call(u"loadUnitTypeContentMap").value->GetBoolValue());
  std::string name;
  std::string content;
  // The name comes back converted with Utf8ToAnsi, so the expectation converts the inserted text
  // the same way.
  ASSERT_TRUE(engine_.getUnitInfo(12, 3, name, content));
  EXPECT_EQ(name, core::Utf8ToAnsi("读"));

  // The list sits under unit_zip_dl/<unitType>/<unitId>, here 3/12, which is also the prefix the
  // JSON puts before playUrl: "a.mp3" becomes "../unit_zip_dl/3/12/a.mp3", and ftime "00:00:09"
  // comes back as 9.
  dir_.write("unit_zip_dl/3/12/list.xml",
             "<xml><grade>高一</grade><playUrl>a.mp3</playUrl><items><item><sid>4</sid>"
             "<ftime>00:00:09</ftime><itemdata>读</itemdata></item></items></xml>");
  const auto number = [](int value) { return CefV8Value::CreateInt(value); };
  const CefRefPtr<CefV8Value> grade = CefV8Value::CreateString(u"g10");
  // Arguments are 0, unit id 12, unit type 3 and the grade; the answer wraps the parsed list.xml
  // with zeroed neighbours and an empty result.
  EXPECT_EQ(call(u"getPartAbcUnitInfo", {number(0), number(12), number(3), grade})
                .value->GetStringValue(),
            u"{\"preUnitId\":0,\"nextUnitId\":0,\"resultUuid\":\"\",\"resultScore\":0.0,\"xml\":"
            u"{\"grade\":\"高一\",\"partName\":\"\",\"playUrl\":\"../unit_zip_dl/3/12/a.mp3\","
            u"\"config\":\"\",\"items\":[{\"sid\":4,\"ftime\":9,\"timelong\":0,\"itemdata\":"
            u"\"读\",\"itemWavUrl\":\"\"}]}}");
  // Unit type 7 names a whole test.
  EXPECT_EQ(call(u"getPartAbcUnitInfo", {number(5), number(32), number(7), grade})
                .value->GetStringValue(),
            u"{\"xml\":{\"grade\":\"高一\",\"partName\":\"测试\",\"preUnitId\":0,\"nextUnitId\":0},"
            u"\"resultUuid\":\"\",\"resultScore\":0.0,\"unitId_a\":1,\"unitId_b\":2,"
            u"\"unitId_c\":3}");
}

}  // namespace
}  // namespace bridge
