#pragma once
// The frame of the message handler tests: LoggedInWebApiFixture (loopback server, temporary
// program folder, the test's engine pointed at the server, a user logged in) with a running
// browser engine stand-in (the test's thread is UI), a client over the test's engine that
// offers each message to the handlers the test registers, a browser of that client and a
// recorder of the answers that reach the renderer. Test thread only.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/running_engine.h"
#include "handlers/engine_of.h"
#include "handlers/process_message_delegate.h"
#include "platform/cef_browser.h"
#include "platform/cef_client.h"
#include "platform/cef_process_message.h"
#include "platform/code_page.h"
#include "platform/engine_test_controls.h"
#include "tests/support/scoped_engine.h"
#include "tests/support/web_api_fixture.h"

namespace testsupport {

// A client of the test's engine that offers each message to its handlers in turn until one
// takes it, as the program's browser client does.
class HandlerTestClient : public CefClient, public handlers::EngineHolder {
 public:
  explicit HandlerTestClient(core::RunningEngine& engine) : engine_(engine) {}

  core::RunningEngine& runningEngine() const override { return engine_; }
  // The set the handlers are registered into (RegisterXxxHandler(client->delegates())).
  handlers::ProcessMessageDelegateSet& delegates() { return delegates_; }

  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId sourceProcess,
                                CefRefPtr<CefProcessMessage> message) override {
    for (const CefRefPtr<handlers::ProcessMessageDelegate>& delegate : delegates_) {
      if (delegate->OnProcessMessageReceived(this, browser, sourceProcess, message)) return true;
    }
    return false;
  }

 private:
  core::RunningEngine& engine_;
  handlers::ProcessMessageDelegateSet delegates_;
};

// One answer that reached the renderer: its name as UTF-8 and its arguments.
struct HandlerAnswer {
  std::string name;
  CefRefPtr<CefListValue> arguments;
};

class HandlerFixture : public LoggedInWebApiFixture {
 protected:
  handlers::ProcessMessageDelegateSet& delegates() { return client_->delegates(); }

  // Sends a message named name (UTF-8) from the page side of the browser, as a page's
  // sendMessage does, and lets every engine thread finish what follows.
  void sendFromPage(const std::string& name) { sendFromPage(pageMessage(name)); }
  // As above, for a message made with pageMessage and given its arguments.
  void sendFromPage(const CefRefPtr<CefProcessMessage>& message) {
    ASSERT_TRUE(browser_->SendProcessMessage(PID_BROWSER, message));
    platform::RunUntilIdle();
  }
  // A message named name (UTF-8) with no arguments yet.
  static CefRefPtr<CefProcessMessage> pageMessage(const std::string& name) {
    return CefProcessMessage::Create(platform::MultiByteToWide(platform::CodePage::kUtf8, name));
  }

  // The answers that reached the renderer so far, in order.
  std::vector<HandlerAnswer> answers() const {
    std::vector<HandlerAnswer> found;
    for (const platform::RendererMessageRecorder::Message& m : recorder_.messages()) {
      found.push_back({platform::WideToMultiByte(platform::CodePage::kUtf8, m.name), m.arguments});
    }
    return found;
  }

  // The answers so far as "<name> [<arg>, ...]": booleans and integers as written, texts in
  // quotes (UTF-8), any other kind as "?".
  std::vector<std::string> answerTexts() const {
    std::vector<std::string> texts;
    for (const HandlerAnswer& a : answers()) {
      std::string text = a.name + " [";
      for (size_t i = 0; i < a.arguments->GetSize(); ++i) {
        if (i > 0) text += ", ";
        switch (a.arguments->GetType(i)) {
          case VTYPE_BOOL:
            text += a.arguments->GetBool(i) ? "true" : "false";
            break;
          case VTYPE_INT:
            text += std::to_string(a.arguments->GetInt(i));
            break;
          case VTYPE_STRING:
            text +=
                "\"" +
                platform::WideToMultiByte(platform::CodePage::kUtf8, a.arguments->GetString(i)) +
                "\"";
            break;
          default:
            text += "?";
        }
      }
      texts.push_back(text + "]");
    }
    return texts;
  }

  ScopedEngine scopedEngine_;
  CefRefPtr<HandlerTestClient> client_{new HandlerTestClient(engine_)};
  CefRefPtr<CefBrowser> browser_ = platform::CreateBrowserForTesting(client_.get());
  platform::RendererMessageRecorder recorder_;
};

}  // namespace testsupport
