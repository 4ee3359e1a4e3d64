#include "platform/silent_delete.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace platform {

int DeleteSilently(const std::string& path) {
  // "dir/" would resolve a link named dir and empty the folder it points to.
  std::string target = path;
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  if (target.empty()) return ENOENT;

  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::symlink_status(target, ec);
  if (ec || !std::filesystem::exists(status))
    return ec && ec.value() != ENOENT ? ec.value() : ENOENT;
  std::filesystem::remove_all(target, ec);
  if (!ec) return 0;
  return ec.value() != 0 ? ec.value() : EIO;
}

}  // namespace platform
