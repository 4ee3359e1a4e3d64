#pragma once
// Test control of the path exchange; only test binaries link it. Any thread.

#include "platform/path_exchange_internal.h"

namespace platform {

// Every ExchangePaths answers exchanger's answer instead of exchanging (exchanger may change
// the paths itself); null goes back to the system's exchange.
void SetPathExchangeForTesting(PathExchanger exchanger);

}  // namespace platform
