/*
 * Tests both logins against a local HTTP server. They cover the exact query each login kind
 * builds, that every text reaches the server intact, which replies each login accepts, how
 * mistyped reply members fall back to defaults, and how saveUser creates and then updates rows in
 * a temporary system database. The fixture pins the engine's local time so the enciphered
 * TIMESTAMP can be predicted. serve() makes the server build the check code from the MACHINEID and
 * UUID the request actually sent, so a valid reply needs no prior knowledge of the random UUID.
 */
#include "webapi/check_user_login_request.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/codecs.h"
#include "core/text.h"
#include "db/field.h"
#include "db/record_set.h"
#include "platform/uuid.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_database.h"
#include "tests/support/web_api_fixture.h"

namespace webapi {
namespace {

using testsupport::RecordedRequest;
using testsupport::Reply;

constexpr int64_t kLoginNow = 1420070400;  // 2015-01-01 08:00:00 in Asia/Shanghai

class LoginRequestTest : public testsupport::WebApiFixture {
 protected:
  // Pinning the clock makes the TIMESTAMP parameter reproducible, so whole URLs can be compared.
  LoginRequestTest() { engine_.setLocalNow(kLoginNow); }

  template <typename Request>
  std::unique_ptr<Request> make() {
    // Each request targets the fixture's server and uses the fixture's engine, so saveUser writes
    // into the test's own system database.
    return std::make_unique<Request>(server_.baseUrl(), engine_);
  }

  // Serves body for both logins; "<CHECK>" in it becomes the check code of the request.
  void serve(const std::string& body, const std::string& checkPlainSuffix = "") {
    // Both actions get the same route, so a case can drive either login with one call.
    for (const char* action : {"checkUserLogin", "checkTeacherLogin"}) {
      server_.route("GET", std::string("/index.do?action=") + action,
                    [body, checkPlainSuffix](const RecordedRequest& r) {
                      // The check code is computed from the request's own values; a suffix such as
                      // "@" adds a third piece and must make the user login refuse it.
                      const std::string check =
                          core::DesEncryptHex(r.queryValue("MACHINEID") + "@" +
                                              r.queryValue("UUID") + checkPlainSuffix);
                      return Reply::json(core::ReplaceAll(body, "<CHECK>", check));
                    });
    }
  }

  // The column x of query's rows on the system database joined by ";"; nulls as "NULL".
  std::string systemRows(const std::string& query) {
    // One text column named x, closed by the kEnd field, matching the single value the wrapped
    // query selects.
    static const sql::Field kLoginRowsColumn[] = {sql::Field("x", sql::FieldType::kText),
                                                  sql::Field(sql::FieldUse::kEnd)};
    sql::RecordSet rows(engine_.openSystemDatabase().getHandle(), kLoginRowsColumn);
    // group_concat folds all rows into one string, so a whole table can be compared in one
    // expectation.
    rows.query("select group_concat(ifnull(x, 'NULL'), ';') from (" + query + ")");
    const sql::Value* value = rows.firstValue();
    return value == nullptr ? std::string() : value->asString();
  }
};

struct LoginUrlCase {
  std::string name;
  bool teacher;
  std::string token;
  int loginType;
  std::string expectedParams;  // after the endpoint, "<TS>" and "<UUID>" filled in
};
// Lets gtest print the case name instead of the raw bytes of the struct.
void PrintTo(const LoginUrlCase& c, std::ostream* os) { *os << c.name; }

class LoginUrlTest : public LoginRequestTest, public ::testing::WithParamInterface<LoginUrlCase> {};

TEST_P(LoginUrlTest, SendsTheParametersInOrder) {
  const LoginUrlCase& c = GetParam();
  std::unique_ptr<LoginRequest> request;
  if (c.teacher) {
    request = make<CheckTeacherLoginRequest>();
  } else {
    request = make<CheckUserLoginRequest>();
  }
  // The same user, password and machine id are used in every case, so only the token and the kind
  // vary.
  request->setParams("u", "p", true, c.token, "m", c.loginType);
  // The expected TIMESTAMP is recomputed from the pinned time; it must be 32 upper-case hex
  // characters.
  const std::string stamp = core::DesEncryptHex(core::LocalDateTime14(kLoginNow));
  ASSERT_EQ(stamp.size(), 32u);
  EXPECT_EQ(stamp, core::ToUpperAscii(stamp));
  EXPECT_TRUE(platform::IsUuidText(request->uuid()));
  // Replacing "A" with "a" must change nothing, so the UUID carries no upper-case A.
  EXPECT_EQ(request->uuid(), core::ReplaceAll(request->uuid(), "A", "a"));
  std::string expected = core::ReplaceAll(c.expectedParams, "<TS>", stamp);
  expected = core::ReplaceAll(expected, "<UUID>", request->uuid());
  const std::string action = c.teacher ? "checkTeacherLogin" : "checkUserLogin";
  EXPECT_EQ(request->url(), server_.baseUrl() + "index.do?action=" + action + expected);
  // Calling url() twice on one object must give the same result, because the UUID and the
  // timestamp are not renewed per call.
  EXPECT_EQ(request->url(), request->url());
}

// The last case shows that a token is ignored when the kind is the password kind.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginUrlTest,
    ::testing::Values(
        LoginUrlCase{"UserPassword", false, "", 0,
                     "&userName=u&pwd=p&MACHINEID=m&TIMESTAMP=<TS>&UUID=<UUID>&clientVer=20&"
                     "loginType=0"},
        LoginUrlCase{"TeacherPassword", true, "", 0,
                     "&userName=u&pwd=p&MACHINEID=m&TIMESTAMP=<TS>&UUID=<UUID>&clientVer=21&"
                     "loginType=0"},
        LoginUrlCase{"ArgToken", false, "T", 1,
                     "&userName=&pwd=&MACHINEID=m&TIMESTAMP=<TS>&UUID=<UUID>&clientVer=20&token="
                     "T&loginType=1"},
        LoginUrlCase{"SingleSignOnToken", false, "T", 2,
                     "&userName=&pwd=&MACHINEID=m&TIMESTAMP=<TS>&UUID=<UUID>&clientVer=20&token="
                     "T&loginType=2"},
        LoginUrlCase{"TeacherToken", true, "T", 1,
                     "&userName=&pwd=&MACHINEID=m&TIMESTAMP=<TS>&UUID=<UUID>&clientVer=21&token="
                     "T&loginType=1"},
        LoginUrlCase{"TokenWithPasswordKindIsPassword", false, "T", 0,
                     "&userName=u&pwd=p&MACHINEID=m&TIMESTAMP=<TS>&UUID=<UUID>&clientVer=20&"
                     "loginType=0"}),
    testsupport::CaseName<LoginUrlCase>);

TEST_F(LoginRequestTest, TwoRequestsTakeDifferentUuids) {
  // Each object draws its own UUID in its constructor.
  EXPECT_NE(make<CheckUserLoginRequest>()->uuid(), make<CheckUserLoginRequest>()->uuid());
}

TEST_F(LoginRequestTest, ServerReadsEveryTextBackIntact) {
  // A refusal is enough here; only the query the server received is inspected.
  serve(R"({"result":false})");
  const std::string chinese = "\xE5\xBC\xA0\xE4\xB8\x89";  // UTF-8, as the page sends it
  auto request = make<CheckUserLoginRequest>();
  // The password and the machine id hold "&", "=", "+", "%", "#" and a space, each of which would
  // split or change a raw query value.
  request->setParams(chinese, "a&b+c%=#d e", false, "", "m&=", 0);
  // Each byte of the UTF-8 name appears as "%XX" in upper-case hex.
  EXPECT_NE(request->url().find("&userName=%E5%BC%A0%E4%B8%89&pwd="), std::string::npos);
  ASSERT_TRUE(request->get());
  const RecordedRequest sent = server_.lastRequest();
  // The server decodes every value back to the exact bytes given to setParams.
  EXPECT_EQ(sent.queryValue("userName"), chinese);
  EXPECT_EQ(sent.queryValue("pwd"), "a&b+c%=#d e");
  EXPECT_EQ(sent.queryValue("MACHINEID"), "m&=");
  EXPECT_EQ(sent.queryValue("clientVer"), "20");

  auto tokenLogin = make<CheckUserLoginRequest>();
  // A token login of kind 2 whose token holds "&" and "=" must reach the server intact.
  tokenLogin->setParams("", "", false, "t&k=1", "m", 2);
  ASSERT_TRUE(tokenLogin->get());
  EXPECT_EQ(server_.lastRequest().queryValue("token"), "t&k=1");
  EXPECT_EQ(server_.lastRequest().queryValue("loginType"), "2");
}

struct LoginOkCase {
  std::string name;
  std::string body;
  std::string checkSuffix;  // appended to "<machine>@<uuid>" before enciphering
  bool userOk;
  bool teacherOk;
};
void PrintTo(const LoginOkCase& c, std::ostream* os) { *os << c.name; }

class LoginOkTest : public LoginRequestTest, public ::testing::WithParamInterface<LoginOkCase> {};

TEST_P(LoginOkTest, AcceptsOnlyAMatchingReply) {
  const LoginOkCase& c = GetParam();
  serve(c.body, c.checkSuffix);
  auto user = make<CheckUserLoginRequest>();
  user->setParams("u", "p", false, "", "m", 0);
  // The transfer result is not asserted, because isLoginOk alone decides each case, including the
  // non-JSON body.
  user->get();
  EXPECT_EQ(user->isLoginOk(), c.userOk);
  auto teacher = make<CheckTeacherLoginRequest>();
  teacher->setParams("u", "p", false, "", "m", 0);
  teacher->get();
  EXPECT_EQ(teacher->isLoginOk(), c.teacherOk);
}

// Every reply that breaks only the check code is still accepted by the teacher login, which never
// reads it.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginOkTest,
    ::testing::Values(
        LoginOkCase{"MatchingCheckCode", R"({"result":true,"checkCode":"<CHECK>"})", "", true,
                    true},
        LoginOkCase{"NoCheckCode", R"({"result":true})", "", false, true},
        LoginOkCase{"TrailingSeparator", R"({"result":true,"checkCode":"<CHECK>"})", "@", false,
                    true},
        LoginOkCase{"CheckCodeNotAText", R"({"result":true,"checkCode":5})", "", false, true},
        LoginOkCase{"CheckCodeOfAnotherLogin", R"({"result":true,"checkCode":"0123ABCD"})", "",
                    false, true},
        LoginOkCase{"ResultFalse", R"({"result":false,"checkCode":"<CHECK>"})", "", false, false},
        LoginOkCase{"ResultNotBoolean", R"({"result":1,"checkCode":"<CHECK>"})", "", false, false},
        LoginOkCase{"NotJson", "<html>", "", false, false}),
    testsupport::CaseName<LoginOkCase>);

TEST_F(LoginRequestTest, RefusesACheckCodeWithTheUuidInUpperCase) {
  // This route enciphers the UUID in upper case, so only the letter case differs from a valid
  // check code.
  server_.route("GET", "/index.do?action=checkUserLogin", [](const RecordedRequest& r) {
    return Reply::json(R"({"result":true,"checkCode":")" +
                       core::DesEncryptHex("m@" + core::ToUpperAscii(r.queryValue("UUID"))) +
                       "\"}");
  });
  auto request = make<CheckUserLoginRequest>();
  request->setParams("u", "p", false, "", "m", 0);
  ASSERT_TRUE(request->get());
  EXPECT_FALSE(request->isLoginOk());
}

TEST_F(LoginRequestTest, ReadsTheAcceptedReply) {
  // The reply uses limit values: the largest uint64 as session key, 2^32 + 1 as userId, a padded
  // area and an orderType with trailing letters.
  serve(R"({"result":true,"checkCode":"<CHECK>","sessionKey":18446744073709551615,)"
        R"("oss_info":")" +
        core::DesEncryptHex("id@secret@bucket") +
        R"(","user_info":{"userId":4294967297,)"
        R"("gradeName":"g","username":"n","area":" a ","cityId":"c","orderType":"12x",)"
        R"("userMsg":")" +
        core::DesEncryptHex("hello") + R"(","moduleList":"a@1,,b@2,"}})");
  auto request = make<CheckUserLoginRequest>();
  request->setParams("u", "p", false, "", "m", 0);
  ASSERT_TRUE(request->get());
  ASSERT_TRUE(request->isLoginOk());
  EXPECT_EQ(request->sessionKey(), 18446744073709551615u);
  EXPECT_EQ(request->ossInfo(), "id@secret@bucket");
  // 4294967297 is 2^32 + 1, so its low 32 bits give 1.
  EXPECT_EQ(request->userId(), 1);
  EXPECT_EQ(request->gradeName(), "g");
  EXPECT_EQ(request->username(), "n");
  // Only saveUser trims area; the accessor returns the text as sent.
  EXPECT_EQ(request->area(), " a ");
  EXPECT_EQ(request->cityId(), "c");
  EXPECT_EQ(request->orderType(), 12);
  EXPECT_EQ(request->userMsg(), "hello");
  // The empty pieces between and after the commas are dropped.
  EXPECT_EQ(request->moduleList(), (std::vector<std::string>{"a@1", "b@2"}));
  // An accepted result gives no message, even if one were present.
  EXPECT_EQ(request->errorMessage(), "");
}

struct LoginMemberCase {
  std::string name;
  std::string members;  // inside the reply object, after "result"
  uint64_t sessionKey;
  int userId;
  int orderType;
};
void PrintTo(const LoginMemberCase& c, std::ostream* os) { *os << c.name; }

class LoginMemberTest : public LoginRequestTest,
                        public ::testing::WithParamInterface<LoginMemberCase> {};

TEST_P(LoginMemberTest, MembersOfAnotherTypeReadAsDefaults) {
  const LoginMemberCase& c = GetParam();
  // setParams is not called; the teacher login accepts on "result" alone, so the defaults are
  // enough.
  serve(R"({"result":true,)" + c.members + "}");
  auto request = make<CheckTeacherLoginRequest>();
  ASSERT_TRUE(request->get());
  EXPECT_EQ(request->sessionKey(), c.sessionKey);
  EXPECT_EQ(request->userId(), c.userId);
  EXPECT_EQ(request->orderType(), c.orderType);
}

// Negative and fractional numbers fail the unsigned reads and give 0. A numeric orderType is not a
// text and gives 0. A user_info that is not an object hides every profile member.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginMemberTest,
    ::testing::Values(
        LoginMemberCase{"NegativeKey", R"("sessionKey":-5,"user_info":{"userId":-1})", 0, 0, 0},
        LoginMemberCase{"FractionalKey", R"("sessionKey":12.5,"user_info":{"userId":7.5})", 0, 0,
                        0},
        LoginMemberCase{"NumberOrderType", R"("sessionKey":9,"user_info":{"orderType":12})", 9, 0,
                        0},
        LoginMemberCase{"TextOrderType", R"("user_info":{"userId":7,"orderType":"x12"})", 0, 7, 0},
        LoginMemberCase{"UserInfoNotAnObject", R"("user_info":"userId")", 0, 0, 0}),
    testsupport::CaseName<LoginMemberCase>);

TEST_F(LoginRequestTest, ErrorMessageOnlyForARefusal) {
  const struct {
    std::string body;
    std::string message;
  } cases[] = {
      {R"({"result":false,"msg":"no"})", "no"},
      {R"({"result":true,"msg":"no"})", ""},
      {R"({"result":false})", ""},
      {R"({"result":false,"msg":3})", ""},
  };
  for (const auto& c : cases) {
    // The route is replaced on each pass, so each new request sees only that case's body.
    server_.route("GET", "/index.do?action=checkTeacherLogin", Reply::json(c.body));
    auto request = make<CheckTeacherLoginRequest>();
    ASSERT_TRUE(request->get());
    EXPECT_EQ(request->errorMessage(), c.message) << c.body;
    // None of the bodies has a sessionKey, so even the accepted one yields 0.
    EXPECT_EQ(request->sessionKey(), 0u) << c.body;
  }
}

TEST_F(LoginRequestTest, FailedTransferGivesDefaults) {
  // A base URL that refuses connections makes the transfer fail, leaving no reply to read.
  auto request = std::make_unique<CheckTeacherLoginRequest>(server_.refusedBaseUrl(), engine_);
  EXPECT_FALSE(request->get());
  EXPECT_FALSE(request->isLoginOk());
  EXPECT_EQ(request->errorMessage(), "");
  EXPECT_EQ(request->userId(), 0);
  EXPECT_FALSE(request->saveUser());
}

// A user record with every member saveUser needs; "<CLASS>" is the className member.
std::string LoginUserReply(const std::string& name, const std::string& classMember) {
  // The className member is left to the caller, so a test can omit it or give it the wrong type.
  return R"({"result":true,"user_info":{"userId":77,"username":")" + name +
         R"(","userNames":"N","pwd":"secret","picurl":"p","gradeName":"g","area":"  a  ")" +
         classMember + "}}";
}

TEST_F(LoginRequestTest, SaveUserCreatesThenUpdatesTheUsersRows) {
  // The eight stamps are concatenated without separators, so empty stamps collapse into a single
  // empty field.
  const std::string users =
      "select userId || '|' || username || '|' || userNames || '|' || pwd || '|' || picurl || "
      "'|' || gradeName || '|' || area || '|' || className || '|' || isRememberMe || '|' || "
      "curBookId || '|' || taskListTimeStamp || taskRemarkTimeStamp || resultListTimeStamp || "
      "bookCatalogTimeStamp || partAbcCatalogTimeStamp || testCatalogTimeStamp || "
      "evaluationTimeStamp || testHistoryTimeStamp as x from ovt_user";
  const std::string ext =
      "select userId || '|' || curBookExtId || '|' || curBookPhonicsId || '|' || "
      "filmTrackCatalogTimeStamp || filmSharedTrackTimeStamp || '|' || "
      "ifnull(curBookExerciseId, 'NULL') as x from ovt_user_ext";

  serve(LoginUserReply("first", R"(,"className":"c")"));
  auto first = make<CheckTeacherLoginRequest>();
  first->setParams("u", "p", true, "", "m", 0);
  ASSERT_TRUE(first->get());
  ASSERT_TRUE(first->saveUser());
  // pwd is kept because remember-me was chosen, and area is trimmed to "a". A new row has
  // curBookId 0 and empty stamps.
  EXPECT_EQ(systemRows(users), "77|first|N|secret|p|g|a|c|1|0|");
  // saveUser never sets curBookExerciseId, so it stays null.
  EXPECT_EQ(systemRows(ext), "77|0|0||NULL");

  // These values are changed so the second login can show that an update keeps them.
  testsupport::Exec(engine_.systemDatabase(),
                    "update ovt_user set curBookId = 5, taskListTimeStamp = 's'; "
                    "update ovt_user_ext set curBookExtId = 6");
  serve(LoginUserReply("second", R"(,"className":"d")"));
  auto second = make<CheckTeacherLoginRequest>();
  second->setParams("u", "p", false, "", "m", 0);
  ASSERT_TRUE(second->get());
  ASSERT_TRUE(second->saveUser());
  // Without remember-me, pwd becomes empty and isRememberMe 0. The name and class are rewritten,
  // while curBookId 5 and the stamp 's' survive.
  EXPECT_EQ(systemRows(users), "77|second|N||p|g|a|d|0|5|s");
  // The extension row already exists, so its changed curBookExtId of 6 is left alone.
  EXPECT_EQ(systemRows(ext), "77|6|0||NULL");
}

TEST_F(LoginRequestTest, SaveUserWritesNothingWithoutEveryMember) {
  // The first body lacks className and the second gives it as a number; both must fail.
  for (const std::string& classMember : {std::string(), std::string(R"(,"className":1)")}) {
    serve(LoginUserReply("n", classMember));
    auto request = make<CheckTeacherLoginRequest>();
    ASSERT_TRUE(request->get());
    EXPECT_FALSE(request->saveUser());
    // Neither table may gain a row when a member is bad.
    EXPECT_EQ(systemRows("select count(*) as x from ovt_user"), "0");
    EXPECT_EQ(systemRows("select count(*) as x from ovt_user_ext"), "0");
  }
}

}  // namespace
}  // namespace webapi
