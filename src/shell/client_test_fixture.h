#pragma once
// The frame of the shell's tests: a running browser engine stand-in (the test's thread is UI),
// a test RunningEngine over a temporary program folder, and a BrowserClient of that engine that
// also remembers every browser created with it. Main thread only.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/running_engine.h"
#include "platform/cef_app.h"
#include "platform/cef_browser.h"
#include "platform/cef_process_message.h"
#include "platform/engine_test_controls.h"
#include "platform/window.h"
#include "shell/browser_client.h"
#include "tests/support/scoped_engine.h"
#include "tests/support/temp_dir.h"

namespace shell {

inline constexpr char kTestApiBaseUrl[] = "http://api.brevalle.test:8080/api/";
inline constexpr char kTestSecondBaseUrl[] = "https://ovt.brevalle.test/ovt/";

// A BrowserClient that keeps each browser of its OnAfterCreated, in creation order.
class RecordingClient : public BrowserClient {
 public:
  using BrowserClient::BrowserClient;

  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override {
    created.push_back(browser);
    BrowserClient::OnAfterCreated(browser);
  }

  std::vector<CefRefPtr<CefBrowser>> created;  // UI only
};

// One element of a message's argument list.
using Argument = std::variant<bool, int, double, std::u16string>;

// A process message named name holding arguments from index 0.
inline CefRefPtr<CefProcessMessage> MakeMessage(const std::u16string& name,
                                                std::initializer_list<Argument> arguments = {}) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  size_t index = 0;
  for (const Argument& argument : arguments) {
    if (auto* b = std::get_if<bool>(&argument)) list->SetBool(index, *b);
    if (auto* i = std::get_if<int>(&argument)) list->SetInt(index, *i);
    if (auto* d = std::get_if<double>(&argument)) list->SetDouble(index, *d);
    if (auto* s = std::get_if<std::u16string>(&argument)) list->SetString(index, *s);
    ++index;
  }
  return message;
}

// The messages a test main window received, in order (UI only).
struct WindowMessage {
  uint32_t message;
  platform::WPARAM wParam;
};
inline std::vector<WindowMessage>& MainWindowMessages() {
  static std::vector<WindowMessage> messages;
  return messages;
}

class ClientTest : public testing::Test {
 protected:
  ClientTest() {
    engine_.configure(folder_.path(), kTestApiBaseUrl, kTestSecondBaseUrl, "1.0.0");
    MainWindowMessages().clear();
  }

  // Closes what is still open, so that no browser and client keep each other alive.
  void TearDown() override {
    client_->closeAllBrowsers(true);
    platform::RunUntilIdle();
    client_->created.clear();
    if (window_ != nullptr) platform::DestroyWindow(window_);
  }

  // A browser of the client made at once, without events: the client does not keep it.
  CefRefPtr<CefBrowser> bareBrowser() { return platform::CreateBrowserForTesting(client_.get()); }

  // A top-level window that records the messages its procedure receives; destroyed by
  // TearDown.
  platform::HWND createMainWindow() {
    static const bool registered = platform::RegisterWindowClass(
        u"BrevalleShellTestWindow",
        [](platform::HWND window, uint32_t message, platform::WPARAM wParam,
           platform::LPARAM lParam) -> platform::LRESULT {
          if (message == platform::WM_SIZE || message == platform::WM_COMMAND) {
            MainWindowMessages().push_back({message, wParam});
          }
          return platform::DefWindowProc(window, message, wParam, lParam);
        });
    EXPECT_TRUE(registered);
    window_ =
        platform::CreateWindowEx(0, u"BrevalleShellTestWindow", u"", 0, 0, 0, 700, 450, nullptr, 0);
    return window_;
  }

  // Sends message from the page side of browser, as a page's sendMessage does, and lets every
  // engine thread finish what follows.
  static void sendFromPage(const CefRefPtr<CefBrowser>& browser,
                           const CefRefPtr<CefProcessMessage>& message) {
    ASSERT_TRUE(browser->SendProcessMessage(PID_BROWSER, message));
    platform::RunUntilIdle();
  }

  testsupport::ScopedEngine scopedEngine_;
  testsupport::TempDir folder_;
  core::RunningEngine engine_;
  CefRefPtr<RecordingClient> client_{new RecordingClient(engine_)};
  platform::HWND window_ = nullptr;
};

}  // namespace shell
