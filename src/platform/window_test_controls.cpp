/*
 * Replaces the headless window model's screen size and work area, holding the window system's
 * mutex so any thread may call it.
 */
#include "platform/window_test_controls.h"

#include <mutex>

#include "platform/window_internal.h"

namespace platform {

void SetScreenForTesting(int width, int height, const RECT& workArea) {
  detail::WindowSystem& s = detail::windows();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.screenWidth = width;
  s.screenHeight = height;
  s.workArea = workArea;
}

}  // namespace platform
