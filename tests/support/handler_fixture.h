#pragma once
// The frame of the message handler tests: WebApiFixture (loopback server, temporary program
// folder, the test's engine pointed at the server) with a running browser engine stand-in
// (the test's thread is UI), a client over the test's engine that offers each message to the
// handlers the test registers, a browser of that client and a recorder of the answers that
// reach the renderer. A user is logged in: rows in ovt_user and ovt_user_ext (so the time
// stamps can be stored), the user database open, session key kHandlerTestSessionKey. Test
// thread only.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/running_engine.h"
#include "core/user_database.h"
#include "db/record_set.h"
#include "handlers/engine_holder.h"
#include "handlers/process_message_delegate.h"
#include "platform/cef_browser.h"
#include "platform/cef_client.h"
#include "platform/cef_process_message.h"
#include "platform/code_page.h"
#include "platform/engine_test_controls.h"
#include "tests/support/scoped_engine.h"
#include "tests/support/web_api_fixture.h"

namespace testsupport {

inline constexpr int kHandlerTestUserId = 1001;
inline constexpr int64_t kHandlerTestSessionKey = 42;

// A client of the test's engine that offers each message to its handlers in turn until one
// takes it, as the program's browser client does.
class HandlerTestClient : public CefClient, public handlers::EngineHolder {
 public:
  explicit HandlerTestClient(core::RunningEngine& engine) : engine_(engine) {}

  core::RunningEngine& engine() override { return engine_; }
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

class HandlerFixture : public WebApiFixture {
 protected:
  HandlerFixture() {
    sql::Database& system = engine_.openSystemDatabase();
    const std::string id = std::to_string(kHandlerTestUserId);
    sql::RecordSet(system.getHandle())
        .query("insert into ovt_user (userId, username) values (" + id +
               ", 'u'); insert into ovt_user_ext (userId) values (" + id + ")");
    engine_.switchUser(kHandlerTestUserId);
    engine_.setSessionKey(kHandlerTestSessionKey);
    engine_.loggedIn = true;
    EXPECT_TRUE(engine_.openUserDatabase().isOpen());
  }

  // Runs text (complete SQL) on the current user's database.
  void execUser(const std::string& text) {
    sql::RecordSet(engine_.openUserDatabase().getHandle()).query(text);
  }

  // Sends a message named name (UTF-8) from the page side of the browser, as a page's
  // sendMessage does, and lets every engine thread finish what follows.
  void sendFromPage(const std::string& name) {
    CefRefPtr<CefProcessMessage> message =
        CefProcessMessage::Create(platform::MultiByteToWide(platform::CodePage::kUtf8, name));
    ASSERT_TRUE(browser_->SendProcessMessage(PID_BROWSER, message));
    platform::RunUntilIdle();
  }

  // The answers that reached the renderer so far, in order: (name as UTF-8, arguments).
  std::vector<std::pair<std::string, CefRefPtr<CefListValue>>> answers() const {
    std::vector<std::pair<std::string, CefRefPtr<CefListValue>>> found;
    for (const platform::RendererMessageRecorder::Message& m : recorder_.messages()) {
      found.emplace_back(platform::WideToMultiByte(platform::CodePage::kUtf8, m.name), m.arguments);
    }
    return found;
  }

  ScopedEngine scopedEngine_;
  CefRefPtr<HandlerTestClient> client_{new HandlerTestClient(engine_)};
  CefRefPtr<CefBrowser> browser_ = platform::CreateBrowserForTesting(client_.get());
  platform::RendererMessageRecorder recorder_;
};

}  // namespace testsupport
