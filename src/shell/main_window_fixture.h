#pragma once
// GoogleTest base for tests of the main window: the browser engine runs with the test thread
// as its UI thread, a test engine has a temporary program folder, and the main window has been
// created with the program's class and title and has its browser. Test thread only.

#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "core/running_engine.h"
#include "platform/cef_app.h"
#include "platform/cef_browser.h"
#include "platform/engine_test_controls.h"
#include "platform/string_table.h"
#include "platform/window.h"
#include "platform/window_test_controls.h"
#include "shell/main_window.h"
#include "tests/support/scoped_engine.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_rect.h"

namespace platform {
inline void PrintTo(const RECT& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
}  // namespace platform

namespace shell {

// A string of the program's string table, as the program entry reads it.
inline std::u16string ProgramString(uint32_t id) {
  char16_t buffer[100] = {};
  return std::u16string(buffer, platform::LoadString(id, buffer, 100));
}
inline std::u16string MainWindowClassName() {
  return ProgramString(platform::kWindowClassStringId);
}
inline std::u16string MainWindowTitle() { return ProgramString(platform::kTitleStringId); }

using testsupport::RectOf;

// An application object that records the address of every navigation.
class NavigationRecorder : public CefApp, public CefRenderProcessHandler {
 public:
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
  bool OnBeforeNavigation(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest> request,
                          CefNavigationType, bool) override {
    std::lock_guard<std::mutex> lock(mutex_);
    urls_.push_back(request->GetURL());
    return false;
  }
  std::vector<std::u16string> urls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return urls_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::u16string> urls_;  // guarded by mutex_
};

class MainWindowFixture : public testing::Test {
 protected:
  MainWindowFixture() : app_(new NavigationRecorder), cef_(app_) {}

  void SetUp() override {
    platform::SetScreenForTesting(1920, 1080, {0, 0, 1920, 1080});
    platform::TakeQuitMessage();
    engine_.configure(programFolder_.path(), "", "", "v1.1");
    RegisterMainWindowClass(MainWindowClassName());
    ASSERT_TRUE(InitInstance(engine_, MainWindowClassName(), MainWindowTitle()));
    window_ = static_cast<platform::HWND>(engine_.mainWindow.load());
    platform::RunUntilIdle();  // the browser is created and laid out
  }

  void TearDown() override {
    if (platform::IsWindow(window_)) platform::DestroyWindow(window_);
    platform::RunUntilIdle();
    platform::TakeQuitMessage();
    engine_.shutDown();
  }

  // Sends the main window WM_COMMAND with id.
  platform::LRESULT command(int id) {
    return platform::SendMessage(window_, platform::WM_COMMAND, platform::MAKEWPARAM(id, 0), 0);
  }

  std::vector<std::u16string> navigations() const { return app_->urls(); }

  testsupport::TempDir programFolder_;
  CefRefPtr<NavigationRecorder> app_;
  testsupport::ScopedEngine cef_;
  core::RunningEngine engine_;
  platform::HWND window_ = nullptr;
};

}  // namespace shell
