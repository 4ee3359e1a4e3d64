// The login page's and the training pages' user natives, called through the dispatcher as the
// pages call them, answering from the system database.

#include <gtest/gtest.h>

#include <string>

#include "bridge/bridge_fixture.h"
#include "core/running_engine.h"
#include "db/database.h"
#include "tests/support/temp_database.h"

namespace bridge {
namespace {

class UserNativesDispatchTest : public BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    sql::Database& system = engine_.openSystemDatabase();
    ASSERT_TRUE(system.isOpen());
    // 张三 in UTF-8, as the login stores it.
    testsupport::Exec(system,
                      "INSERT INTO ovt_user (userId, username, pwd, isRememberMe) VALUES "
                      "(1001, '\xE5\xBC\xA0\xE4\xB8\x89', 'pw', 1)");
    testsupport::Exec(system, "INSERT INTO ovt_user_ext (userId) VALUES (1001)");
    testsupport::Exec(system, "INSERT INTO ovt_system (lastLoginUserId) VALUES (1001)");
    testsupport::Exec(system,
                      "INSERT INTO ovt_wordExBookCatalog (bookId, bookName) VALUES (77, 'w')");
  }
};

TEST_F(UserNativesDispatchTest, LoginPageReadsTheUsers) {
  const platform::ScriptCallResult answer = call(u"getLoginInfo");
  ASSERT_FALSE(answer.threw);
  EXPECT_EQ(answer.value->GetStringValue(),
            u"{\"userList\":{\"results\":[{\"id\":\"1001\",\"name\":\"张三\"}],\"total\":1},"
            u"\"pwdList\":{\"results\":[{\"name\":\"张三\",\"pwd\":\"pw\",\"isRememberMe\":true}],"
            u"\"total\":1},\"lastLoginUserName\":\"张三\"}");
}

TEST_F(UserNativesDispatchTest, TrainingPagesKeepTheirBooks) {
  EXPECT_FALSE(call(u"setUserCurBook", {CefV8Value::CreateInt(77)}).value->GetBoolValue())
      << "before login";
  engine_.switchUser(1001);
  EXPECT_TRUE(call(u"setUserCurBook", {CefV8Value::CreateInt(77)}).value->GetBoolValue());
  EXPECT_EQ(call(u"getUserCurBook").value->GetIntValue(), 77);
  // Never synchronised into the user's catalogue, the extension book falls back to the
  // word-exercise textbook.
  EXPECT_EQ(call(u"getUserCurBookExt").value->GetIntValue(), 77);
  EXPECT_TRUE(call(u"setUserCurBookPhonics", {CefV8Value::CreateInt(4)}).value->GetBoolValue());
  EXPECT_EQ(call(u"getUserCurBookPhonics").value->GetIntValue(), 4);
  EXPECT_TRUE(call(u"setUserCurBookExercise", {CefV8Value::CreateInt(6)}).value->GetBoolValue());
  EXPECT_EQ(call(u"getUserCurBookExercise").value->GetIntValue(), 6);
  EXPECT_EQ(call(u"getCurUserInfo").value->GetStringValue(),
            u"{\"userId\":1001,\"userNames\":\"\",\"picurl\":\"\",\"gradeName\":\"\","
            u"\"area\":\"\",\"className\":\"\"}");
}

}  // namespace
}  // namespace bridge
