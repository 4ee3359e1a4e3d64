#pragma once
// VersionInfo: a version answer that the version handler hands to the main window with
// kVersionInfoMessage. Built on the sender's stack and read by the window only during the
// synchronous send.

#include <string>

namespace shell {

struct VersionInfo {
  std::string versionNo;
  std::string remark;
  std::string updateUrl;  // the update feed address
  bool forceUpdate = false;
};

}  // namespace shell
