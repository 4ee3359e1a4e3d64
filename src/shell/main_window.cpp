#include "shell/main_window.h"

#include <cassert>
#include <cstring>
#include <mutex>
#include <string>

#include "core/text.h"
#include "handlers/version_info.h"
#include "platform/cef_app.h"
#include "platform/cef_client.h"
#include "platform/cef_thread.h"
#include "platform/message_box.h"
#include "shell/browser_client.h"
#include "shell/update_check.h"

namespace shell {

namespace {

using platform::HWND;
using platform::LPARAM;
using platform::LRESULT;
using platform::RECT;
using platform::WPARAM;

// A title-bar button: its window, text, control id and place from the client area's right
// edge R (x = R - fromRight).
struct SysButton {
  const char16_t* text;
  int id;
  int fromRight;
  int width;
};
constexpr int kButtonTop = 3;
constexpr int kButtonHeight = 17;
// In the order they are created and laid out.
constexpr SysButton kSysButtons[] = {
    {u"Close", kCloseButtonId, 36, 31},
    {u"Split", 0, 41, 5},
    {u"Min", kMinButtonId, 72, 31},
};
constexpr int kSysButtonCount = sizeof kSysButtons / sizeof kSysButtons[0];

constexpr uint32_t kBrowserWindowStyle = platform::WS_CHILD | platform::WS_CLIPCHILDREN |
                                         platform::WS_CLIPSIBLINGS | platform::WS_TABSTOP |
                                         platform::WS_VISIBLE;

// The window's state. Touched only on UI, where every window message runs.
struct WindowState {
  core::RunningEngine* engine = nullptr;
  // Kept for the rest of the process: the browser closes after the window is gone.
  CefRefPtr<BrowserClient> client;
  HWND buttons[kSysButtonCount] = {};
  // A close is waiting for FILE's answer on the uploads; further close requests join it.
  bool closeAsked = false;
};

WindowState& state() {
  static WindowState* s = new WindowState;
  return *s;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

void SetRoundedRegion(HWND window, bool redraw) {
  RECT rect;
  platform::GetWindowRect(window, &rect);
  platform::SetWindowRgn(window,
                         platform::CreateRoundRectRgn(0, 0, Width(rect) + 1, Height(rect) + 1,
                                                      kCornerSize, kCornerSize),
                         redraw);
}

// The browser's window, or null while there is none.
HWND BrowserWindow() {
  if (!state().client) return nullptr;
  CefRefPtr<CefBrowser> browser = state().client->getBrowser();
  return browser ? browser->GetHost()->GetWindowHandle() : nullptr;
}

LRESULT OnCreate(HWND window) {
  WindowState& s = state();
  s.client = new BrowserClient(*s.engine);
  s.client->setMainWindow(window);
  RECT client;
  platform::GetClientRect(window, &client);
  for (int i = 0; i < kSysButtonCount; ++i) {
    const SysButton& b = kSysButtons[i];
    // WS_CHILD alone: hidden until the page asks for them.
    s.buttons[i] = platform::CreateWindowEx(0, platform::kButtonClass, b.text, platform::WS_CHILD,
                                            client.right - b.fromRight, kButtonTop, b.width,
                                            kButtonHeight, window, b.id);
  }
  CefWindowInfo info;
  info.SetAsChild(window, client);
  info.style = kBrowserWindowStyle;
  CefBrowserHost::CreateBrowser(info, s.client, core::AnsiToWide(s.client->getStartUrl()),
                                CefBrowserSettings());
  return 0;
}

LRESULT OnSize(HWND window, WPARAM kind, LPARAM lParam) {
  SetRoundedRegion(window, true);
  if (kind == platform::SIZE_MINIMIZED) return 0;
  if (HWND browserWindow = BrowserWindow()) {
    RECT client;
    platform::GetClientRect(window, &client);
    for (int i = 0; i < kSysButtonCount; ++i) {
      const SysButton& b = kSysButtons[i];
      platform::SetWindowPos(state().buttons[i], nullptr, client.right - b.fromRight, kButtonTop,
                             b.width, kButtonHeight, platform::SWP_NOZORDER);
    }
    platform::SetWindowPos(browserWindow, nullptr, client.left, client.top, Width(client),
                           Height(client), platform::SWP_NOZORDER);
  }
  return platform::DefWindowProc(window, platform::WM_SIZE, kind, lParam);
}

// The browser closes first; its close comes back as a second WM_CLOSE, which then destroys
// the window. Without a browser the window is destroyed at once.
LRESULT CloseNow(HWND window, WPARAM wParam, LPARAM lParam) {
  if (CefRefPtr<CefBrowser> browser = state().client->getBrowser()) {
    browser->GetHost()->CloseBrowser(false);
    return 0;
  }
  return platform::DefWindowProc(window, platform::WM_CLOSE, wParam, lParam);
}

// UI, with FILE's answer: asks or reminds while uploads wait, then closes unless cancelled.
void FinishClose(HWND window, bool uploadsWaiting) {
  WindowState& s = state();
  s.closeAsked = false;
  if (!platform::IsWindow(window) || !s.client || s.client->isClosing()) return;
  if (uploadsWaiting) {
    if (s.engine->isNetOnLine()) {
      if (platform::MessageBox(window, kUploadsWaitingConfirmText, kUploadsWaitingConfirmTitle,
                               platform::MB_OKCANCEL | platform::MB_ICONINFORMATION) ==
          platform::IDCANCEL) {
        return;
      }
    } else {
      platform::MessageBox(window, kUploadsWaitingReminderText, kUploadsWaitingReminderTitle,
                           platform::MB_OK | platform::MB_ICONINFORMATION);
    }
  }
  CloseNow(window, 0, 0);
}

LRESULT OnClose(HWND window, WPARAM wParam, LPARAM lParam) {
  WindowState& s = state();
  if (!s.client || s.client->isClosing()) {
    return platform::DefWindowProc(window, platform::WM_CLOSE, wParam, lParam);
  }
  core::RunningEngine& engine = *s.engine;
  if (!engine.loggedIn) return CloseNow(window, wParam, lParam);
  if (s.closeAsked) return 0;
  // The upload state is read on FILE and its answer posted back: UI must not wait for the
  // user database, whose transaction a job may hold while it waits for UI.
  s.closeAsked = PostTask(TID_FILE, [&engine, window] {
    const bool waiting = engine.hasUploadJobs();
    PostTask(TID_UI, [window, waiting] { FinishClose(window, waiting); });
  });
  if (!s.closeAsked) return CloseNow(window, wParam, lParam);
  return 0;
}

void OnCopyData(LPARAM lParam) {
  const auto* record = reinterpret_cast<const platform::COPYDATASTRUCT*>(lParam);
  if (record == nullptr || record->dwData != kArgTokenDataTag || record->lpData == nullptr) return;
  // Up to the first zero byte and never past the record.
  const auto* bytes = static_cast<const char*>(record->lpData);
  const void* zero = std::memchr(bytes, 0, record->cbData);
  const size_t length = zero != nullptr ? static_cast<const char*>(zero) - bytes : record->cbData;
  state().engine->setArgToken(std::string(bytes, length));
}

void ShowSysButtons(int command) {
  for (HWND button : state().buttons) {
    if (button != nullptr) platform::ShowWindow(button, command);
  }
}

LRESULT OnCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  WindowState& s = state();
  // Before the client knows its main window the buttons' commands do nothing.
  HWND mainWindow = s.client ? s.client->getMainWindow() : nullptr;
  switch (platform::LOWORD(wParam)) {
    case kCloseButtonId:
      if (mainWindow != nullptr) platform::SendMessage(mainWindow, platform::WM_CLOSE, 0, 0);
      return 0;
    case kMinButtonId:
      if (mainWindow != nullptr) platform::ShowWindow(mainWindow, platform::SW_MINIMIZE);
      return 0;
    case kConsoleMessageCommand:
      return 0;
    case kDownloadDoneCommand:
      if (s.client) {
        platform::MessageBox(window,
                             u"File \"" + core::AnsiToWide(s.client->getLastDownloadFile()) +
                                 u"\" downloaded successfully.",
                             u"File Download", platform::MB_OK | platform::MB_ICONINFORMATION);
      }
      return 0;
    case kShowSysButtonsCommand:
      if (mainWindow != nullptr) ShowSysButtons(platform::SW_SHOWNA);
      return 0;
    case kHideSysButtonsCommand:
      if (mainWindow != nullptr) ShowSysButtons(platform::SW_HIDE);
      return 0;
    default:
      return platform::DefWindowProc(window, platform::WM_COMMAND, wParam, lParam);
  }
}

LRESULT OnVersionInfo(WPARAM wParam, LPARAM lParam) {
  if (wParam == 0 || lParam != static_cast<LPARAM>(sizeof(handlers::VersionInfo))) return 1;
  // The sender waits for this answer, so the record lives for the whole call.
  const auto& info = *reinterpret_cast<const handlers::VersionInfo*>(wParam);
  if (UpdateRuleHolds(info.versionNo, info.updateUrl)) StartUpdateToolCheck(info.updateUrl);
  return 0;
}

}  // namespace

bool RegisterMainWindowClass(const std::u16string& className) {
  return platform::RegisterWindowClass(className, MainWindowProc);
}

bool InitInstance(core::RunningEngine& engine, const std::u16string& className,
                  const std::u16string& title) {
  state().engine = &engine;
  HWND window = platform::CreateWindowEx(
      0, className, title, platform::WS_OVERLAPPEDWINDOW | platform::WS_CLIPCHILDREN,
      platform::CW_USEDEFAULT, 0, platform::CW_USEDEFAULT, 0, nullptr, 0);
  if (window == nullptr) return false;
  const auto style = platform::GetWindowLongPtr(window, platform::GWL_STYLE);
  platform::SetWindowLongPtr(
      window, platform::GWL_STYLE,
      style & ~static_cast<intptr_t>(platform::WS_CAPTION | platform::WS_THICKFRAME |
                                     platform::WS_MINIMIZE | platform::WS_MAXIMIZE |
                                     platform::WS_SYSMENU));
  const auto exStyle = platform::GetWindowLongPtr(window, platform::GWL_EXSTYLE);
  platform::SetWindowLongPtr(
      window, platform::GWL_EXSTYLE,
      exStyle & ~static_cast<intptr_t>(platform::WS_EX_DLGMODALFRAME | platform::WS_EX_CLIENTEDGE |
                                       platform::WS_EX_STATICEDGE));
  platform::SetWindowPos(window, nullptr, 0, 0, kMainWindowWidth, kMainWindowHeight,
                         platform::SWP_NOMOVE | platform::SWP_NOZORDER |
                             platform::SWP_FRAMECHANGED | platform::SWP_NOOWNERZORDER);
  SetRoundedRegion(window, false);
  platform::ShowWindow(window, platform::SW_SHOW);
  core::RunningEngine::centerWindow(window);
  engine.mainWindow = window;
  return true;
}

LRESULT MainWindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case platform::WM_CREATE:
      return OnCreate(window);
    case platform::WM_DESTROY:
      platform::PostQuitMessage(0);
      return 0;
    case platform::WM_SIZE:
      return OnSize(window, wParam, lParam);
    case platform::WM_CLOSE:
      return OnClose(window, wParam, lParam);
    case platform::WM_COPYDATA:
      OnCopyData(lParam);
      return platform::DefWindowProc(window, message, wParam, lParam);
    case platform::WM_COMMAND:
      return OnCommand(window, wParam, lParam);
    case handlers::kVersionInfoMessage:
      return OnVersionInfo(wParam, lParam);
    default:
      return platform::DefWindowProc(window, message, wParam, lParam);
  }
}

void AppQuitMessageLoop() {
  // The process's command line never carries "multi-threaded-message-loop": the engine's loop
  // is always the one the program entry runs on the main thread.
  CefQuitMessageLoop();
}

}  // namespace shell
