#pragma once
// Test control of package installs' swaps; only test binaries link it. Any thread.

#include "core/package_staging_internal.h"

namespace core {

// hook runs at both points of every swap in this process; nullptr for none.
void SetSwapHookForTesting(void (*hook)(SwapPoint));

}  // namespace core
