#include "platform/path_exchange.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "platform/path_exchange_internal.h"

namespace platform {

int ExchangePaths(const std::string& first, const std::string& second) {
  PathExchanger custom;
  {
    detail::ExchangeHook& hook = detail::exchangeHook();
    std::lock_guard<std::mutex> lock(hook.mutex);
    custom = hook.exchanger;
  }
  if (custom) return custom(first, second);
  if (::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0) {
    return 0;
  }
  // Falls back to EIO so that a failure can never be mistaken for the 0 of success.
  return errno != 0 ? errno : EIO;
}

bool IsExchangeUnsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

namespace detail {

ExchangeHook& exchangeHook() {
  static ExchangeHook* hook = new ExchangeHook;
  return *hook;
}

}  // namespace detail

}  // namespace platform
