// The login messages, sent from a page and answered by the loopback server: what the page is
// told and what session the engine holds afterwards.

#include "speech/net_login_handler.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/codecs.h"
#include "core/engine_session.h"
#include "core/engine_user_maps.h"
#include "core/text.h"
#include "db/field.h"
#include "db/record_set.h"
#include "platform/machine_id.h"
#include "speech/engine_start_test_controls.h"
#include "tests/support/case_name.h"
#include "tests/support/handler_fixture.h"
#include "tests/support/hostile_peers.h"

namespace speech {
namespace {

using testsupport::RecordedRequest;
using testsupport::Reply;

// Must equal the userId inside AcceptedLoginReply's user_info, so that after an accepted login the
// engine's current user can be told apart from the fixture's own test user.
constexpr int kNewUserId = 77;

// An accepted user login's reply; "<CHECK>" becomes the request's check code.
std::string AcceptedLoginReply(const std::string& extra = "") {
  // Extra text goes right before the outer closing brace, after user_info has closed, so it must
  // begin with a comma and add a top-level member, e.g. `,"oss_info":"..."`. The userMsg is the
  // DES hex of "hi", which the engine is expected to turn back into "hi". The moduleList
  // "m1@4,m2@5" is what makes module m2's mask 5.
  return R"({"result":true,"checkCode":"<CHECK>","sessionKey":9001,"user_info":{"userId":77,)"
         R"("username":"n","userNames":"N","pwd":"p","picurl":"","gradeName":"g","area":"a",)"
         R"("className":"c","cityId":"c1","orderType":"3","userMsg":")" +
         core::DesEncryptHex("hi") + R"(","moduleList":"m1@4,m2@5"})" + extra + "}";
}

class NetLoginHandlerTest : public testsupport::HandlerFixture {
 protected:
  NetLoginHandlerTest() {
    // A fixed machine id makes every login request carry MACHINEID=m and lets serveLogin derive
    // the check code from it; the destructor unsets it so later tests do not inherit it.
    setenv(platform::kMachineIdVariable, "m", 1);
    RegisterNetLoginHandler(delegates());
    RegisterNetLoginTeacherHandler(delegates());
    // The default keyword reply holds one entry, "apple"; a test may re-route this path after
    // construction to make the keyword request fail.
    server_.route("GET", "/index.do?action=getKeyWord",
                  Reply::json(R"({"result":true,"resultList":[{"kid":1,"keyType":"V",)"
                              R"("word":"apple","formula":"f","pvValue":1,"wvValue":2,)"
                              R"("wcValue":3}]})"));
  }
  ~NetLoginHandlerTest() override { unsetenv(platform::kMachineIdVariable); }

  // Serves body to both logins, gzip-encoded when asked; "<CHECK>" becomes the check code of
  // each request.
  void serveLogin(const std::string& body, bool gzip = false) {
    // Both actions get the same body, so one call serves the user login and the teacher login
    // alike.
    for (const char* action : {"checkUserLogin", "checkTeacherLogin"}) {
      server_.route(
          "GET", std::string("/index.do?action=") + action, [body, gzip](const RecordedRequest& r) {
            // The check code is worked out anew for each request from its own MACHINEID and UUID
            // joined by "@", so only a reply naming this exact request's pair matches; the fixed
            // "0123ABCD" in WrongCheckCode cannot.
            const std::string check =
                core::DesEncryptHex(r.queryValue("MACHINEID") + "@" + r.queryValue("UUID"));
            const std::string text = core::ReplaceAll(body, "<CHECK>", check);
            return gzip ? Reply::gzipEncoded(text) : Reply::json(text);
          });
    }
  }

  // The password holds '&', '+' and '%', which query encoding must carry through unchanged. A name
  // with a "#n" suffix is answered under that full name.
  void login(const std::string& name = "JsExt.NetLogin", bool rememberMe = true) {
    CefRefPtr<CefProcessMessage> message =
        CefProcessMessage::Create(platform::MultiByteToWide(platform::CodePage::kUtf8, name));
    message->GetArgumentList()->SetString(0, u"u");
    message->GetArgumentList()->SetString(1, u"a&b+c%");
    message->GetArgumentList()->SetBool(2, rememberMe);
    sendFromPage(message);
  }

  // The answers so far as "<name> [<bool>, <text>]"; "<name> [other]" for another shape.
  std::vector<std::string> answerTexts() const {
    std::vector<std::string> texts;
    for (const testsupport::HandlerAnswer& a : answers()) {
      const CefRefPtr<CefListValue>& list = a.arguments;
      // Any answer whose arguments are not exactly a bool followed by a text collapses to
      // "[other]", so a wrong shape still fails an equality check.
      if (list->GetSize() != 2 || list->GetType(0) != VTYPE_BOOL ||
          list->GetType(1) != VTYPE_STRING) {
        texts.push_back(a.name + " [other]");
        continue;
      }
      texts.push_back(a.name + (list->GetBool(0) ? " [true, \"" : " [false, \"") +
                      platform::WideToMultiByte(platform::CodePage::kUtf8, list->GetString(1)) +
                      "\"]");
    }
    return texts;
  }

  // The login requests so far.
  std::vector<RecordedRequest> loginRequests() const {
    std::vector<RecordedRequest> found;
    for (const RecordedRequest& r : server_.requests()) {
      // Matching "Login" in the action keeps checkUserLogin and checkTeacherLogin requests and
      // drops getKeyWord.
      if (r.queryValue("action").find("Login") != std::string::npos) found.push_back(r);
    }
    return found;
  }

  std::string lastLoginUserId() {
    // A single text column, listed before the kEnd marker; the query names it by the alias x. No
    // row gives an empty string.
    static const sql::Field kLastLoginColumn[] = {sql::Field("x", sql::FieldType::kText),
                                                  sql::Field(sql::FieldUse::kEnd)};
    sql::RecordSet rows(engine_.openSystemDatabase().getHandle(), kLastLoginColumn);
    rows.query("select lastLoginUserId as x from ovt_system");
    const sql::Value* value = rows.firstValue();
    return value == nullptr ? std::string() : value->asString();
  }

  bool hasWord(std::string word) const {
    // An unknown word comes back as the default entry, so "not default" means the word was loaded.
    return !core::IsDefaultKeyWordEntry(engine_.getWordKeyWord(word));
  }
};

TEST_F(NetLoginHandlerTest, AcceptedLoginLeavesTheNewUsersSession) {
  // Each value scripts one start attempt. With 1, 1, 0 the first two attempts fail, and each
  // failure is followed by a release and a 200 ms wait; the third attempt succeeds. That gives the
  // seven calls checked below.
  ScriptedEngineStart speechEngine({1, 1, 0});
  serveLogin(AcceptedLoginReply());
  // The "#7" suffix must survive into the answer's name.
  login("JsExt.NetLogin#7");

  EXPECT_EQ(answerTexts(), (std::vector<std::string>{"JsExt.NetLogin#7 [true, \"\"]"}));
  ASSERT_EQ(loginRequests().size(), 1u);
  EXPECT_EQ(loginRequests()[0].queryValue("pwd"), "a&b+c%");
  EXPECT_EQ(loginRequests()[0].queryValue("MACHINEID"), "m");
  EXPECT_EQ(engine_.getCurUserId(), kNewUserId);
  EXPECT_EQ(engine_.getSessionKey(), 9001);
  EXPECT_TRUE(engine_.loggedIn);
  EXPECT_TRUE(engine_.openUserDatabase().isOpen());
  EXPECT_TRUE(hasWord("APPLE"));
  EXPECT_EQ(engine_.getUserModuleMaskByMId("m2"), 5);
  EXPECT_EQ(engine_.getCurUserOrderType(), 3);
  EXPECT_EQ(engine_.getCurUserMsg(), "hi");
  EXPECT_EQ(engine_.getCurUserName(), "n");
  EXPECT_EQ(engine_.getCurUserGradeName(), "g");
  EXPECT_EQ(engine_.getCurUserArea(), "a");
  EXPECT_EQ(engine_.getCurUserCityId(), "c1");
  EXPECT_EQ(lastLoginUserId(), "77");

  const std::string model = "init " + programFolder_.path() + "/qvdhmms.dll";
  EXPECT_EQ(speechEngine.calls(), (std::vector<std::string>{model, "release", "wait 200", model,
                                                            "release", "wait 200", model}));
  EXPECT_TRUE(engine_.evalEngineStarted);
}

TEST_F(NetLoginHandlerTest, EngineThatNeverStartsStaysNotStartedAndTheLoginSucceeds) {
  ScriptedEngineStart speechEngine({1, 1, 1});
  serveLogin(AcceptedLoginReply());
  login();
  EXPECT_EQ(answerTexts(), (std::vector<std::string>{"JsExt.NetLogin [true, \"\"]"}));
  // Three failed attempts give init and release three times, plus two waits between them: 8 calls.
  // There is no wait after the last failure.
  EXPECT_EQ(speechEngine.calls().size(), 8u);
  EXPECT_FALSE(engine_.evalEngineStarted);
}

TEST_F(NetLoginHandlerTest, StartedEngineIsNotTouched) {
  ScriptedEngineStart speechEngine({});
  // With the engine already marked started, no init is tried at all.
  engine_.evalEngineStarted = true;
  serveLogin(AcceptedLoginReply());
  login();
  EXPECT_EQ(answerTexts(), (std::vector<std::string>{"JsExt.NetLogin [true, \"\"]"}));
  EXPECT_TRUE(speechEngine.calls().empty());
}

TEST_F(NetLoginHandlerTest, TeacherLoginNeedsNoCheckCode) {
  ScriptedEngineStart speechEngine({});
  // The teacher reply has no checkCode and is still accepted; the request must name
  // checkTeacherLogin and client version 21.
  serveLogin(R"({"result":true,"sessionKey":5,"user_info":{"userId":77}})");
  login("JsExt.NetLoginTeacher");
  EXPECT_EQ(answerTexts(), (std::vector<std::string>{"JsExt.NetLoginTeacher [true, \"\"]"}));
  EXPECT_EQ(loginRequests()[0].queryValue("action"), "checkTeacherLogin");
  EXPECT_EQ(loginRequests()[0].queryValue("clientVer"), "21");
  EXPECT_EQ(engine_.getCurUserId(), kNewUserId);
}

TEST_F(NetLoginHandlerTest, FailedKeywordRequestStillSucceeds) {
  ScriptedEngineStart speechEngine({});
  // Replacing the fixture's keyword route makes that request fail; the login still answers true,
  // only without the word.
  server_.route("GET", "/index.do?action=getKeyWord", Reply::json(R"({"result":false})"));
  serveLogin(AcceptedLoginReply());
  login();
  EXPECT_EQ(answerTexts(), (std::vector<std::string>{"JsExt.NetLogin [true, \"\"]"}));
  EXPECT_FALSE(hasWord("APPLE"));
  EXPECT_EQ(engine_.getCurUserId(), kNewUserId);
}

TEST_F(NetLoginHandlerTest, ObjectStorageAccountIsReplacedOnlyByThreeOrFourPieces) {
  ScriptedEngineStart speechEngine({});
  const struct {
    std::string account;
    std::string expected;  // id|secret|bucket|resource URL afterwards
  } cases[] = {
      {"i@s", "old|os|ob|"},
      {"i@s@b", "i|s|b|"},
      {"i@s@b@http://r/", "i|s|b|http://r/"},
      {"i@s@b@u@x", "old|os|ob|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.account);
    // Reset before each case, because an accepted case overwrites the account that the next case
    // checks against.
    engine_.setOssInfo("old", "os", "ob", "");
    serveLogin(AcceptedLoginReply(R"(,"oss_info":")" + core::DesEncryptHex(c.account) + "\""));
    login();
    const core::OssInfo oss = engine_.getOssInfo();
    EXPECT_EQ(
        oss.accessKeyId + "|" + oss.accessKeySecret + "|" + oss.bucket + "|" + oss.resourceBaseUrl,
        c.expected);
  }
}

TEST_F(NetLoginHandlerTest, TokensServeOneAttemptEach) {
  ScriptedEngineStart speechEngine({});
  // Every attempt is refused, yet each offered token is emptied. That is why the third login falls
  // back to the user name and password.
  serveLogin(R"({"result":false,"msg":"no"})");
  engine_.setArgToken("T1");
  login();
  EXPECT_EQ(engine_.getArgToken(), "");
  engine_.setZorqToken("T2");
  login();
  EXPECT_EQ(engine_.getZorqToken(), "");
  login();

  const std::vector<RecordedRequest> sent = loginRequests();
  ASSERT_EQ(sent.size(), 3u);
  const struct {
    const char* userName;
    const char* token;
    const char* loginType;
  } expected[] = {{"", "T1", "1"}, {"", "T2", "2"}, {"u", "", "0"}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sent[i].queryValue("userName"), expected[i].userName);
    EXPECT_EQ(sent[i].queryValue("token"), expected[i].token);
    EXPECT_EQ(sent[i].queryValue("loginType"), expected[i].loginType);
  }
  EXPECT_EQ(sent[0].queryValue("pwd"), "");
  EXPECT_EQ(sent[2].queryValue("pwd"), "a&b+c%");
}

struct RefusedLoginCase {
  std::string name;
  std::string reply;  // empty: the transfer fails
  std::string answer;
  bool gzip = false;  // the reply is sent gzip-encoded
};
// Gives gtest the case's name, so a failing case prints its name and not the bytes of the struct.
void PrintTo(const RefusedLoginCase& c, std::ostream* os) { *os << c.name; }

class RefusedLoginTest : public NetLoginHandlerTest,
                         public ::testing::WithParamInterface<RefusedLoginCase> {};

TEST_P(RefusedLoginTest, AnswersFalseAndKeepsTheSession) {
  const RefusedLoginCase& c = GetParam();
  ScriptedEngineStart speechEngine({});
  if (c.reply.empty()) {
    // An empty reply points the engine at a base URL the server refuses, so the transfer itself
    // fails rather than the server answering false.
    engine_.configure(programFolder_.path(), server_.refusedBaseUrl(), secondBaseUrl(), "1.0.0");
  } else {
    serveLogin(c.reply, c.gzip);
  }
  // The token is set even here, to show that a refused or failed attempt still empties it.
  engine_.setArgToken("T");
  login();
  EXPECT_EQ(answerTexts(),
            (std::vector<std::string>{"JsExt.NetLogin [false, \"" + c.answer + "\"]"}));
  // The fixture's session must still be in place: a refused login changes nothing but the token.
  EXPECT_EQ(engine_.getCurUserId(), testsupport::kTestUserId);
  EXPECT_EQ(engine_.getSessionKey(), testsupport::kTestSessionKey);
  EXPECT_EQ(engine_.getArgToken(), "");
  EXPECT_TRUE(speechEngine.calls().empty());
}

// A true result is refused too when its check code does not match or its userId is 0. A false
// result without "msg" gets the generic text. Deeply nested arrays, plain or gzip-encoded, must be
// refused without bringing the program down.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedLoginTest,
    ::testing::Values(
        RefusedLoginCase{"TransferFails", "", "网络连接失败"},
        RefusedLoginCase{"WrongCheckCode",
                         R"({"result":true,"checkCode":"0123ABCD","user_info":{"userId":77}})",
                         "网络连接失败"},
        RefusedLoginCase{"RefusedWithMessage", R"({"result":false,"msg":"密码错误"})", "密码错误"},
        RefusedLoginCase{"RefusedWithoutMessage", R"({"result":false})", "网络连接失败"},
        RefusedLoginCase{"NoUsableUserId",
                         R"({"result":true,"checkCode":"<CHECK>","user_info":{"userId":0}})",
                         "网络连接失败"},
        // Nested far deeper than any reply: refused, and the program goes on.
        RefusedLoginCase{"DeeplyNested", testsupport::NestedArrays(150000), "网络连接失败"},
        RefusedLoginCase{"DeeplyNestedGzip",
                         R"({"result":true,"checkCode":"<CHECK>","user_info":)" +
                             testsupport::NestedArrays(150000) + "}",
                         "网络连接失败", true}),
    testsupport::CaseName<RefusedLoginCase>);

TEST_F(NetLoginHandlerTest, OtherArgumentsGetNoAnswer) {
  serveLogin(AcceptedLoginReply());
  // Each shape is one way to be wrong: too few arguments, an int for the bool, an int for the
  // password, or one argument too many.
  const std::vector<std::vector<CefValueType>> shapes = {
      {VTYPE_STRING, VTYPE_STRING},
      {VTYPE_STRING, VTYPE_STRING, VTYPE_INT},
      {VTYPE_STRING, VTYPE_INT, VTYPE_BOOL},
      {VTYPE_STRING, VTYPE_STRING, VTYPE_BOOL, VTYPE_BOOL},
  };
  for (const std::vector<CefValueType>& shape : shapes) {
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(u"JsExt.NetLogin");
    for (size_t i = 0; i < shape.size(); ++i) {
      if (shape[i] == VTYPE_STRING) message->GetArgumentList()->SetString(i, u"x");
      if (shape[i] == VTYPE_INT) message->GetArgumentList()->SetInt(i, 1);
      if (shape[i] == VTYPE_BOOL) message->GetArgumentList()->SetBool(i, true);
    }
    sendFromPage(message);
  }
  // Besides getting no answer, no shape may reach the server or touch the session.
  EXPECT_TRUE(answers().empty());
  EXPECT_TRUE(loginRequests().empty());
  EXPECT_EQ(engine_.getCurUserId(), testsupport::kTestUserId);
}

}  // namespace
}  // namespace speech
