// The task, notice, points and paper-score natives answered from the user database through the
// page object's dispatcher.

#include <gtest/gtest.h>

#include <string>

#include "bridge/bridge_fixture.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "core/user_database.h"
#include "db/record_set.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/value.h"

namespace bridge {
namespace {

class NativeCountsTest : public BridgeFixture {
 protected:
  void exec(const std::string& text) {
    sql::RecordSet(engine_.openUserDatabase().getHandle()).query(text);
  }
};

TEST_F(NativeCountsTest, AnswersFromTheUserDatabase) {
  // With no user switched in yet, the task count answers -1 and the upload status for any task is
  // an empty JSON array.
  EXPECT_EQ(call(u"getTaskListNum").value->GetIntValue(), -1);
  EXPECT_EQ(call(u"getTaskUploadStatus", {CefV8Value::CreateInt(31)}).value->GetStringValue(),
            u"[]");

  // The local clock is pinned to 12:00:00 so the two deadlines below straddle it: task 1 ends
  // exactly now and task 2 one second earlier, and each of the two counts sees one of them.
  int64_t now = 0;
  core::ParseDateTime14("20240307120000", now);
  engine_.setLocalNow(now);
  // The user is switched in before the inserts so the rows land in the database the natives read
  // afterwards.
  engine_.switchUser(7);
  exec(
      "insert into ovt_tasklist (taskId, ftime, etime, isSubmit) values "
      "(1, '', '20240307120000', 0), (2, '', '20240307115959', 0)");
  exec("insert into ovt_noticelist (msgId, title, isRead, isDel) values (1, 't', 0, 0)");
  // objId 31 is the task id that getTaskUploadStatus is asked for below, and its answer echoes
  // this row's isUploaded 0 and isUploadedWav 1.
  exec(
      "insert into ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
      "taskTime, isLocalOnly, isReady, state, fileNo, isUploaded, isUploadedWav) values "
      "('u', 31, 1, 1, 1, 80, '', 1, 1, 0, 0, 0, 1)");

  EXPECT_EQ(call(u"getTaskListNum").value->GetIntValue(), 1);
  EXPECT_EQ(call(u"getTaskHistoryListNum").value->GetIntValue(), 1);
  EXPECT_EQ(call(u"unreadNotice").value->GetIntValue(), 1);
  // Marking notice 1 read takes the unread count from 1 to 0.
  EXPECT_TRUE(call(u"setReadNotice", {CefV8Value::CreateInt(1)}).value->GetBoolValue());
  EXPECT_EQ(call(u"unreadNotice").value->GetIntValue(), 0);
  EXPECT_EQ(call(u"getTaskUploadStatus", {CefV8Value::CreateInt(31)}).value->GetStringValue(),
            u"[{\"id\":1,\"isUploaded\":0,\"isUploadedWav\":1}]");
  EXPECT_TRUE(call(u"saveIntegrationValue", {CefV8Value::CreateInt(3), CefV8Value::CreateInt(9),
                                             CefV8Value::CreateInt(2), CefV8Value::CreateInt(90)})
                  .value->GetBoolValue());
  // The value read back for action 3 and relation 9 is 1.0, not the fraction 90 that was passed
  // in.
  EXPECT_DOUBLE_EQ(engine_.getIntegrationValue(3, 9), 1.0);

  // The page's texts reach the row as UTF-8.
  EXPECT_TRUE(
      call(u"sendEvaluationScore",
           {CefV8Value::CreateInt(40), CefV8Value::CreateDouble(100), CefV8Value::CreateDouble(90),
            CefV8Value::CreateString(u"中"), CefV8Value::CreateString(u"r")})
          .value->GetBoolValue());
  sql::Table scores(engine_.openUserDatabase().getHandle(), "ovt_evaluationScore",
                    sql::kOvtEvaluationScore);
  scores.open();
  ASSERT_EQ(scores.recordCount(), 1);
  EXPECT_EQ(scores.getTopRecord()->getValue("evalScoreDetail")->asString(), "\xE4\xB8\xAD");
  // evalTime is not an argument of the native; it is the pinned local clock in its 14-digit form.
  EXPECT_EQ(scores.getTopRecord()->getValue("evalTime")->asString(), "20240307120000");
}

}  // namespace
}  // namespace bridge
