#include "core/running_engine.h"
#include "platform/window.h"

namespace core {

namespace {

// The login size of the main window.
constexpr int kLoginWidth = 700;
constexpr int kLoginHeight = 450;

platform::HWND MainWindowOf(const RunningEngine& engine) {
  return static_cast<platform::HWND>(engine.mainWindow.load());
}

int Width(const platform::RECT& r) { return r.right - r.left; }
int Height(const platform::RECT& r) { return r.bottom - r.top; }

// The start of a span of length size centred on [low, high), kept inside [areaLow, areaHigh)
// with the low end winning when the span is wider than the area.
int CentredStart(int low, int high, int size, int areaLow, int areaHigh) {
  int start = (low + high) / 2 - size / 2;
  if (start + size > areaHigh) start = areaHigh - size;
  if (start < areaLow) start = areaLow;
  return start;
}

}  // namespace

int RunningEngine::setWndMin() {
  return platform::ShowWindow(MainWindowOf(*this), platform::SW_MINIMIZE) ? 1 : 0;
}

int RunningEngine::setWndDestroy() {
  return platform::PostMessage(MainWindowOf(*this), platform::WM_CLOSE, 0, 0) ? 1 : 0;
}

int RunningEngine::showLoginWnd() {
  platform::HWND window = MainWindowOf(*this);
  platform::ShowWindow(window, platform::SW_SHOWNORMAL);
  platform::SetWindowPos(window, platform::HWND_TOP, 0, 0, kLoginWidth, kLoginHeight,
                         platform::SWP_FRAMECHANGED);
  centerWindow(window);
  return 1;
}

int RunningEngine::showFullScreen() {
  platform::HWND window = MainWindowOf(*this);
  const int width = platform::GetSystemMetrics(platform::SM_CXSCREEN);
  const int height = platform::GetSystemMetrics(platform::SM_CYSCREEN);
  platform::ShowWindow(window, platform::SW_HIDE);
  platform::SetWindowPos(window, platform::HWND_TOP, 0, 0, width, height,
                         platform::SWP_FRAMECHANGED);
  platform::ShowWindow(window, platform::SW_SHOWMAXIMIZED);
  return 1;
}

bool RunningEngine::centerWindow(void* handle) {
  const auto window = static_cast<platform::HWND>(handle);
  platform::RECT rect;
  if (!platform::GetWindowRect(window, &rect)) return false;
  platform::RECT area;
  platform::RECT centre;
  const auto style = static_cast<uint32_t>(platform::GetWindowLongPtr(window, platform::GWL_STYLE));
  if ((style & platform::WS_CHILD) != 0) {
    // In the parent's client coordinates, which is where a child is placed.
    platform::GetClientRect(platform::GetParent(window), &area);
    centre = area;
  } else {
    platform::HWND owner = platform::GetOwner(window);
    const auto ownerStyle =
        static_cast<uint32_t>(platform::GetWindowLongPtr(owner, platform::GWL_STYLE));
    if ((ownerStyle & platform::WS_VISIBLE) == 0 || (ownerStyle & platform::WS_MINIMIZE) != 0) {
      owner = nullptr;
    }
    area = platform::GetWorkArea();
    centre = area;
    if (owner != nullptr) platform::GetWindowRect(owner, &centre);
  }
  // The window's own rectangle is on the screen; a child is moved in its parent's client area.
  const int width = Width(rect);
  const int height = Height(rect);
  const int x = CentredStart(centre.left, centre.right, width, area.left, area.right);
  const int y = CentredStart(centre.top, centre.bottom, height, area.top, area.bottom);
  return platform::SetWindowPos(
      window, nullptr, x, y, 0, 0,
      platform::SWP_NOSIZE | platform::SWP_NOZORDER | platform::SWP_NOACTIVATE);
}

}  // namespace core
