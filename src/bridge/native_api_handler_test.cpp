/*
 * Tests native dispatch through BridgeFixture: calls go through the page object from page contexts
 * loaded at chosen URLs, so the origin check, the argument-kind check and the bodies run as they
 * do for a page. One test sweeps the whole native table across a list of origins, parameterized
 * cases probe single argument kinds, and the remaining tests check specific answers and the engine
 * state a body changes or leaves alone.
 */
#include "bridge/native_api_handler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bridge/bridge_fixture.h"
#include "bridge/native_functions.h"
#include "core/running_engine.h"
#include "core/service_origins.h"
#include "platform/code_page.h"
#include "platform/update_tool_test_controls.h"
#include "tests/support/case_name.h"

namespace bridge {
namespace {

// Shorthands for the script values passed as arguments.
CefRefPtr<CefV8Value> Int(int value) { return CefV8Value::CreateInt(value); }
CefRefPtr<CefV8Value> Num(double value) { return CefV8Value::CreateDouble(value); }
CefRefPtr<CefV8Value> Text(const std::u16string& value) { return CefV8Value::CreateString(value); }
CefRefPtr<CefV8Value> Null() { return CefV8Value::CreateNull(); }
CefRefPtr<CefV8Value> Undefined() { return CefV8Value::CreateUndefined(); }

// Each byte becomes one char16_t code unit, which suits the ASCII names of the table.
std::u16string Wide(const char* name) { return std::u16string(name, name + strlen(name)); }

// A value that passes the test of kind.
CefRefPtr<CefV8Value> ValidArgument(ArgKind kind) {
  switch (kind) {
    case ArgKind::kInt:
      return Int(1);
    case ArgKind::kNum:
      return Num(1.5);
    case ArgKind::kTextU:
    case ArgKind::kTextA:
      return Text(u"x");
    case ArgKind::kFn:
      // A real script function, so a function-kind parameter accepts it.
      return platform::CreateScriptFunction();
    case ArgKind::kFnOrNull:
      // Null is enough for a kFnOrNull parameter and needs no function object, as the NullCallback
      // case confirms.
      return Null();
    case ArgKind::kUnchecked:
      // kUnchecked accepts any value, so undefined is enough.
      return Undefined();
  }
  // Reached only for a kind value outside the listed enumerators.
  return Undefined();
}

// Maps a table's declared answer kind to the matching V8 type test; kNone expects undefined, which
// is what the script sees when Execute leaves retval unset.
bool HasAnswerKind(const CefRefPtr<CefV8Value>& value, AnswerKind kind) {
  switch (kind) {
    case AnswerKind::kBool:
      return value->IsBool();
    case AnswerKind::kInt:
      return value->IsInt();
    case AnswerKind::kTextU:
    case AnswerKind::kTextA:
      return value->IsString();
    case AnswerKind::kArray:
      return value->IsArray();
    case AnswerKind::kNone:
      return value->IsUndefined();
  }
  return false;
}

class NativeDispatchTest : public BridgeFixture {};

// Every function of the table answers a page of the pseudo-origin with a value of its kind,
// and one of another host with the exception, its body never run.
TEST_F(NativeDispatchTest, EveryFunctionAnswersTheProgramsPagesAndNoOtherPage) {
  // Pins the table's size, so adding or removing a native function fails here until the number is
  // updated.
  ASSERT_EQ(NativeFunctions().size(), 104u);
  struct Origin {
    const char16_t* url;
    bool trusted;
  };
  // The accepted origins are the local pseudo-origin and the exact scheme, host and port of the
  // fixture's two base URLs; the :443 case shows https's default port written out is accepted.
  const Origin origins[] = {
      {u"http://brevalle.local/webteacher/login.html", true},
      {u"http://127.0.0.1:8080/api/index.do", true},
      {u"https://ovt.example.test/sso/page.html", true},
      {u"http://foreign.example/page.html", false},
      {u"ftp://ovt.example.test/page.html", false},
      {u"http://brevalle.local.foreign.example/webteacher/login.html", false},
      // The service's origins are scheme, host and port together.
      {u"http://127.0.0.1:8081/api/index.do", false},
      {u"https://127.0.0.1:8080/api/index.do", false},
      {u"http://ovt.example.test/sso/page.html", false},
      {u"https://ovt.example.test:8443/sso/page.html", false},
      {u"https://ovt.example.test:443/sso/page.html", true},
  };
  for (const Origin& origin : origins) {
    // Each origin loads a fresh page in the main frame, and every table entry is then called from
    // that page's context.
    CefRefPtr<CefV8Context> page = pageAt(origin.url);
    for (const NativeFunction& f : NativeFunctions()) {
      const std::u16string name = Wide(f.name);
      SCOPED_TRACE(
          std::string(f.name) + " from " +
          std::string(origin.url, origin.url + std::char_traits<char16_t>::length(origin.url)));
      CefV8ValueList arguments;
      // Arguments built from the declared parameter kinds pass ArgumentsFit, so a refusal on a
      // foreign origin can only come from the page check.
      for (const NativeParam& p : f.params) arguments.push_back(ValidArgument(p.kind));
      // sendMessage needs a name that is not empty.
      if (name == u"sendMessage") arguments[0] = Text(u"JsExt.Nothing");
      const platform::ScriptCallResult result = call(name, arguments, page);
      // declared means the name exists on the page object; handled means Execute returned true,
      // which it does for every call.
      ASSERT_TRUE(result.declared);
      EXPECT_TRUE(result.handled);
      if (origin.trusted) {
        ASSERT_FALSE(result.threw)
            << platform::WideToMultiByte(platform::CodePage::kUtf8, result.exception);
        // The answer kind shows that the body actually ran and answered.
        EXPECT_TRUE(HasAnswerKind(result.value, f.answer));
      } else {
        // A foreign page must get the fixed refusal text, not some exception raised by a body.
        EXPECT_TRUE(result.threw);
        EXPECT_EQ(result.exception, kInvalidMethodArguments);
      }
    }
  }
}

TEST_F(NativeDispatchTest, AForeignPageRunsNoBody) {
  // userLogout clears loggedIn, so the flag shows whether the body ran: the foreign page leaves it
  // true, and the pseudo-origin page clears it.
  engine_.loggedIn = true;
  EXPECT_TRUE(call(u"userLogout", {}, pageAt(u"http://foreign.example/x.html")).threw);
  EXPECT_TRUE(engine_.loggedIn);
  EXPECT_FALSE(call(u"userLogout", {}, pageAt(u"http://brevalle.local/x.html")).threw);
  EXPECT_FALSE(engine_.loggedIn);
}

TEST_F(NativeDispatchTest, ExtraServiceHostsAreTrusted) {
  CefRefPtr<CefV8Context> partner = pageAt(u"https://partner.example/sso.html");
  EXPECT_TRUE(call(u"getCurUserId", {}, partner).threw);
  // Adding the host makes IsServiceOrigin accept the partner page; resetting to empty afterwards
  // keeps later tests from accepting it.
  core::SetExtraServiceHosts({"partner.example"});
  EXPECT_FALSE(call(u"getCurUserId", {}, partner).threw);
  core::SetExtraServiceHosts({});
}

// One argument case: a name for the test name, the native called from the fixture's default page,
// its arguments, and whether the call may run.
struct KindCase {
  std::string name;
  const char16_t* function;
  std::vector<CefRefPtr<CefV8Value>> arguments;
  bool accepted;
};

// Lets GoogleTest print a case by its name instead of by its raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class NativeKindTest : public BridgeFixture, public testing::WithParamInterface<KindCase> {};

TEST_P(NativeKindTest, ArgumentsMustFitTheirKinds) {
  const KindCase& c = GetParam();
  const platform::ScriptCallResult result = call(c.function, c.arguments);
  // Only whether the call threw is checked; an accepted call's answer is not inspected.
  EXPECT_EQ(result.threw, !c.accepted);
  if (!c.accepted) {
    EXPECT_EQ(result.exception, kInvalidMethodArguments);
  }
}

// A double with a whole value passes as an integer, but 5.5 and the digit text "5" do not. NaN and
// negative infinity are refused as saveIntegrationValue's fourth argument, while Int(90) passes.
// downloadUnitZipFile's last argument takes null but not text, and three arguments miss its exact
// count. createUuid and isRealTimeEvalMode take any arguments. sendMessage refuses an empty or
// non-text name but accepts a non-array second argument.
INSTANTIATE_TEST_SUITE_P(
    Cases, NativeKindTest,
    testing::Values(
        KindCase{"WholeNumber", u"setUserCurBook", {Int(5)}, true},
        KindCase{"WholeDouble", u"setUserCurBook", {Num(5.0)}, true},
        KindCase{"Fraction", u"setUserCurBook", {Num(5.5)}, false},
        KindCase{"DigitText", u"setUserCurBook", {Text(u"5")}, false},
        KindCase{"NoArgument", u"setUserCurBook", {}, false},
        KindCase{"WholeFraction", u"saveIntegrationValue", {Int(1), Int(2), Int(3), Int(90)}, true},
        KindCase{"NotANumber",
                 u"saveIntegrationValue",
                 {Int(1), Int(2), Int(3), Num(std::nan(""))},
                 false},
        KindCase{
            "Infinity", u"saveIntegrationValue", {Int(1), Int(2), Int(3), Num(-HUGE_VAL)}, false},
        KindCase{
            "NullCallback", u"downloadUnitZipFile", {Int(5), Int(1203), Text(u"p"), Null()}, true},
        KindCase{"TextCallback",
                 u"downloadUnitZipFile",
                 {Int(5), Int(1203), Text(u"p"), Text(u"f")},
                 false},
        KindCase{"ThreeArguments", u"downloadUnitZipFile", {Int(5), Int(1203), Text(u"p")}, false},
        KindCase{"UuidTakesAnything", u"createUuid", {Text(u"x"), Int(3)}, true},
        KindCase{"EvalModeTakesAnything", u"isRealTimeEvalMode", {Null()}, true},
        KindCase{"MessageWithoutName", u"sendMessage", {Text(u"")}, false},
        KindCase{"MessageNameNotText", u"sendMessage", {Int(1)}, false},
        KindCase{"MessageWithoutArray", u"sendMessage", {Text(u"JsExt.X"), Int(1)}, true}),
    testsupport::CaseName<KindCase>);

TEST_F(NativeDispatchTest, AnUnknownNameRaises) {
  // Calls the handler directly, not through the page object, to see its out-parameters.
  CefRefPtr<NativeApiHandler> handler = new NativeApiHandler(app_);
  CefRefPtr<CefV8Value> retval;
  std::u16string exception;
  ASSERT_TRUE(platform::RunOnThreadAndWait(TID_RENDERER, [&] {
    // Enter makes context_ the current context, which Execute reads with GetCurrentContext.
    context_->Enter();
    EXPECT_TRUE(handler->Execute(u"getNothing", nullptr, {}, retval, exception));
    context_->Exit();
  }));
  EXPECT_EQ(exception, kInvalidMethodArguments);
  // A refused call leaves retval unset.
  EXPECT_FALSE(retval);
}

TEST_F(NativeDispatchTest, AnswersAndArguments) {
  const platform::ScriptCallResult uuid = call(u"createUuid");
  // 36 characters is the length of the hyphenated UUID text form.
  EXPECT_EQ(uuid.value->GetStringValue().size(), 36u);
  const platform::ScriptCallResult messages = call(u"getUserMsgNum");
  // A fresh engine reports no user messages.
  EXPECT_EQ(messages.value->GetIntValue(), 0);
  EXPECT_TRUE(call(u"isRealTimeEvalMode").value->GetBoolValue());

  // Text-A: the page's "中" is D6 D0 in the ANSI code page, and ANSI comes back as "中".
  EXPECT_EQ(call(u"Base64encode", {Text(u"中")}).value->GetStringValue(), u"1tA=");
  EXPECT_EQ(call(u"Base64decode", {Text(u"1tA=")}).value->GetStringValue(), u"中");
  EXPECT_EQ(call(u"Base64encode", {Text(u"abc")}).value->GetStringValue(), u"YWJj");
  // Decoded data that begins with a zero byte is an empty text.
  EXPECT_EQ(call(u"Base64decode", {Text(u"AEE=")}).value->GetStringValue(), u"");
  // Text-U: the module key reaches the engine as UTF-8.
  engine_.setUserModuleList({"\xE4\xB8\xAD@7"});
  // The stored entry pairs the UTF-8 key with 7 after "@", so a lookup with the page's "中" finds
  // the mask 7.
  EXPECT_EQ(call(u"getUserModuleMaskByMId", {Text(u"中")}).value->GetIntValue(), 7);

  // Unit download: [handle, progress], the handle empty while nothing is kept.
  const platform::ScriptCallResult download =
      call(u"downloadUnitZipFile", {Int(5), Int(1203), Text(u"p"), Null()});
  ASSERT_TRUE(download.value->IsArray());
  EXPECT_EQ(download.value->GetArrayLength(), 2);
  EXPECT_EQ(download.value->GetValue(0)->GetStringValue(), u"");
  EXPECT_EQ(download.value->GetValue(1)->GetIntValue(), 0);
}

TEST_F(NativeDispatchTest, StateBeforeLoginAndAfterLogout) {
  // Before any login, the session key reads as the text "-1", while the user id and order type are
  // the integer -1 and a module mask is 0.
  EXPECT_EQ(call(u"getSessionKey").value->GetStringValue(), u"-1");
  EXPECT_EQ(call(u"getCurUserId").value->GetIntValue(), -1);
  EXPECT_EQ(call(u"getUserModuleMaskByMId", {Text(u"M_04")}).value->GetIntValue(), 0);
  EXPECT_EQ(call(u"getCurUserOrderType").value->GetIntValue(), -1);
  // These are the values the fixture passes to configure.
  EXPECT_EQ(call(u"getServerUrl").value->GetStringValue(), u"http://127.0.0.1:8080/api/");
  EXPECT_EQ(call(u"getApiUrl").value->GetStringValue(), u"https://ovt.example.test/ovt/");
  EXPECT_EQ(call(u"getClientVersion").value->GetStringValue(), u"v1.1");
  // With no update known, both fields are empty strings.
  EXPECT_EQ(call(u"getNewVersionInfo").value->GetStringValue(),
            u"{\"versionNo\":\"\",\"versionRemark\":\"\"}");
  // "禱" is B6 5C: its second byte must not be read as a backslash to escape.
  engine_.setUpdateInfo(true, "1.2", "\xD6\xD0 \"new\" \xB6\x5C");
  // The remark's quotes come back escaped inside the JSON, and its ANSI bytes come back as the
  // characters they encode.
  EXPECT_EQ(call(u"getNewVersionInfo").value->GetStringValue(),
            u"{\"versionNo\":\"1.2\",\"versionRemark\":\"中 \\\"new\\\" 禱\"}");

  // A logout keeps the user, the key and the session; only the flag and the tokens go.
  engine_.switchUser(12);
  // 9876543210 is above 2147483647, so it can only come back intact as text, not as a 32-bit int.
  engine_.setSessionKey(9876543210);
  engine_.loggedIn = true;
  engine_.setArgToken("arg");
  EXPECT_TRUE(call(u"userLogout").value->GetBoolValue());
  EXPECT_FALSE(engine_.loggedIn);
  EXPECT_EQ(call(u"getArgToken").value->GetStringValue(), u"");
  engine_.setZorqToken("sso");
  // The second logout clears the token that was set after the first one.
  call(u"userLogout");
  EXPECT_EQ(call(u"getZorqToken").value->GetStringValue(), u"");
  // The key and the user id survive both logouts unchanged.
  EXPECT_EQ(call(u"getSessionKey").value->GetStringValue(), u"9876543210");
  EXPECT_EQ(call(u"getCurUserId").value->GetIntValue(), 12);
}

TEST_F(NativeDispatchTest, UpdateCheckWithoutWindowOnlyForAnOptionalUpdate) {
  // Clears the recorded updater calls so the checks start from none.
  platform::ResetUpdaterForTesting();
  EXPECT_TRUE(call(u"checkUpdateWithoutUi").value->GetBoolValue());
  // Without update info, the call still answers true but starts no updater.
  EXPECT_TRUE(platform::UpdaterCalls().empty());
  engine_.setUpdateInfo(true, "1.2", "");
  EXPECT_TRUE(call(u"checkUpdateWithoutUi").value->GetBoolValue());
  // Once update info is set, the call makes exactly one updater call.
  ASSERT_EQ(platform::UpdaterCalls().size(), 1u);
  EXPECT_EQ(platform::UpdaterCalls()[0].function, "check_update_without_ui");
  // Clears the record again so later tests see no updater calls.
  platform::ResetUpdaterForTesting();
}

}  // namespace
}  // namespace bridge
