#pragma once
// Test control of the path exchange; only test binaries link it. Any thread.

#include <utility>

#include "platform/path_exchange_internal.h"

namespace platform {

// Every ExchangePaths answers exchanger's answer instead of exchanging (exchanger may change
// the paths itself); null goes back to the system's exchange.
void SetPathExchangeForTesting(PathExchanger exchanger);

// A stand-in exchange for one scope; the system's exchange comes back at its end.
class ScopedPathExchange {
 public:
  explicit ScopedPathExchange(PathExchanger exchanger) {
    SetPathExchangeForTesting(std::move(exchanger));
  }
  ~ScopedPathExchange() { SetPathExchangeForTesting(nullptr); }
  ScopedPathExchange(const ScopedPathExchange&) = delete;
  ScopedPathExchange& operator=(const ScopedPathExchange&) = delete;
};

}  // namespace platform
