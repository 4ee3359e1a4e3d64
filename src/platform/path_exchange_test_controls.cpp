#include "platform/path_exchange_test_controls.h"

#include <mutex>
#include <utility>

#include "platform/path_exchange_internal.h"

namespace platform {

void SetPathExchangeForTesting(PathExchanger exchanger) {
  detail::ExchangeHook& hook = detail::exchangeHook();
  std::lock_guard<std::mutex> lock(hook.mutex);
  hook.exchanger = std::move(exchanger);
}

}  // namespace platform
