#pragma once
// The program's one top-level window: frameless, 700 by 450 with rounded corners, centred,
// its client area the browser window of the installed web application, with three hidden
// title-bar buttons the page can show. It asks before closing while uploads wait, takes the
// login token of a second start and starts the update tool's check for the version handler.
// Created once by the program entry; every message runs on the browser engine's UI thread.

#include <cstdint>
#include <string>

#include "core/running_engine.h"
#include "platform/window.h"

namespace shell {

inline constexpr int kMainWindowWidth = 700;
inline constexpr int kMainWindowHeight = 450;
// The corner ellipse of the window's region.
inline constexpr int kCornerSize = 20;

// Control ids of the title-bar buttons.
inline constexpr int kCloseButtonId = 204;
inline constexpr int kMinButtonId = 205;
// WM_COMMAND ids the window takes besides its buttons: a first console message was written,
// a download has finished, show and hide the title-bar buttons.
inline constexpr int kConsoleMessageCommand = 32000;
inline constexpr int kDownloadDoneCommand = 32001;
inline constexpr int kShowSysButtonsCommand = 32003;
inline constexpr int kHideSysButtonsCommand = 32004;

// The WM_COPYDATA tag under which a second start hands over its login token: the token's bytes
// and a terminating zero.
inline constexpr uintptr_t kArgTokenDataTag = 123456;
// The window answers the version handler's handlers::kVersionInfoMessage with 1 for a missing
// or foreign record, else 0.

// The close prompt, shown after FILE has answered whether uploads wait (UI never waits for the
// user database).
inline constexpr char16_t kUploadsWaitingConfirmText[] =
    u"你有未完成上传的录音或成绩,是否确定关闭?";
inline constexpr char16_t kUploadsWaitingConfirmTitle[] = u"信息确认";
inline constexpr char16_t kUploadsWaitingReminderText[] = u"你有待上传录音或成绩,请及时联网上传!";
inline constexpr char16_t kUploadsWaitingReminderTitle[] = u"信息提示";

// Registers the main window class className with MainWindowProc. False when the name is
// already registered.
bool RegisterMainWindowClass(const std::u16string& className);

// Creates the main window of class className titled title for engine, which must outlive it:
// frameless, 700 by 450, its region rounded, shown and centred; its browser starts at the
// login page. Stores the handle as engine's mainWindow and answers true; false when the window
// could not be created (then nothing is stored). Main thread (the engine's UI thread).
bool InitInstance(core::RunningEngine& engine, const std::u16string& className,
                  const std::u16string& title);

// The procedure of the main window.
platform::LRESULT MainWindowProc(platform::HWND window, uint32_t message, platform::WPARAM wParam,
                                 platform::LPARAM lParam);

// Ends the browser engine's message loop, so that the program entry goes on with its shutdown.
// Called when the last browser has closed.
void AppQuitMessageLoop();

}  // namespace shell
