/*
 * Keeps a Win32-style set of windows in memory: each window is a record in one process-wide
 * WindowSystem, keyed by its handle and guarded by its mutex. Window procedures run only on the UI
 * thread: CreateWindowEx, DestroyWindow and SendMessage go there through OnUi and wait, while
 * PostMessage queues and returns. The functions hold the mutex only to read or change records and
 * release it before a procedure is called, since a procedure may call back into them. Handles come
 * from a counter stepped by 4, so an old handle finds no record.
 */
#include "platform/window.h"

#include <algorithm>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/cef_app.h"
#include "platform/cef_thread.h"
#include "platform/window_internal.h"

namespace platform {

using detail::Window;
using detail::windows;
using detail::WindowSystem;

namespace {

uintptr_t Key(HWND window) { return reinterpret_cast<uintptr_t>(window); }

// Needs the mutex. Null when window is not a live window.
Window* Find(HWND window) {
  auto it = windows().windows.find(Key(window));
  return it == windows().windows.end() ? nullptr : &it->second;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

LPARAM SizeParam(const RECT& r) {
  return MAKELPARAM(static_cast<uint16_t>(Width(r)), static_cast<uint16_t>(Height(r)));
}

// Runs fn on UI and answers its result; fallback when UI could not run it (engine stopped or
// stopping). The caller's references in fn stay valid: fn either runs while the caller waits
// or is destroyed unrun.
template <typename T>
T OnUi(const std::function<T()>& fn, T fallback) {
  // Already on UI: posting and then waiting would deadlock, with the UI thread waiting for itself.
  if (CurrentlyOn(TID_UI)) return fn();
  auto task = std::make_shared<std::packaged_task<T()>>(fn);
  std::future<T> result = task->get_future();
  // A refused post means the engine cannot run it, so the fallback comes back at once.
  if (!PostTask(TID_UI, [task] { (*task)(); })) return fallback;
  // Drops this thread's share of the task: if the queue is destroyed without running it, the task
  // dies, its promise breaks and get throws future_error instead of blocking forever.
  task.reset();
  try {
    return result.get();
  } catch (const std::future_error&) {
    return fallback;
  }
}

// UI only: calls the procedure of a window that still exists (or is being destroyed).
LRESULT Dispatch(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
  // The procedure is copied under the lock and called after the lock is released, because
  // std::mutex is not recursive and a procedure calling any function here would otherwise
  // deadlock.
  WNDPROC procedure = nullptr;
  {
    std::lock_guard<std::mutex> lock(windows().mutex);
    if (Window* w = Find(window)) procedure = w->procedure;
  }
  return procedure ? procedure(window, message, wParam, lParam) : 0;
}

}  // namespace

bool RegisterWindowClass(const std::u16string& className, WNDPROC procedure) {
  // The button class is built in and cannot be replaced; registering a name a second time answers
  // false and keeps the first procedure.
  if (className.empty() || procedure == nullptr || className == kButtonClass) return false;
  std::lock_guard<std::mutex> lock(windows().mutex);
  return windows().classes.emplace(className, procedure).second;
}

HWND CreateWindowEx(uint32_t exStyle, const std::u16string& className, const std::u16string& title,
                    uint32_t style, int x, int y, int width, int height, HWND parent, int id) {
  std::function<HWND()> create = [&]() -> HWND {
    HWND window = nullptr;
    {
      WindowSystem& s = windows();
      std::lock_guard<std::mutex> lock(s.mutex);
      // Buttons need no registration and use DefWindowProc; any other class must be registered, or
      // creation fails.
      WNDPROC procedure = DefWindowProc;
      if (className != kButtonClass) {
        auto cls = s.classes.find(className);
        if (cls == s.classes.end()) return nullptr;
        procedure = cls->second;
      }
      bool child = (style & WS_CHILD) != 0;
      // A child needs a live parent. A top-level window given a live parent keeps it as owner
      // instead, and one given a dead handle keeps neither.
      if (child && Find(parent) == nullptr) return nullptr;
      Window w;
      w.className = className;
      w.title = title;
      w.style = style;
      w.exStyle = exStyle;
      w.parent = child ? parent : nullptr;
      w.owner = child || Find(parent) == nullptr ? nullptr : parent;
      w.id = id;
      w.procedure = procedure;
      const RECT& area = s.workArea;
      // As in Win32, y is ignored when x is CW_USEDEFAULT, and height when width is. A top-level
      // default takes the work area's corner and three quarters of its size (a 1600 by 900 area
      // gives 1200 by 675); a child's default is 0. Negative sizes become 0.
      int left = x == CW_USEDEFAULT ? (child ? 0 : area.left) : x;
      int top = x == CW_USEDEFAULT || y == CW_USEDEFAULT ? (child ? 0 : area.top) : y;
      int cx = width == CW_USEDEFAULT ? (child ? 0 : Width(area) * 3 / 4) : std::max(width, 0);
      int cy = width == CW_USEDEFAULT ? (child ? 0 : Height(area) * 3 / 4) : std::max(height, 0);
      w.rect = {left, top, left + cx, top + cy};
      w.normalRect = w.rect;
      // The counter moves on by 4 for each window, so no two windows ever share a handle.
      window = reinterpret_cast<HWND>(s.nextHandle);
      s.nextHandle += 4;
      s.windows.emplace(Key(window), std::move(w));
    }
    // Sent after the lock is released so the procedure can use these functions; an answer of -1
    // undoes the creation and gives null.
    if (Dispatch(window, WM_CREATE, 0, 0) == -1) {
      DestroyWindow(window);
      return nullptr;
    }
    return window;
  };
  return OnUi<HWND>(create, nullptr);
}

bool DestroyWindow(HWND window) {
  std::function<bool()> destroy = [window]() -> bool {
    {
      std::lock_guard<std::mutex> lock(windows().mutex);
      Window* w = Find(window);
      // The destroying flag makes a second call, say from the procedure's own WM_DESTROY handling
      // or from a dependent's path, answer false instead of recursing.
      if (w == nullptr || w->destroying) return false;
      w->destroying = true;
    }
    // The record still exists here, so the procedure can still query its window; FindWindow
    // already skips it.
    Dispatch(window, WM_DESTROY, 0, 0);
    std::vector<HWND> dependents;
    {
      std::lock_guard<std::mutex> lock(windows().mutex);
      for (const auto& [key, w] : windows().windows) {
        if (w.parent == window || w.owner == window)
          dependents.push_back(reinterpret_cast<HWND>(key));
      }
    }
    // Children and owned windows go after their parent's WM_DESTROY, each along this same path;
    // their handles are gathered under the lock and destroyed outside it, because each call takes
    // the lock again.
    for (HWND dependent : dependents) DestroyWindow(dependent);
    std::lock_guard<std::mutex> lock(windows().mutex);
    // Erased last; if the foreground window dies, no window is in the foreground.
    windows().windows.erase(Key(window));
    if (windows().foreground == window) windows().foreground = nullptr;
    return true;
  };
  return OnUi<bool>(destroy, false);
}

bool IsWindow(HWND window) {
  std::lock_guard<std::mutex> lock(windows().mutex);
  return Find(window) != nullptr;
}

HWND FindWindow(const std::u16string& className, const std::u16string& title) {
  std::lock_guard<std::mutex> lock(windows().mutex);
  for (const auto& [key, w] : windows().windows) {
    // Only top-level windows that are not being destroyed match, by exact class and title.
    if ((w.style & WS_CHILD) == 0 && !w.destroying && w.className == className &&
        w.title == title) {
      return reinterpret_cast<HWND>(key);
    }
  }
  return nullptr;
}

LRESULT DefWindowProc(HWND window, uint32_t message, WPARAM, LPARAM) {
  // WM_CLOSE destroys the window; every other message is ignored, and the answer is always 0.
  if (message == WM_CLOSE) DestroyWindow(window);
  return 0;
}

LRESULT SendMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
  // An unknown window answers 0 without reaching the UI thread; a stopped engine also gives 0.
  if (!IsWindow(window)) return 0;
  std::function<LRESULT()> send = [=] { return Dispatch(window, message, wParam, lParam); };
  return OnUi<LRESULT>(send, 0);
}

bool PostMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (!IsWindow(window)) return false;
  // Queued without waiting; if the window dies before the task runs, Dispatch finds no record and
  // does nothing.
  return PostTask(TID_UI, [=] { Dispatch(window, message, wParam, lParam); });
}

void PostQuitMessage(int exitCode) {
  {
    std::lock_guard<std::mutex> lock(windows().mutex);
    // The code is stored before the loop is told to quit, so the code that runs after the loop
    // returns can take it.
    windows().quitCode = exitCode;
  }
  CefQuitMessageLoop();
}

std::optional<int> TakeQuitMessage() {
  std::lock_guard<std::mutex> lock(windows().mutex);
  // Hands the code out once; the next call answers nullopt.
  return std::exchange(windows().quitCode, std::nullopt);
}

intptr_t GetWindowLongPtr(HWND window, int index) {
  std::lock_guard<std::mutex> lock(windows().mutex);
  Window* w = Find(window);
  if (w == nullptr) return 0;
  if (index == GWL_STYLE) return w->style;
  if (index == GWL_EXSTYLE) return w->exStyle;
  return 0;
}

intptr_t SetWindowLongPtr(HWND window, int index, intptr_t value) {
  std::lock_guard<std::mutex> lock(windows().mutex);
  Window* w = Find(window);
  // Only the two style words are kept; any other index reads and writes nothing and answers 0.
  if (w == nullptr || (index != GWL_STYLE && index != GWL_EXSTYLE)) return 0;
  uint32_t& field = index == GWL_STYLE ? w->style : w->exStyle;
  // Answers the previous value; the new one keeps only its low 32 bits.
  return std::exchange(field, static_cast<uint32_t>(value));
}

bool SetWindowPos(HWND window, HWND, int x, int y, int width, int height, uint32_t flags) {
  WPARAM kind = SIZE_RESTORED;
  RECT resized;
  bool sendSize = false;
  {
    std::lock_guard<std::mutex> lock(windows().mutex);
    Window* w = Find(window);
    if (w == nullptr) return false;
    RECT r = w->rect;
    // SWP_NOMOVE keeps the corner and SWP_NOSIZE the size; the insert-after handle and all other
    // flags are ignored.
    if ((flags & SWP_NOMOVE) == 0) r = {x, y, x + Width(r), y + Height(r)};
    if ((flags & SWP_NOSIZE) == 0) {
      r.right = r.left + std::max(width, 0);
      r.bottom = r.top + std::max(height, 0);
    }
    bool minimised = (w->style & WS_MINIMIZE) != 0;
    bool maximised = (w->style & WS_MAXIMIZE) != 0;
    // WM_SIZE goes only when the size really changes and the window is not minimised: moving
    // {10,10,110,60} to 20,30 at 200 by 100 gives {20,30,220,130} and WM_SIZE with 200 and 100,
    // while a pure move sends nothing.
    sendSize = !minimised && (Width(r) != Width(w->rect) || Height(r) != Height(w->rect));
    w->rect = r;
    // normalRect follows only while the window is neither minimised nor maximised, so a restore
    // returns to the last normal placement.
    if (!minimised && !maximised) w->normalRect = r;
    kind = maximised ? SIZE_MAXIMIZED : SIZE_RESTORED;
    resized = r;
  }
  // Sent outside the lock, since the procedure may call back in.
  if (sendSize) SendMessage(window, WM_SIZE, kind, SizeParam(resized));
  return true;
}

bool MoveWindow(HWND window, int x, int y, int width, int height, bool) {
  // The repaint argument is ignored.
  return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER);
}

bool GetWindowRect(HWND window, RECT* rect) {
  std::lock_guard<std::mutex> lock(windows().mutex);
  Window* w = Find(window);
  if (w == nullptr || rect == nullptr) return false;
  // A child's rectangle is kept relative to its parent: a child at {5,5,25,15} in a parent at
  // {100,50,...} reports {105,55,125,65}. The walk stops at the first parent with no live record.
  RECT r = w->rect;
  // The client area of a window starts at its corner, so a child's screen position is the
  // sum of its ancestors' positions.
  for (Window* p = Find(w->parent); p != nullptr; p = Find(p->parent)) {
    r = {r.left + p->rect.left, r.top + p->rect.top, r.right + p->rect.left,
         r.bottom + p->rect.top};
  }
  *rect = r;
  return true;
}

bool GetClientRect(HWND window, RECT* rect) {
  std::lock_guard<std::mutex> lock(windows().mutex);
  Window* w = Find(window);
  // No frame is modelled, so the client area is the whole window size, placed at 0,0.
  if (w == nullptr || rect == nullptr) return false;
  *rect = {0, 0, Width(w->rect), Height(w->rect)};
  return true;
}

WindowRegion CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth,
                                int ellipseHeight) {
  return WindowRegion{{left, top, right, bottom}, ellipseWidth, ellipseHeight};
}

bool SetWindowRgn(HWND window, const WindowRegion& region, bool) {
  std::lock_guard<std::mutex> lock(windows().mutex);
  Window* w = Find(window);
  if (w == nullptr) return false;
  w->region = region;
  return true;
}

bool GetWindowRgn(HWND window, WindowRegion* region) {
  std::lock_guard<std::mutex> lock(windows().mutex);
  Window* w = Find(window);
  // False until a region has been set on the window.
  if (w == nullptr || !w->region || region == nullptr) return false;
  *region = *w->region;
  return true;
}

bool ShowWindow(HWND window, int command) {
  bool wasVisible = false;
  std::optional<WPARAM> kind;
  LPARAM size = 0;
  {
    WindowSystem& s = windows();
    std::lock_guard<std::mutex> lock(s.mutex);
    Window* w = Find(window);
    if (w == nullptr) return false;
    // The answer is the visibility from before the command.
    wasVisible = (w->style & WS_VISIBLE) != 0;
    bool minimised = (w->style & WS_MINIMIZE) != 0;
    bool maximised = (w->style & WS_MAXIMIZE) != 0;
    switch (command) {
      case SW_HIDE:
        w->style &= ~WS_VISIBLE;
        break;
      case SW_SHOW:
      case SW_SHOWNA:
        w->style |= WS_VISIBLE;
        break;
      case SW_SHOWNORMAL:
      case SW_RESTORE:
        w->style |= WS_VISIBLE;
        if (minimised || maximised) {
          w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
          // Leaving minimised or maximised puts back normalRect and reports it with SIZE_RESTORED;
          // a window that is already normal gets no WM_SIZE.
          w->rect = w->normalRect;
          kind = SIZE_RESTORED;
          size = SizeParam(w->rect);
        }
        break;
      case SW_MINIMIZE:
      case SW_SHOWMINIMIZED:
        w->style |= WS_VISIBLE;
        if (!minimised) {
          w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
          // Minimising keeps rect as it is and reports SIZE_MINIMIZED with a size of 0.
          kind = SIZE_MINIMIZED;
        }
        break;
      case SW_SHOWMAXIMIZED:
        w->style |= WS_VISIBLE;
        if (!maximised) {
          w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
          // Maximising fills the work area; normalRect is kept for the later restore.
          w->rect = s.workArea;
          kind = SIZE_MAXIMIZED;
          size = SizeParam(w->rect);
        }
        break;
      default:
        break;
    }
  }
  // Sent after the lock is released and only when the state changed; SW_HIDE, SW_SHOW, SW_SHOWNA
  // and unknown commands never send it.
  if (kind) SendMessage(window, WM_SIZE, *kind, size);
  return wasVisible;
}

bool IsWindowVisible(HWND window) {
  std::lock_guard<std::mutex> lock(windows().mutex);
  Window* w = Find(window);
  if (w == nullptr) return false;
  // A window counts as visible only when it and every live ancestor carry WS_VISIBLE.
  for (; w != nullptr; w = Find(w->parent)) {
    if ((w->style & WS_VISIBLE) == 0) return false;
  }
  return true;
}

bool IsIconic(HWND window) {
  std::lock_guard<std::mutex> lock(windows().mutex);
  Window* w = Find(window);
  return w != nullptr && (w->style & WS_MINIMIZE) != 0;
}

HWND GetParent(HWND window) {
  std::lock_guard<std::mutex> lock(windows().mutex);
  Window* w = Find(window);
  return w ? w->parent : nullptr;
}

HWND GetOwner(HWND window) {
  std::lock_guard<std::mutex> lock(windows().mutex);
  Window* w = Find(window);
  return w ? w->owner : nullptr;
}

HWND GetRootWindow(HWND window) {
  std::lock_guard<std::mutex> lock(windows().mutex);
  Window* w = Find(window);
  if (w == nullptr) return nullptr;
  // Climbs parents, not owners, and stops at the last live one.
  while (w->parent != nullptr && Find(w->parent) != nullptr) {
    window = w->parent;
    w = Find(window);
  }
  return window;
}

std::vector<HWND> GetChildWindows(HWND parent) {
  std::lock_guard<std::mutex> lock(windows().mutex);
  std::vector<HWND> children;
  for (const auto& [key, w] : windows().windows) {
    // Direct children only; a null parent gives an empty list, not the top-level windows.
    if (w.parent == parent && parent != nullptr) children.push_back(reinterpret_cast<HWND>(key));
  }
  return children;
}

std::u16string GetWindowText(HWND window) {
  std::lock_guard<std::mutex> lock(windows().mutex);
  Window* w = Find(window);
  return w ? w->title : std::u16string();
}

std::u16string GetClassName(HWND window) {
  std::lock_guard<std::mutex> lock(windows().mutex);
  Window* w = Find(window);
  return w ? w->className : std::u16string();
}

int GetDlgCtrlID(HWND window) {
  std::lock_guard<std::mutex> lock(windows().mutex);
  Window* w = Find(window);
  return w ? w->id : 0;
}

bool SetForegroundWindow(HWND window) {
  // The foreground always holds a root, so making a child foreground brings its top-level window
  // forward; an unknown window answers false.
  HWND root = GetRootWindow(window);
  if (root == nullptr) return false;
  std::lock_guard<std::mutex> lock(windows().mutex);
  windows().foreground = root;
  return true;
}

HWND GetForegroundWindow() {
  std::lock_guard<std::mutex> lock(windows().mutex);
  return windows().foreground;
}

int GetSystemMetrics(int index) {
  std::lock_guard<std::mutex> lock(windows().mutex);
  // Only the two screen sizes are kept; any other index answers 0.
  if (index == SM_CXSCREEN) return windows().screenWidth;
  if (index == SM_CYSCREEN) return windows().screenHeight;
  return 0;
}

RECT GetWorkArea() {
  std::lock_guard<std::mutex> lock(windows().mutex);
  return windows().workArea;
}

namespace detail {

WindowSystem& windows() {
  // Allocated once and never deleted, so threads still calling in while the process exits do not
  // meet a destroyed mutex.
  static WindowSystem* s = new WindowSystem;
  return *s;
}

}  // namespace detail

}  // namespace platform
