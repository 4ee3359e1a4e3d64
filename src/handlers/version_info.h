#pragma once
// VersionInfo: a version answer that the version handler hands to the main window with
// kVersionInfoMessage. Built on the sender's stack and read by the window only during the
// synchronous send.

#include <cstdint>
#include <string>

#include "platform/window.h"

namespace handlers {

struct VersionInfo {
  std::string versionNo;
  std::string remark;
  std::string updateUrl;  // the update feed address
  bool forceUpdate = false;
};

// The version handler's message to the main window: wParam a VersionInfo*, lParam
// sizeof(VersionInfo).
inline constexpr uint32_t kVersionInfoMessage = platform::WM_USER + 1010;

}  // namespace handlers
