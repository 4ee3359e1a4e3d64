#pragma once
// The page's operations on the main window (the bodies of the native functions setWndMin,
// setWndDestroy, showLoginWnd and showFullScreen) and the centring of a window. They act on
// the window the engine holds as its mainWindow. Any thread: the window calls are carried over
// to the UI thread.

#include "core/running_engine.h"
#include "platform/window.h"

namespace shell {

// Minimises the main window. Answers 1 when it was visible before the call, else 0 (also
// without a main window).
int setWndMin(core::RunningEngine& engine);

// Posts WM_CLOSE to the main window, which then runs its close prompt. Answers 1 when the
// message was posted, 0 without a main window.
int setWndDestroy(core::RunningEngine& engine);

// Shows the main window in its normal state at its login size, 700 by 450, centred in the
// work area. Answers 1.
int showLoginWnd(core::RunningEngine& engine);

// Hides the main window, gives it the screen's size at (0, 0) and shows it maximised.
// Answers 1.
int showFullScreen(core::RunningEngine& engine);

// Centres window, keeping its size: a child over its parent's client area; a top-level window
// over its owner while the owner is visible and not minimised, else over the work area. Pulled
// back inside that area (the parent's client area, or the work area) where it would stick out,
// its top-left corner first. Answers false when window is not a window.
bool centerWindow(platform::HWND window);

}  // namespace shell
