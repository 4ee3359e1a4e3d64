#pragma once
// Reads a headless window's rectangle in one call, for geometry assertions.

#include "platform/window.h"

namespace testsupport {

// The window's rectangle on the screen.
inline platform::RECT RectOf(platform::HWND window) {
  platform::RECT rect;
  platform::GetWindowRect(window, &rect);
  return rect;
}

}  // namespace testsupport
