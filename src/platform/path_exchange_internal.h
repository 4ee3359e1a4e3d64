#pragma once
// The path exchange's hook, shared with its test controls; not for the program's code.

#include <functional>
#include <mutex>
#include <string>

namespace platform {

// Answers in place of the system's exchange of first and second, as ExchangePaths does.
using PathExchanger = std::function<int(const std::string& first, const std::string& second)>;

}  // namespace platform

namespace platform::detail {

struct ExchangeHook {
  std::mutex mutex;
  PathExchanger exchanger;  // guarded by mutex; null: the system's exchange
};
// Never destroyed.
ExchangeHook& exchangeHook();

}  // namespace platform::detail
