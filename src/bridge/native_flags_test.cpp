// The settings natives and the wipe of a user's resources and records through the page object's
// dispatcher.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bridge/bridge_fixture.h"
#include "core/engine_units.h"
#include "core/running_engine.h"
#include "core/user_database.h"
#include "db/record_set.h"

namespace bridge {
namespace {

class NativeFlagsTest : public BridgeFixture {
 protected:
  void exec(const std::string& text) {
    sql::RecordSet(engine_.openUserDatabase().getHandle()).query(text);
  }
  int rowsOf(const std::string& table) {
    sql::RecordSet rows(engine_.openUserDatabase().getHandle());
    rows.query("select * from " + table);
    return rows.count();
  }
};

TEST_F(NativeFlagsTest, CountsAndThenWipesTheUsersRecords) {
  engine_.switchUser(7);
  // addTrainSpecial answers the done count it was given, 3 for unit 4.
  EXPECT_EQ(call(u"addTrainSpecial", {CefV8Value::CreateInt(4), CefV8Value::CreateInt(3)})
                .value->GetIntValue(),
            3);
  // Testing 9 once makes the jump show for it; the wipe below undoes this.
  EXPECT_TRUE(call(u"alreadyTestingOnce", {CefV8Value::CreateInt(9)}).value->GetBoolValue());
  EXPECT_TRUE(call(u"isShowTestingJump", {CefV8Value::CreateInt(9)}).value->GetBoolValue());
  exec(
      "insert into ovt_tasklist (taskId, ftime, etime, isSubmit) values "
      "(1, '', '20240307120000', 0)");
  exec(
      "insert into ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
      "taskTime, isLocalOnly, isReady, state, fileNo) values ('u', 0, 1, 1, 1, 80, '', 1, 1, 0, "
      "0)");
  // A unit folder of type 1 and id 5, a ready package entry for the same key and the
  // listen-library flag are laid down so the wipe can be seen removing each.
  dir_.write("unit_zip_dl/1/5/__ovt__", "");
  engine_.changeUnitPackages([](core::UnitPackageMap& packages) {
    packages[core::UnitKey{1, 5}] = core::UzfDownloadEntry{1, 5, "", true, 100};
  });
  engine_.listenLibChecked = true;

  // The wipe clears the result and initialize-info rows but keeps the task list row, empties the
  // unit download folder, drops the unit's ready state and resets the flag.
  EXPECT_TRUE(call(u"clearResourceAndRecord").value->GetBoolValue());
  EXPECT_EQ(rowsOf("ovt_resultlist"), 0);
  EXPECT_EQ(rowsOf("ovt_initializeInfo"), 0);
  EXPECT_EQ(rowsOf("ovt_tasklist"), 1);
  EXPECT_TRUE(std::filesystem::is_empty(dir_.file("unit_zip_dl")));
  EXPECT_FALSE(engine_.isUnitZipFileReady(1, 5));
  EXPECT_FALSE(engine_.listenLibChecked);
  EXPECT_FALSE(call(u"isShowTestingJump", {CefV8Value::CreateInt(9)}).value->GetBoolValue());
}

}  // namespace
}  // namespace bridge
