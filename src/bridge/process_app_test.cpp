#include "bridge/process_app.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/bridge_fixture.h"
#include "bridge/native_functions.h"
#include "platform/cef_request.h"
#include "platform/code_page.h"
#include "platform/system_opener_test_controls.h"

namespace bridge {
namespace {

std::string Narrow(const std::u16string& text) {
  return platform::WideToMultiByte(platform::CodePage::kUtf8, text);
}

class ProcessAppTest : public BridgeFixture {};

TEST_F(ProcessAppTest, RegistersTheExtensionWithOneWrapperPerFunctionInTableOrder) {
  const std::vector<platform::RegisteredExtension> extensions = platform::RegisteredExtensions();
  ASSERT_EQ(extensions.size(), 1u);
  EXPECT_EQ(extensions[0].name, u"v8/app");
  const std::string source = Narrow(extensions[0].code);
  const std::string head = "var app;if (!app)  app = {};(function() {";
  ASSERT_EQ(source.compare(0, head.size(), head), 0);
  ASSERT_GE(source.size(), head.size() + 5);
  EXPECT_EQ(source.substr(source.size() - 5), "})();");
  EXPECT_NE(source.find("  app.setMessageCallback = function(name, callback) {    native function "
                        "setMessageCallback();    return setMessageCallback(name, callback);  };"),
            std::string::npos);
  EXPECT_EQ(source.find('\n'), std::string::npos);

  size_t at = head.size();
  for (const NativeFunction& f : NativeFunctions()) {
    const std::string wrapper = std::string("  app.") + f.name + " = function(";
    const size_t found = source.find(wrapper, at);
    ASSERT_NE(found, std::string::npos) << f.name;
    EXPECT_EQ(found, at) << f.name << " follows the one before it";
    at = source.find("  };", found) + 4;
    // The page's call reaches the handler with the declared parameters.
    CefV8ValueList extra(f.params.size() + 1, CefV8Value::CreateUndefined());
    EXPECT_TRUE(call(std::u16string(f.name, f.name + strlen(f.name)), extra).declared) << f.name;
  }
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
  platform::SetSystemLauncherForTesting([&](const std::vector<std::string>& argv) {
    opened.push_back(argv);
    return true;
  });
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
  platform::RunUntilIdle();
  const std::vector<CefRefPtr<CefProcessMessage>> messages = client_->messages();
  ASSERT_EQ(messages.size(), 2u);
  for (size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(messages[i]->GetName(), kFocusedNodeChangedMessage);
    ASSERT_EQ(messages[i]->GetArgumentList()->GetSize(), 1u);
    EXPECT_EQ(messages[i]->GetArgumentList()->GetBool(0), i == 0);
  }
}

TEST_F(ProcessAppTest, TheRelayTakesEveryUnitDownloadReplyAndNothingElse) {
  struct Case {
    const char16_t* name;
    bool taken;
  };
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

}  // namespace
}  // namespace bridge
