#include "platform/path_exchange.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

namespace platform {

int ExchangePaths(const std::string& first, const std::string& second) {
  if (::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0) {
    return 0;
  }
  return errno != 0 ? errno : EIO;
}

}  // namespace platform
