#pragma once
// GoogleTest base for tests of the page object's native functions: the browser engine runs
// with the program's application object over a test engine (temporary program folder, two
// loopback server base URLs), and a browser whose main frame shows a page of the local
// pseudo-origin. Natives are called on the renderer thread, as a page calls them. Test thread
// only.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "bridge/process_app.h"
#include "core/running_engine.h"
#include "platform/cef_client.h"
#include "platform/engine_test_controls.h"
#include "tests/support/scoped_engine.h"
#include "tests/support/temp_dir.h"

namespace bridge {

// A client that records the messages the renderer side sends to the browser side.
class MessageRecordingClient : public CefClient {
 public:
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefProcessId,
                                CefRefPtr<CefProcessMessage> message) override {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(message->Copy());
    return true;
  }
  std::vector<CefRefPtr<CefProcessMessage>> messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<CefRefPtr<CefProcessMessage>> messages_;  // guarded by mutex_
};

class BridgeFixture : public testing::Test {
 protected:
  static constexpr char kServerUrl[] = "http://127.0.0.1:8080/api/";
  static constexpr char kApiUrl[] = "https://ovt.example.test/ovt/";

  BridgeFixture() : app_(new ProcessApp((Configure(engine_, dir_), engine_))), cef_(app_) {}

  void SetUp() override {
    platform::RunUntilIdle();  // the application's start events
    client_ = new MessageRecordingClient;
    browser_ = platform::CreateBrowserForTesting(client_);
    context_ = pageAt(u"http://brevalle.local/webteacher/index.html");
  }

  // A page context of the main frame once it shows url.
  CefRefPtr<CefV8Context> pageAt(const std::u16string& url) {
    CefRefPtr<CefFrame> frame = browser_->GetMainFrame();
    frame->LoadString(u"<html></html>", url);
    platform::RunUntilIdle();
    return platform::CreateScriptContext(browser_, frame);
  }

  // app.<name>(arguments...) from context, on the renderer thread.
  platform::ScriptCallResult call(const std::u16string& name, CefV8ValueList arguments = {},
                                  CefRefPtr<CefV8Context> context = nullptr) {
    platform::ScriptCallResult result;
    CefRefPtr<CefV8Context> from = context ? context : context_;
    EXPECT_TRUE(platform::RunOnThreadAndWait(TID_RENDERER, [&] {
      result = platform::CallNativeFunction(from, name, std::move(arguments));
    }));
    return result;
  }

  static void Configure(core::RunningEngine& engine, const testsupport::TempDir& dir) {
    engine.configure(dir.path(), kServerUrl, kApiUrl, "v1.1");
  }

  testsupport::TempDir dir_;
  core::RunningEngine engine_;
  CefRefPtr<ProcessApp> app_;
  testsupport::ScopedEngine cef_;
  CefRefPtr<MessageRecordingClient> client_;
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CefV8Context> context_;
};

}  // namespace bridge
