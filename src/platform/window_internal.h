#pragma once
// The headless window model's state, shared with its test controls; not for the program's
// code.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/window.h"

namespace platform::detail {

struct Window {
  std::u16string className;
  std::u16string title;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  RECT rect;        // in the parent's client area for a child, on the screen otherwise
  RECT normalRect;  // where a restore puts a minimised or maximised window back
  HWND parent = nullptr;
  HWND owner = nullptr;
  int id = 0;
  WNDPROC procedure = nullptr;
  std::optional<WindowRegion> region;
  bool destroying = false;
};

struct WindowSystem {
  std::mutex mutex;
  std::map<std::u16string, WNDPROC> classes;  // guarded by mutex
  // Keyed by handle value; values only grow, so the map is in creation order and a handle
  // is never reused.
  std::map<uintptr_t, Window> windows;  // guarded by mutex
  uintptr_t nextHandle = 0x10000;       // guarded by mutex
  HWND foreground = nullptr;            // guarded by mutex
  int screenWidth = 1920;               // guarded by mutex
  int screenHeight = 1080;              // guarded by mutex
  RECT workArea{0, 0, 1920, 1080};      // guarded by mutex
  std::optional<int> quitCode;          // guarded by mutex
};
// Never destroyed.
WindowSystem& windows();

}  // namespace platform::detail
