#pragma once
// Headless windows of the Win32 stand-in: window classes, a tree of windows with styles,
// rectangles, visibility, regions, parents and owners, and window procedures that receive
// their messages on the browser engine's UI thread (the engine must be running).
// Any thread may call these functions. State changes take effect at once; procedure calls are
// carried over to UI: a send waits until UI has handled the message, a post does not.
// There is no drawing, no input, no Z order and no non-client area (the client rectangle is
// the window's whole size).

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct WindowHandle;  // never defined: handles are opaque values
using HWND = WindowHandle*;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using WNDPROC = LRESULT (*)(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);

struct RECT {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The record of WM_COPYDATA: a tag and a block of bytes that stays valid during the send.
struct COPYDATASTRUCT {
  uintptr_t dwData = 0;
  uint32_t cbData = 0;
  void* lpData = nullptr;
};

// A rounded-rectangle window region.
struct WindowRegion {
  RECT bounds;
  int ellipseWidth = 0;
  int ellipseHeight = 0;
};

inline constexpr uint16_t LOWORD(uintptr_t value) { return static_cast<uint16_t>(value & 0xFFFF); }
inline constexpr uint16_t HIWORD(uintptr_t value) {
  return static_cast<uint16_t>((value >> 16) & 0xFFFF);
}
inline constexpr WPARAM MAKEWPARAM(uint16_t low, uint16_t high) {
  return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16);
}
inline constexpr LPARAM MAKELPARAM(uint16_t low, uint16_t high) {
  return static_cast<LPARAM>(static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16));
}

// Messages.
inline constexpr uint32_t WM_CREATE = 0x0001;  // inside CreateWindowEx; -1 makes it fail
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_SIZE = 0x0005;  // wParam a SIZE_ kind, lParam MAKELPARAM(w, h)
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_COPYDATA = 0x004A;  // lParam a COPYDATASTRUCT*
inline constexpr uint32_t WM_COMMAND = 0x0111;   // LOWORD(wParam) the command id
inline constexpr uint32_t WM_USER = 0x0400;      // the first message number of the program's own

inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;

// Window styles (GWL_STYLE) and extended styles (GWL_EXSTYLE). WS_VISIBLE, WS_MINIMIZE and
// WS_MAXIMIZE are the window's state: ShowWindow sets them.
inline constexpr uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr uint32_t WS_TABSTOP = 0x00010000;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_MAXIMIZE = 0x01000000;
inline constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
inline constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_MINIMIZE = 0x20000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr uint32_t WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr uint32_t WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr uint32_t WS_EX_STATICEDGE = 0x00020000;

inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;

// Position or size: the system picks (top-level windows only; a child gets 0).
inline constexpr int CW_USEDEFAULT = INT_MIN;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;

// SetWindowPos flags; the Z-order and frame flags are accepted and change nothing.
inline constexpr uint32_t SWP_NOSIZE = 0x0001;
inline constexpr uint32_t SWP_NOMOVE = 0x0002;
inline constexpr uint32_t SWP_NOZORDER = 0x0004;
inline constexpr uint32_t SWP_NOACTIVATE = 0x0010;
inline constexpr uint32_t SWP_FRAMECHANGED = 0x0020;
inline constexpr uint32_t SWP_NOOWNERZORDER = 0x0200;
inline const HWND HWND_TOP = nullptr;

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;

// The class of child buttons; its procedure is DefWindowProc.
inline constexpr char16_t kButtonClass[] = u"BUTTON";

// Registers a window class. Answers false for an empty name, a null procedure or a name
// already registered.
bool RegisterWindowClass(const std::u16string& className, WNDPROC procedure);

// Creates a window of a registered class, on UI, and sends it WM_CREATE before answering.
// With WS_CHILD, parent is its parent (required) and (x, y) are in the parent's client area;
// without it, parent is its owner (may be null) and (x, y) are screen coordinates. id is the
// child's control id. CW_USEDEFAULT puts a top-level window at the work area's corner, or
// gives it three quarters of the work area's size. Answers null when the class is unknown,
// a child has no valid parent, the procedure answers -1 to WM_CREATE (the window is then
// destroyed) or the engine is not running.
HWND CreateWindowEx(uint32_t exStyle, const std::u16string& className, const std::u16string& title,
                    uint32_t style, int x, int y, int width, int height, HWND parent, int id);

// On UI: sends WM_DESTROY to the window, then destroys its children and the windows it owns
// the same way. Answers false for a handle that is not a window (or already being destroyed).
bool DestroyWindow(HWND window);
bool IsWindow(HWND window);

// The first top-level window with exactly this class name and title, or null.
HWND FindWindow(const std::u16string& className, const std::u16string& title);

// The default handling: WM_CLOSE destroys the window; every message answers 0.
LRESULT DefWindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);

// Calls the window's procedure on UI and answers its result. On UI the call is immediate (and
// may be nested); from another thread the caller waits until UI has handled it. Answers 0
// without a call when the window does not exist, and 0 when the engine stops (or the window
// goes) before UI got to it, so a sender never waits forever.
LRESULT SendMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
// Queues the message for the window's procedure on UI, after what UI already has queued.
// Answers false when the window does not exist or the engine is not running. A message whose
// window is gone by its turn is dropped.
bool PostMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
// Ends the engine's message loop (CefQuitMessageLoop) and remembers exitCode.
void PostQuitMessage(int exitCode);
// The exit code of the last PostQuitMessage since the last call, then forgets it.
std::optional<int> TakeQuitMessage();

// GWL_STYLE or GWL_EXSTYLE; 0 for another index or a handle that is not a window.
intptr_t GetWindowLongPtr(HWND window, int index);
// Sets GWL_STYLE or GWL_EXSTYLE and answers the previous value; 0 and nothing set otherwise.
intptr_t SetWindowLongPtr(HWND window, int index, intptr_t value);

// Moves and sizes the window (see the flags). A change of size sends WM_SIZE with
// SIZE_RESTORED (SIZE_MAXIMIZED while maximised) unless the window is minimised.
// insertAfter is accepted and ignored. Answers false for a handle that is not a window.
bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height,
                  uint32_t flags);
bool MoveWindow(HWND window, int x, int y, int width, int height, bool repaint);
// Screen coordinates. False for a handle that is not a window.
bool GetWindowRect(HWND window, RECT* rect);
// (0, 0, width, height). False for a handle that is not a window.
bool GetClientRect(HWND window, RECT* rect);

// A rounded-rectangle region from (left, top) to (right, bottom) with corner ellipses.
WindowRegion CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth,
                                int ellipseHeight);
// Replaces the window's region; false for a handle that is not a window.
bool SetWindowRgn(HWND window, const WindowRegion& region, bool redraw);
// The window's region; false when it has none or is not a window.
bool GetWindowRgn(HWND window, WindowRegion* region);

// Applies a show command and answers whether the window was visible before. Minimising sends
// WM_SIZE with SIZE_MINIMIZED (the rectangle stays); maximising fills the work area and sends
// SIZE_MAXIMIZED; SW_RESTORE and SW_SHOWNORMAL bring a minimised or maximised window back to
// its earlier rectangle and send SIZE_RESTORED.
bool ShowWindow(HWND window, int command);
// The window and all its parents have WS_VISIBLE.
bool IsWindowVisible(HWND window);
bool IsIconic(HWND window);

// The parent of a child window; null for a top-level window.
HWND GetParent(HWND window);
// The owner of a top-level window; null for a child or an unowned window.
HWND GetOwner(HWND window);
// The top-level window that contains window (window itself when it is top-level).
HWND GetRootWindow(HWND window);
// The direct children, in creation order.
std::vector<HWND> GetChildWindows(HWND parent);
std::u16string GetWindowText(HWND window);
std::u16string GetClassName(HWND window);
int GetDlgCtrlID(HWND window);

// Makes window's top-level window the foreground window.
bool SetForegroundWindow(HWND window);
HWND GetForegroundWindow();

// SM_CXSCREEN or SM_CYSCREEN; 0 for another index.
int GetSystemMetrics(int index);
// The part of the screen that windows may use.
RECT GetWorkArea();

}  // namespace platform
