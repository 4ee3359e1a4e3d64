#include "platform/cef_v8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine_test_controls.h"
#include "tests/support/scoped_engine.h"

namespace {

// Each row gives the expected IsInt, IsDouble and GetIntValue; the boundary rows pin the range
// check at INT32_MIN (included) and 2^31 (excluded).
TEST(ScriptValue, NumbersAreIntWhenIntegralAndInRange) {
  struct Case {
    const char* what;
    CefRefPtr<CefV8Value> value;
    bool isInt;
    bool isDouble;
    int intValue;
  };
  const Case cases[] = {
      {"int 5", CefV8Value::CreateInt(5), true, true, 5},
      {"double 5.0", CefV8Value::CreateDouble(5.0), true, true, 5},
      {"double 5.5", CefV8Value::CreateDouble(5.5), false, true, 0},
      {"double -3.0", CefV8Value::CreateDouble(-3.0), true, true, -3},
      {"lowest int", CefV8Value::CreateDouble(-2147483648.0), true, true, INT32_MIN},
      {"one past the highest int", CefV8Value::CreateDouble(2147483648.0), false, true, 0},
      {"NaN", CefV8Value::CreateDouble(std::nan("")), false, true, 0},
      {"infinity", CefV8Value::CreateDouble(std::numeric_limits<double>::infinity()), false, true,
       0},
      {"text 5", CefV8Value::CreateString(u"5"), false, false, 0},
      {"true", CefV8Value::CreateBool(true), false, false, 0},
      {"null", CefV8Value::CreateNull(), false, false, 0},
  };
  for (const Case& c : cases) {
    // Any failure is labelled with the row's what text, so a failure names the row it came from.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.value->IsInt(), c.isInt);
    EXPECT_EQ(c.value->IsDouble(), c.isDouble);
    EXPECT_EQ(c.value->GetIntValue(), c.intValue);
  }
  EXPECT_EQ(CefV8Value::CreateDouble(5.5)->GetDoubleValue(), 5.5);
  // CreateInt makes an ordinary number, so it also reads back as a double.
  EXPECT_EQ(CefV8Value::CreateInt(5)->GetDoubleValue(), 5.0);
}

TEST(ScriptValue, EachKindAnswersItsOwnTestsOnly) {
  struct Case {
    const char* what;
    CefRefPtr<CefV8Value> value;
    const char* kinds;  // u undefined, n null, b bool, d number, s string, a array,
                        // f function, o object, t date
  };
  // Letters are listed in the order the loop below appends them, so an array must read "ao", not
  // "oa".
  const Case cases[] = {
      {"undefined", CefV8Value::CreateUndefined(), "u"},
      {"null", CefV8Value::CreateNull(), "n"},
      {"bool", CefV8Value::CreateBool(false), "b"},
      {"number", CefV8Value::CreateDouble(1.5), "d"},
      {"string", CefV8Value::CreateString(u""), "s"},
      {"array", CefV8Value::CreateArray(0), "ao"},
      {"function", platform::CreateScriptFunction(), "fo"},
      {"object", CefV8Value::CreateObject(), "o"},
      {"date", CefV8Value::CreateDate(0), "ot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string kinds;
    if (c.value->IsUndefined()) kinds += 'u';
    if (c.value->IsNull()) kinds += 'n';
    if (c.value->IsBool()) kinds += 'b';
    if (c.value->IsDouble()) kinds += 'd';
    if (c.value->IsString()) kinds += 's';
    if (c.value->IsArray()) kinds += 'a';
    if (c.value->IsFunction()) kinds += 'f';
    if (c.value->IsObject()) kinds += 'o';
    if (c.value->IsDate()) kinds += 't';
    EXPECT_EQ(kinds, c.kinds);
  }
  EXPECT_EQ(CefV8Value::CreateString(u"ab")->GetStringValue(), u"ab");
  EXPECT_TRUE(CefV8Value::CreateBool(true)->GetBoolValue());
  EXPECT_EQ(CefV8Value::CreateInt(1)->GetStringValue(), u"") << "no conversion";
}

TEST(ScriptValue, ArraysByIndex) {
  CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(2);
  ASSERT_EQ(array->GetArrayLength(), 2);
  EXPECT_TRUE(array->GetValue(0)->IsUndefined()) << "never set";
  EXPECT_TRUE(array->SetValue(1, CefV8Value::CreateInt(4)));
  EXPECT_EQ(array->GetValue(1)->GetIntValue(), 4);
  // Setting index 3 on a length-2 array grows it to 4 and leaves index 2 a hole.
  EXPECT_TRUE(array->SetValue(3, CefV8Value::CreateString(u"x")));
  EXPECT_EQ(array->GetArrayLength(), 4);
  EXPECT_TRUE(array->GetValue(2)->IsUndefined());
  EXPECT_TRUE(array->GetValue(4)->IsUndefined()) << "past the end";
  EXPECT_TRUE(array->GetValue(-1)->IsUndefined());
  EXPECT_FALSE(array->SetValue(-1, CefV8Value::CreateNull()));
  // A null value is refused even at a valid index; holes only come from growth.
  EXPECT_FALSE(array->SetValue(0, nullptr));
  // SetValue works only on arrays; a plain object refuses every index.
  EXPECT_FALSE(CefV8Value::CreateObject()->SetValue(0, CefV8Value::CreateNull()));
  EXPECT_EQ(CefV8Value::CreateArray(-3)->GetArrayLength(), 0);
}

TEST(ScriptValue, FunctionsRecordTheirCallsAndMayReturnOrThrow) {
  // The body answers null when given no arguments (so the call gives undefined), throws when the
  // first argument is a string, and otherwise returns true.
  CefRefPtr<CefV8Value> fn = platform::CreateScriptFunction(
      [](const CefV8ValueList& arguments, std::u16string& exception) -> CefRefPtr<CefV8Value> {
        if (arguments.empty()) return nullptr;
        if (arguments[0]->IsString()) {
          exception = u"bad " + arguments[0]->GetStringValue();
          return CefV8Value::CreateInt(1);  // ignored: the call threw
        }
        return CefV8Value::CreateBool(true);
      });
  // The context has no browser or frame; below, only its identity is compared.
  CefRefPtr<CefV8Context> context = platform::CreateScriptContext(nullptr, nullptr);
  context->Enter();
  CefRefPtr<CefV8Value> returned = fn->ExecuteFunction(nullptr, {CefV8Value::CreateInt(1)});
  context->Exit();
  // These two calls run after Exit, so they record a null context.
  CefRefPtr<CefV8Value> none = fn->ExecuteFunction(nullptr, {});
  CefRefPtr<CefV8Value> threw = fn->ExecuteFunction(nullptr, {CefV8Value::CreateString(u"x")});

  ASSERT_TRUE(returned);
  EXPECT_TRUE(returned->GetBoolValue());
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->IsUndefined());
  EXPECT_FALSE(threw);

  std::vector<platform::ScriptFunctionCall> calls = platform::ScriptFunctionCalls(fn);
  // Three calls, the throwing one included, because a call is recorded before its body runs.
  ASSERT_EQ(calls.size(), 3u);
  ASSERT_EQ(calls[0].arguments.size(), 1u);
  EXPECT_EQ(calls[0].arguments[0]->GetIntValue(), 1);
  EXPECT_TRUE(context->IsSame(calls[0].context)) << "called inside the entered context";
  EXPECT_TRUE(calls[1].arguments.empty());
  EXPECT_FALSE(calls[1].context);

  EXPECT_FALSE(CefV8Value::CreateObject()->ExecuteFunction(nullptr, {})) << "not a function";
  // A value that is not a function has no recorded calls.
  EXPECT_TRUE(platform::ScriptFunctionCalls(CefV8Value::CreateObject()).empty());
}

TEST(ScriptContext, EnterAndExitNestAndTheInnermostIsCurrent) {
  CefRefPtr<CefV8Context> a = platform::CreateScriptContext(nullptr, nullptr);
  CefRefPtr<CefV8Context> b = platform::CreateScriptContext(nullptr, nullptr);
  EXPECT_FALSE(CefV8Context::GetCurrentContext());
  ASSERT_TRUE(a->Enter());
  EXPECT_TRUE(a->IsSame(CefV8Context::GetCurrentContext()));
  ASSERT_TRUE(b->Enter());
  EXPECT_TRUE(b->IsSame(CefV8Context::GetCurrentContext()));
  EXPECT_FALSE(a->Exit()) << "a is not the innermost";
  EXPECT_TRUE(b->IsSame(CefV8Context::GetCurrentContext())) << "a failed exit changes nothing";
  // b is now on the stack twice; one Exit removes only the top copy, so b stays current.
  ASSERT_TRUE(b->Enter());  // the same context twice
  ASSERT_TRUE(b->Exit());
  EXPECT_TRUE(b->IsSame(CefV8Context::GetCurrentContext()));
  ASSERT_TRUE(b->Exit());
  EXPECT_TRUE(a->IsSame(CefV8Context::GetCurrentContext()));
  ASSERT_TRUE(a->Exit());
  EXPECT_FALSE(CefV8Context::GetCurrentContext());
  EXPECT_FALSE(a->Exit()) << "nothing entered";
  EXPECT_FALSE(a->IsSame(b));
}

TEST(ScriptContext, ConcurrentEachThreadHasItsOwnCurrentContext) {
  CefRefPtr<CefV8Context> a = platform::CreateScriptContext(nullptr, nullptr);
  a->Enter();
  // seen starts non-null, so a null result can only come from the other thread's lookup, whose own
  // stack is empty.
  CefRefPtr<CefV8Context> seen = a;
  std::thread([&] { seen = CefV8Context::GetCurrentContext(); }).join();
  a->Exit();
  EXPECT_FALSE(seen);
}

TEST(ScriptContext, KnowsItsBrowserAndFrame) {
  testsupport::ScopedEngine engine;
  CefRefPtr<CefBrowser> browser = platform::CreateBrowserForTesting(nullptr);
  CefRefPtr<CefV8Context> context = platform::CreateScriptContext(browser, nullptr);
  EXPECT_EQ(context->GetBrowser(), browser);
  // The test expects the first browser made under a fresh scoped engine to be numbered 1.
  EXPECT_EQ(context->GetBrowser()->GetIdentifier(), 1);
  EXPECT_FALSE(context->GetFrame());
}

// Records what Execute received; answers per function name.
class RecordingHandler : public CefV8Handler {
 public:
  // One record per Execute call, kept in the order the calls arrived.
  struct Call {
    std::u16string name;
    CefV8ValueList arguments;
    CefRefPtr<CefV8Context> context;
  };

  // Answers per name: "fails" sets an exception, "two" returns its argument count, "unhandled"
  // declines by returning false, and any other name is handled with no return value.
  bool Execute(const std::u16string& name, CefRefPtr<CefV8Value> object,
               const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
               std::u16string& exception) override {
    EXPECT_TRUE(object);
    // Capturing the current context lets tests check that the call ran inside the context given to
    // CallNativeFunction.
    calls.push_back({name, arguments, CefV8Context::GetCurrentContext()});
    if (name == u"fails") {
      exception = u"Invalid method arguments";
    } else if (name == u"two") {
      retval = CefV8Value::CreateInt(static_cast<int>(arguments.size()));
    }
    return name != u"unhandled";
  }

  std::vector<Call> calls;
};

// One line, as an extension's source is written: wrappers on the object "app", one of whose
// names begins with another's, and one function that is not native.
const std::u16string kSource =
    u"var app;if (!app)  app = {};(function() {"
    u"  app.two_L2 = function(x) {    native function two_L2();    return two_L2(x);  };"
    u"  app.two = function(a, b) {    native function two();    return two(a, b);  };"
    u"  app.none = function() {    native function none();    return none();  };"
    u"  app.fails = function(a) {    native function fails();    return fails(a);  };"
    u"  app.unhandled = function() {    native function unhandled();    return unhandled();  };"
    u"  app.plain = function(a) {    return a;  };"
    u"})();";

// Members are built in declaration order, so engine_ exists before the context is made, and it is
// destroyed last, after context_ and handler_.
class NativeCallTest : public testing::Test {
 protected:
  // SetUp runs after the members are built; an ASSERT failure here stops the test before its body
  // runs.
  void SetUp() override { ASSERT_TRUE(CefRegisterExtension(u"v8/test", kSource, handler_)); }

  testsupport::ScopedEngine engine_;
  CefRefPtr<RecordingHandler> handler_{new RecordingHandler};
  CefRefPtr<CefV8Context> context_ = platform::CreateScriptContext(nullptr, nullptr);
};

TEST_F(NativeCallTest, ArgumentsAreCutOrPaddedToTheDeclaredParameters) {
  struct Case {
    std::u16string function;
    int given;
    size_t arriving;
  };
  // two declares (a, b) and two_L2 declares (x): 3 values given to two arrive as 2, a single value
  // arrives as 2 with the second undefined, and none always gets 0.
  const Case cases[] = {
      {u"two", 2, 2},    {u"two", 3, 2},  {u"two", 1, 2},  {u"two", 0, 2},
      {u"two_L2", 3, 1}, {u"none", 1, 0}, {u"none", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.function.begin(), c.function.end()) + " with " +
                 std::to_string(c.given));
    handler_->calls.clear();
    CefV8ValueList given;
    // Arguments are numbered 10, 11, 12 and so on, so each value that arrives can be matched to
    // its position.
    for (int i = 0; i < c.given; ++i) given.push_back(CefV8Value::CreateInt(10 + i));
    platform::ScriptCallResult result = platform::CallNativeFunction(context_, c.function, given);
    EXPECT_TRUE(result.declared);
    EXPECT_TRUE(result.handled);
    ASSERT_EQ(handler_->calls.size(), 1u);
    const RecordingHandler::Call& call = handler_->calls[0];
    EXPECT_EQ(call.name, c.function);
    ASSERT_EQ(call.arguments.size(), c.arriving);
    for (size_t i = 0; i < c.arriving; ++i) {
      // Positions the caller filled keep their values; padded positions arrive undefined.
      if (static_cast<int>(i) < c.given) {
        EXPECT_EQ(call.arguments[i]->GetIntValue(), 10 + static_cast<int>(i)) << i;
      } else {
        EXPECT_TRUE(call.arguments[i]->IsUndefined()) << i;
      }
    }
  }
}

TEST_F(NativeCallTest, RunsInsideTheContextAndAnswersTheReturnValue) {
  // The single Null argument is padded to two, so the "two" handler returns 2.
  platform::ScriptCallResult result =
      platform::CallNativeFunction(context_, u"two", {CefV8Value::CreateNull()});
  ASSERT_EQ(handler_->calls.size(), 1u);
  EXPECT_TRUE(context_->IsSame(handler_->calls[0].context));
  EXPECT_FALSE(CefV8Context::GetCurrentContext()) << "left again";
  EXPECT_FALSE(result.threw);
  ASSERT_TRUE(result.value);
  EXPECT_EQ(result.value->GetIntValue(), 2);

  result = platform::CallNativeFunction(context_, u"none", {});
  ASSERT_TRUE(result.value);
  EXPECT_TRUE(result.value->IsUndefined()) << "no return value set";
}

TEST_F(NativeCallTest, AnExceptionTextBecomesAScriptException) {
  platform::ScriptCallResult result =
      platform::CallNativeFunction(context_, u"fails", {CefV8Value::CreateInt(1)});
  EXPECT_TRUE(result.declared);
  EXPECT_TRUE(result.threw);
  EXPECT_EQ(result.exception, u"Invalid method arguments");
  EXPECT_FALSE(result.value);
  // The context is left again after a throw, just as after a normal return.
  EXPECT_FALSE(CefV8Context::GetCurrentContext());
}

TEST_F(NativeCallTest, HandlerMayDeclineACall) {
  platform::ScriptCallResult result = platform::CallNativeFunction(context_, u"unhandled", {});
  EXPECT_TRUE(result.declared);
  // Returning false from Execute reports the call as not handled and raises no exception.
  EXPECT_FALSE(result.handled);
  EXPECT_FALSE(result.threw);
}

TEST_F(NativeCallTest, UndeclaredNamesNeverReachTheHandler) {
  // missing is absent, plain has no native declaration, tw is only a prefix of two, and app names
  // the object rather than a function.
  for (const char16_t* name : {u"missing", u"plain", u"tw", u"app"}) {
    platform::ScriptCallResult result = platform::CallNativeFunction(context_, name, {});
    EXPECT_FALSE(result.declared);
  }
  EXPECT_TRUE(handler_->calls.empty());
}

TEST_F(NativeCallTest, RegistrationKeepsNameSourceAndHandlerOncePerName) {
  std::vector<platform::RegisteredExtension> registered = platform::RegisteredExtensions();
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0].name, u"v8/test");
  EXPECT_EQ(registered[0].code, kSource);
  // The registry keeps the very handler object that was passed in.
  EXPECT_EQ(registered[0].handler, handler_);

  // None of the rejected calls below disturbs the single entry already there.
  EXPECT_FALSE(CefRegisterExtension(u"v8/test", u"", handler_)) << "name taken";
  EXPECT_FALSE(CefRegisterExtension(u"", kSource, handler_));
  EXPECT_FALSE(CefRegisterExtension(u"v8/other", kSource, nullptr));
  EXPECT_EQ(platform::RegisteredExtensions().size(), 1u);
}

TEST(ExtensionRegistry, ShutdownForgetsExtensionsAndReleasesTheirHandlers) {
  CefRefPtr<RecordingHandler> handler(new RecordingHandler);
  {
    testsupport::ScopedEngine engine;
    ASSERT_TRUE(CefRegisterExtension(u"v8/test", kSource, handler));
    // Two references: the test's own and the registry's.
    EXPECT_EQ(handler->GetRefCt(), 2);
  }
  EXPECT_TRUE(platform::RegisteredExtensions().empty());
  // Leaving the engine scope emptied the registry and released its reference.
  EXPECT_EQ(handler->GetRefCt(), 1);
}

}  // namespace
