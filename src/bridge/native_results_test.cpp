// The result natives and the task submission through the page object's dispatcher: a homework
// answer saved and handed in, and a scheduled test's answer waiting in its upload folder.

#include <gtest/gtest.h>

#include <string>

#include "bridge/bridge_fixture.h"
#include "core/files.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "core/user_database.h"
#include "db/record_set.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/value.h"
#include "platform/uuid.h"

namespace bridge {
namespace {

class NativeResultsTest : public BridgeFixture {
 protected:
  void exec(const std::string& text) {
    sql::RecordSet(engine_.openUserDatabase().getHandle()).query(text);
  }

  // The value of column in the result row of uuid; "" when there is no such row.
  std::string resultColumn(const std::u16string& uuid, const std::string& column) {
    sql::Table rows(engine_.openUserDatabase().getHandle(), "ovt_resultlist", sql::kOvtResultList);
    rows.open("resultUuid == '" + core::WideToAnsi(uuid) + "'");
    const sql::Record* row = rows.getTopRecord();
    return row != nullptr ? row->getValue(column)->asString() : "";
  }

  static CefV8ValueList ScoreArguments(const std::u16string& uuid, int objId) {
    return {CefV8Value::CreateString(uuid), CefV8Value::CreateInt(objId),
            CefV8Value::CreateInt(1),       CefV8Value::CreateInt(2),
            CefV8Value::CreateInt(3),       CefV8Value::CreateDouble(88.5),
            CefV8Value::CreateInt(0),       CefV8Value::CreateInt(0)};
  }
};

TEST_F(NativeResultsTest, SaveSubmitAndPrepareUploads) {
  EXPECT_EQ(call(u"saveEvalScore", ScoreArguments(u"", 31)).value->GetStringValue(), u"");
  EXPECT_FALSE(call(u"submitTask", {CefV8Value::CreateInt(31)}).value->GetBoolValue());

  engine_.switchUser(7);
  exec("insert into ovt_tasklist (taskId, ftime, etime, isSubmit) values (31, '', '', 0)");
  const std::u16string homework =
      call(u"saveEvalScore", ScoreArguments(u"", 31)).value->GetStringValue();
  ASSERT_TRUE(platform::IsUuidText(core::WideToAnsi(homework)));
  EXPECT_EQ(resultColumn(homework, "isReady"), "0");
  EXPECT_TRUE(call(u"submitTask", {CefV8Value::CreateInt(31)}).value->GetBoolValue());
  EXPECT_EQ(resultColumn(homework, "isReady"), "1");
  EXPECT_TRUE(call(u"submitActivityTask", {CefV8Value::CreateInt(12), CefV8Value::CreateInt(3)})
                  .value->GetBoolValue());

  dir_.write("blank.mp3", "blank");
  CefV8ValueList arguments = ScoreArguments(u"x", 40);
  arguments.push_back(CefV8Value::CreateString(u"a@r1@c@d@e"));
  const std::u16string scheduled = call(u"saveQytkScore", arguments).value->GetStringValue();
  ASSERT_TRUE(platform::IsUuidText(core::WideToAnsi(scheduled)));
  EXPECT_EQ(resultColumn(scheduled, "sendData"), "a@r1@c@d@e");
  EXPECT_EQ(resultColumn(scheduled, "isUploadedWav"), "1");
  const std::string uuid = core::WideToAnsi(scheduled);
  EXPECT_TRUE(
      core::PathExists(dir_.file("task_wav_up/" + uuid + "/" + uuid + "@7@a@r1@c@d@e.mp3")));
}

}  // namespace
}  // namespace bridge
