/*
 * Drives ProcessApp through BridgeFixture: the registered extension source, the cookie schemes,
 * navigation interception, focus messages, the unit-download relay and the page message callbacks.
 * Calls into the app run on the renderer thread through RunOnThreadAndWait. Messages sent to the
 * browser side are collected by client_ and read after RunUntilIdle. Page natives are invoked
 * through the fixture's call, which runs them in the page context it is given, or in the main page
 * by default.
 */
#include "bridge/process_app.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/bridge_fixture.h"
#include "bridge/native_api_handler.h"
#include "bridge/native_functions.h"
#include "platform/cef_request.h"
#include "platform/code_page.h"
#include "platform/system_opener_test_controls.h"
#include "platform/uuid.h"

namespace bridge {
namespace {

// Turns UTF-16 text into UTF-8 so it can be compared with std::string values and used in failure
// messages.
std::string Narrow(const std::u16string& text) {
  return platform::WideToMultiByte(platform::CodePage::kUtf8, text);
}

class ProcessAppTest : public BridgeFixture {};

TEST_F(ProcessAppTest, RegistersTheExtensionWithOneWrapperPerFunctionInTableOrder) {
  const std::vector<platform::RegisteredExtension> extensions = platform::RegisteredExtensions();
  ASSERT_EQ(extensions.size(), 1u);
  EXPECT_EQ(extensions[0].name, u"v8/app");
  const std::string source = Narrow(extensions[0].code);
  // The source must start exactly with this head, end with "})();" and contain no newline.
  const std::string head = "var app;if (!app)  app = {};(function() {";
  ASSERT_EQ(source.compare(0, head.size(), head), 0);
  ASSERT_GE(source.size(), head.size() + 5);
  EXPECT_EQ(source.substr(source.size() - 5), "})();");
  EXPECT_NE(source.find("  app.setMessageCallback = function(name, callback) {    native function "
                        "setMessageCallback();    return setMessageCallback(name, callback);  };"),
            std::string::npos);
  EXPECT_EQ(source.find('\n'), std::string::npos);

  // at marks where the next wrapper must start. The first begins right after the head, and each
  // later one begins right after the previous wrapper's closing "  };".
  size_t at = head.size();
  for (const NativeFunction& f : NativeFunctions()) {
    const std::string wrapper = std::string("  app.") + f.name + " = function(";
    const size_t found = source.find(wrapper, at);
    ASSERT_NE(found, std::string::npos) << f.name;
    EXPECT_EQ(found, at) << f.name << " follows the one before it";
    // The +4 steps over "  };" itself.
    at = source.find("  };", found) + 4;
    // The page's call reaches the handler with the declared parameters.
    CefV8ValueList extra(f.params.size() + 1, CefV8Value::CreateUndefined());
    // declared is checked for every table entry, so a wrapper whose name no longer matches the
    // table fails under that function's name.
    EXPECT_TRUE(call(std::u16string(f.name, f.name + strlen(f.name)), extra).declared) << f.name;
  }
  // The last wrapper must end just before the closing "})();", so nothing but the table's wrappers
  // sits in the body.
  EXPECT_EQ(at, source.size() - 5);
}

TEST_F(ProcessAppTest, CookiesAreKeptForWebSchemes) {
  EXPECT_EQ(platform::CookieSchemes(), (std::vector<std::u16string>{u"http", u"https"}));
}

struct NavigationCase {
  const char16_t* url;
  bool opensOutside;
};

TEST_F(ProcessAppTest, TheForgottenPasswordPageOpensInTheSystemsBrowser) {
  std::vector<std::vector<std::string>> opened;
  // The system launcher is replaced by a recorder, so "opening" only stores the argument vector;
  // its last element is the URL. It is reset at the end so later tests see the normal launcher.
  platform::SetSystemLauncherForTesting([&](const std::vector<std::string>& argv) {
    opened.push_back(argv);
    return true;
  });
  // Only the first URL leaves the app: the forgotten-password path with a query. A trailing slash,
  // a capital letter in the path, or another host stays inside, so the match is exact and
  // case-sensitive.
  const NavigationCase cases[] = {
      {u"https://ovt.example.test/vexmo/userlogin/forgotpsw.do?x=1", true},
      {u"https://ovt.example.test/vexmo/userlogin/forgotpsw.do/", false},
      {u"https://ovt.example.test/Vexmo/userlogin/forgotpsw.do", false},
      {u"http://brevalle.local/webteacher/login.html", false},
  };
  for (const NavigationCase& c : cases) {
    SCOPED_TRACE(Narrow(c.url));
    opened.clear();
    CefRefPtr<CefRequest> request = CefRequest::Create();
    request->SetURL(c.url);
    bool cancelled = false;
    ASSERT_TRUE(platform::RunOnThreadAndWait(TID_RENDERER, [&] {
      cancelled = app_->OnBeforeNavigation(browser_, browser_->GetMainFrame(), request,
                                           NAVIGATION_LINK_CLICKED, false);
    }));
    EXPECT_EQ(cancelled, c.opensOutside);
    if (c.opensOutside) {
      // Exactly one launch is expected because OnBeforeNavigation stops at the first delegate that
      // cancels.
      ASSERT_EQ(opened.size(), 1u) << "opened once, though both delegates hold the rule";
      EXPECT_EQ(opened[0].back(), Narrow(c.url));
    } else {
      EXPECT_TRUE(opened.empty());
    }
  }
  platform::SetSystemLauncherForTesting(nullptr);
}

TEST_F(ProcessAppTest, FocusChangesOfEditabilityReachTheBrowserSide) {
  CefRefPtr<CefFrame> frame = browser_->GetMainFrame();
  platform::RunFocusedNodeChanged(browser_, frame, true);          // first text field: [true]
  platform::RunFocusedNodeChanged(browser_, frame, true);          // text to text: nothing
  platform::RunFocusedNodeChanged(browser_, frame, false);         // text to button: [false]
  platform::RunFocusedNodeChanged(browser_, frame, std::nullopt);  // button to none: nothing
  // Lets the messages queued by the focus changes reach client_ before they are read.
  platform::RunUntilIdle();
  const std::vector<CefRefPtr<CefProcessMessage>> messages = client_->messages();
  ASSERT_EQ(messages.size(), 2u);
  for (size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(messages[i]->GetName(), kFocusedNodeChangedMessage);
    ASSERT_EQ(messages[i]->GetArgumentList()->GetSize(), 1u);
    // The first message carries true (a text field gained focus), and the second carries false.
    EXPECT_EQ(messages[i]->GetArgumentList()->GetBool(0), i == 0);
  }
}

TEST_F(ProcessAppTest, TheRelayTakesEveryUnitDownloadReplyAndNothingElse) {
  struct Case {
    const char16_t* name;
    bool taken;
  };
  // Only the exact name is taken by the relay, whether element 2 is text or a number. Suffixed or
  // other names fall through to the page callbacks, of which none are registered here.
  const Case cases[] = {
      {u"JsExt.UzfDownload", true},
      {u"JsExt.UzfDownload#x", false},
      {u"JsExt.SyncTaskList#1", false},
  };
  for (const Case& c : cases) {
    for (bool wellFormed : {true, false}) {
      CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(c.name);
      CefRefPtr<CefListValue> arguments = message->GetArgumentList();
      arguments->SetInt(0, 5);
      arguments->SetInt(1, 1203);
      if (wellFormed) {
        arguments->SetString(2, u"57");
      } else {
        arguments->SetInt(2, 57);
      }
      bool taken = false;
      ASSERT_TRUE(platform::RunOnThreadAndWait(TID_RENDERER, [&] {
        taken = app_->OnProcessMessageReceived(browser_, PID_BROWSER, message);
      }));
      EXPECT_EQ(taken, c.taken) << Narrow(c.name) << (wellFormed ? "" : " ill-formed");
    }
  }
}

// A script function that returns answer.
CefRefPtr<CefV8Value> AnsweringFunction(CefRefPtr<CefV8Value> answer) {
  // The returned function records each call, so ScriptFunctionCalls can show how often it ran,
  // with what arguments and in which context.
  return platform::CreateScriptFunction(
      [answer](const CefV8ValueList&, std::u16string&) { return answer; });
}

// The page side of the "JsExt." messages: callbacks under unique names, requests, replies.
class MessageCallbackTest : public BridgeFixture {
 protected:
  // app.setMessageCallback(group, fn) from page (the main page when null); the unique name.
  std::string registerCallback(const std::u16string& group, CefRefPtr<CefV8Value> fn,
                               CefRefPtr<CefV8Context> page = nullptr) {
    // Registers through the native as a page would, and answers the unique name the native
    // returned, turned into UTF-8.
    return Narrow(call(u"setMessageCallback", {CefV8Value::CreateString(group), fn}, page)
                      .value->GetStringValue());
  }

  static CefRefPtr<CefProcessMessage> replyNamed(const std::string& name) {
    // The reply is built with only a name and an empty argument list.
    return CefProcessMessage::Create(platform::MultiByteToWide(platform::CodePage::kUtf8, name));
  }

  // message from the browser side to browser (the main one when null), as the renderer gets
  // it; the answer of the application's handler.
  bool deliver(CefRefPtr<CefProcessMessage> message, CefRefPtr<CefBrowser> to = nullptr) {
    bool handled = false;
    EXPECT_TRUE(platform::RunOnThreadAndWait(TID_RENDERER, [&] {
      // A null target means the main browser. The handler runs on the renderer thread, as incoming
      // process messages do.
      handled = app_->OnProcessMessageReceived(to ? to : browser_, PID_BROWSER, message);
    }));
    return handled;
  }

  // The messages the browser side has received so far.
  std::vector<CefRefPtr<CefProcessMessage>> sent() {
    // Drains pending tasks first so that messages still in flight are counted.
    platform::RunUntilIdle();
    return client_->messages();
  }
};

TEST_F(MessageCallbackTest, EachCallbackHearsOnlyRepliesUnderItsOwnNameAndBrowser) {
  CefRefPtr<CefV8Value> first = AnsweringFunction(CefV8Value::CreateBool(true));
  CefRefPtr<CefV8Value> second = AnsweringFunction(CefV8Value::CreateBool(true));
  const std::string firstName = registerCallback(u"JsExt.SyncTaskList", first);
  const std::string secondName = registerCallback(u"JsExt.SyncTaskList", second);
  const std::string prefix = "JsExt.SyncTaskList#";
  for (const std::string& name : {firstName, secondName}) {
    // Each name is the group, "#", and a 36-character UUID, so the two registrations differ.
    ASSERT_EQ(name.size(), prefix.size() + 36) << name;
    EXPECT_EQ(name.substr(0, prefix.size()), prefix);
    EXPECT_TRUE(platform::IsUuidText(name.substr(prefix.size()))) << name;
  }
  EXPECT_NE(firstName, secondName);

  // A second browser on the same client, in which no page has registered anything.
  CefRefPtr<CefBrowser> other = platform::CreateBrowserForTesting(client_);
  struct Case {
    std::string name;
    CefRefPtr<CefBrowser> to;
    bool handled;
    size_t firstCalls;
    size_t secondCalls;
  };
  // The cases run in order and the call counts add up. The second name's reply reaches only
  // second, then the first name's reaches only first. The plain group name and the first name sent
  // to the other browser reach neither.
  const Case cases[] = {
      {secondName, nullptr, true, 0, 1},
      {firstName, nullptr, true, 1, 1},
      {"JsExt.SyncTaskList", nullptr, false, 1, 1},  // the plain group name is no unique name
      {firstName, other, false, 1, 1},               // no page of that browser registered it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (c.to ? " to another browser" : ""));
    CefRefPtr<CefProcessMessage> message = replyNamed(c.name);
    message->GetArgumentList()->SetBool(0, true);
    message->GetArgumentList()->SetDictionary(1, CefDictionaryValue::Create());
    EXPECT_EQ(deliver(message, c.to), c.handled);
    EXPECT_EQ(platform::ScriptFunctionCalls(first).size(), c.firstCalls);
    EXPECT_EQ(platform::ScriptFunctionCalls(second).size(), c.secondCalls);
  }

  const platform::ScriptFunctionCall heard = platform::ScriptFunctionCalls(first).at(0);
  // The callback is called with no this object, inside the context of the page that registered it.
  EXPECT_FALSE(heard.object);
  EXPECT_TRUE(context_->IsSame(heard.context));
  ASSERT_EQ(heard.arguments.size(), 2u);
  EXPECT_EQ(Narrow(heard.arguments[0]->GetStringValue()), firstName);
  CefRefPtr<CefV8Value> array = heard.arguments[1];
  ASSERT_EQ(array->GetArrayLength(), 2);
  EXPECT_TRUE(array->GetValue(0)->GetBoolValue());
  EXPECT_TRUE(array->GetValue(1)->IsNull()) << "a dictionary reaches the page as null";

  const auto remove = [&](const std::string& name) {
    return call(u"removeMessageCallback", {CefV8Value::CreateString(platform::MultiByteToWide(
                                              platform::CodePage::kUtf8, name))})
        .value->GetBoolValue();
  };
  // Removal works only by the unique name and only once. After it, a reply under that name is
  // unhandled while the other registration still answers.
  EXPECT_FALSE(remove("JsExt.SyncTaskList"));
  EXPECT_TRUE(remove(firstName));
  EXPECT_FALSE(remove(firstName));
  EXPECT_FALSE(deliver(replyNamed(firstName)));
  EXPECT_TRUE(deliver(replyNamed(secondName)));
  EXPECT_EQ(platform::ScriptFunctionCalls(first).size(), 1u);
}

TEST_F(MessageCallbackTest, AReplyCountsAsHandledOnlyWhenTheCallbackReturnsTrue) {
  struct Case {
    const char* what;
    platform::ScriptFunctionBody body;
    bool handled;
  };
  // Only a boolean true makes a reply handled. A body that returns nothing, the number 1, or a
  // throw counts as unhandled, even though the throwing body returns true.
  const Case cases[] = {
      {"true", [](const CefV8ValueList&, std::u16string&) { return CefV8Value::CreateBool(true); },
       true},
      {"false",
       [](const CefV8ValueList&, std::u16string&) { return CefV8Value::CreateBool(false); }, false},
      {"nothing", nullptr, false},
      {"the number 1",
       [](const CefV8ValueList&, std::u16string&) { return CefV8Value::CreateInt(1); }, false},
      {"a throw",
       [](const CefV8ValueList&, std::u16string& exception) {
         exception = u"TypeError";
         return CefV8Value::CreateBool(true);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CefRefPtr<CefV8Value> fn = platform::CreateScriptFunction(c.body);
    const std::string name = registerCallback(u"JsExt.NetOnline", fn);
    EXPECT_EQ(deliver(replyNamed(name)), c.handled);
    // The entry stays for the next reply, whatever the callback did.
    EXPECT_EQ(deliver(replyNamed(name)), c.handled);
    EXPECT_EQ(platform::ScriptFunctionCalls(fn).size(), 2u);
  }
}

TEST_F(MessageCallbackTest, ACallbackThatRemovesItselfFinishesAndHearsNoMore) {
  std::string name;
  bool removed = false;
  // The callback removes its own entry while it runs. Because replyToCallback copied the context
  // and function first, the call finishes, and its true marks this one reply handled.
  CefRefPtr<CefV8Value> fn = platform::CreateScriptFunction([&](const CefV8ValueList&,
                                                                std::u16string&) {
    removed =
        platform::CallNativeFunction(
            CefV8Context::GetCurrentContext(), u"removeMessageCallback",
            {CefV8Value::CreateString(platform::MultiByteToWide(platform::CodePage::kUtf8, name))})
            .value->GetBoolValue();
    return CefV8Value::CreateBool(true);
  });
  name = registerCallback(u"JsExt.WavUpload", fn);
  EXPECT_TRUE(deliver(replyNamed(name)));
  EXPECT_TRUE(removed);
  EXPECT_FALSE(deliver(replyNamed(name)));
  EXPECT_EQ(platform::ScriptFunctionCalls(fn).size(), 1u);
}

TEST_F(MessageCallbackTest, RequestsCarryTheArraysElementsAndNothingElse) {
  const auto text = [](const char16_t* value) { return CefV8Value::CreateString(value); };
  struct Case {
    const char* what;
    CefV8ValueList arguments;
  };
  // Without an array as the second argument, even an empty one, the message still goes out under
  // its name, but with no arguments.
  const Case withoutArguments[] = {
      {"one argument", {text(u"JsExt.A")}},
      {"undefined", {text(u"JsExt.A"), CefV8Value::CreateUndefined()}},
      {"a number", {text(u"JsExt.A"), CefV8Value::CreateInt(3)}},
      {"an empty array", {text(u"JsExt.A"), CefV8Value::CreateArray(0)}},
  };
  for (const Case& c : withoutArguments) {
    SCOPED_TRACE(c.what);
    const size_t before = sent().size();
    EXPECT_FALSE(call(u"sendMessage", c.arguments).threw);
    const std::vector<CefRefPtr<CefProcessMessage>> messages = sent();
    ASSERT_EQ(messages.size(), before + 1);
    EXPECT_EQ(messages.back()->GetName(), u"JsExt.A");
    EXPECT_EQ(messages.back()->GetArgumentList()->GetSize(), 0u);
  }

  CefRefPtr<CefV8Value> inner = CefV8Value::CreateArray(1);
  inner->SetValue(0, CefV8Value::CreateInt(3));
  // One element of each kind, to show that the copy keeps each kind distinct and turns the nested
  // array into a nested list.
  CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(6);
  array->SetValue(0, CefV8Value::CreateInt(1));
  array->SetValue(1, CefV8Value::CreateDouble(2.5));
  array->SetValue(2, text(u"中"));
  array->SetValue(3, CefV8Value::CreateBool(true));
  array->SetValue(4, CefV8Value::CreateNull());
  array->SetValue(5, inner);
  const platform::ScriptCallResult result = call(u"sendMessage", {text(u"JsExt.B#1"), array});
  EXPECT_FALSE(result.threw);
  EXPECT_TRUE(result.value->IsUndefined());
  CefRefPtr<CefListValue> list = sent().back()->GetArgumentList();
  ASSERT_EQ(list->GetSize(), 6u);
  EXPECT_EQ(list->GetType(0), VTYPE_INT);
  EXPECT_EQ(list->GetInt(0), 1);
  EXPECT_EQ(list->GetType(1), VTYPE_DOUBLE);
  EXPECT_EQ(list->GetDouble(1), 2.5);
  EXPECT_EQ(list->GetString(2), u"中");
  EXPECT_EQ(list->GetType(3), VTYPE_BOOL);
  EXPECT_TRUE(list->GetBool(3));
  EXPECT_EQ(list->GetType(4), VTYPE_NULL);
  ASSERT_EQ(list->GetType(5), VTYPE_LIST);
  EXPECT_EQ(list->GetList(5)->GetInt(0), 3);

  const size_t before = sent().size();
  // With an empty name, the call throws the invalid-arguments exception and no message goes out.
  const platform::ScriptCallResult empty = call(u"sendMessage", {text(u""), array});
  EXPECT_TRUE(empty.threw);
  EXPECT_EQ(empty.exception, kInvalidMethodArguments);
  EXPECT_EQ(sent().size(), before);
}

TEST_F(MessageCallbackTest, ARecordingIsParkedAndOnlyItsUuidIsSent) {
  const std::string unique = "JsExt.SaveAudio#" + platform::NewUuidText();
  struct Case {
    std::string name;
    bool parked;
  };
  // Both the unique and the plain SaveAudio names park the text and send a one-element list
  // holding the UUID. A name that only begins with the group is sent with both elements.
  const Case cases[] = {{unique, true}, {"JsExt.SaveAudio", true}, {"JsExt.SaveAudioX", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(2);
    array->SetValue(0, CefV8Value::CreateString(u"QUJD"));
    array->SetValue(1, CefV8Value::CreateInt(5));
    const std::u16string name = platform::MultiByteToWide(platform::CodePage::kUtf8, c.name);
    const size_t before = sent().size();
    call(u"sendMessage", {CefV8Value::CreateString(name), array});
    const std::vector<CefRefPtr<CefProcessMessage>> messages = sent();
    ASSERT_EQ(messages.size(), before + 1);
    EXPECT_EQ(messages.back()->GetName(), name);
    CefRefPtr<CefListValue> list = messages.back()->GetArgumentList();
    if (!c.parked) {
      EXPECT_EQ(list->GetSize(), 2u);
      continue;
    }
    ASSERT_EQ(list->GetSize(), 1u);
    const std::string uuid = Narrow(list->GetString(0));
    EXPECT_TRUE(platform::IsUuidText(uuid)) << uuid;
    // The parked text can be taken back once; a second take gives empty text.
    EXPECT_EQ(engine_.takeMessagePayload(uuid), u"QUJD");
    EXPECT_EQ(engine_.takeMessagePayload(uuid), u"");
  }
}

TEST_F(MessageCallbackTest, ReleasingAPageDropsItsCallbacksAndNoOtherPages) {
  // A second page in the same browser and frame. Releasing context_ must leave its callbacks in
  // place.
  CefRefPtr<CefV8Context> other = platform::CreateScriptContext(browser_, browser_->GetMainFrame());
  CefRefPtr<CefV8Value> released = AnsweringFunction(CefV8Value::CreateBool(true));
  CefRefPtr<CefV8Value> kept = AnsweringFunction(CefV8Value::CreateBool(true));
  const std::string releasedName = registerCallback(u"JsExt.SyncTaskList", released);
  const std::string keptName = registerCallback(u"JsExt.SyncTaskList", kept, other);
  CefRefPtr<CefV8Value> releasedDownload = platform::CreateScriptFunction();
  CefRefPtr<CefV8Value> keptDownload = platform::CreateScriptFunction();
  // Registers a unit-download callback with the engine for the given page, with the same 5 and
  // 1203 that the progress reply below carries.
  const auto download = [&](CefRefPtr<CefV8Value> fn, CefRefPtr<CefV8Context> page) {
    call(
        u"downloadUnitZipFile",
        {CefV8Value::CreateInt(5), CefV8Value::CreateInt(1203), CefV8Value::CreateString(u"p"), fn},
        page);
  };
  download(releasedDownload, context_);
  download(keptDownload, other);

  ASSERT_TRUE(platform::RunOnThreadAndWait(TID_RENDERER, [&] {
    app_->OnContextReleased(browser_, browser_->GetMainFrame(), context_);
  }));
  EXPECT_FALSE(deliver(replyNamed(releasedName)));
  EXPECT_TRUE(deliver(replyNamed(keptName)));
  CefRefPtr<CefProcessMessage> progress = replyNamed("JsExt.UzfDownload");
  progress->GetArgumentList()->SetInt(0, 5);
  progress->GetArgumentList()->SetInt(1, 1203);
  progress->GetArgumentList()->SetString(2, u"57");
  // The relay still takes the progress reply, and it reaches only the download callback of the
  // page that was not released.
  EXPECT_TRUE(deliver(progress));
  EXPECT_TRUE(platform::ScriptFunctionCalls(released).empty());
  EXPECT_TRUE(platform::ScriptFunctionCalls(releasedDownload).empty());
  EXPECT_EQ(platform::ScriptFunctionCalls(kept).size(), 1u);
  EXPECT_EQ(platform::ScriptFunctionCalls(keptDownload).size(), 1u);
}

}  // namespace
}  // namespace bridge
