/*
 * Stores the test hook atomically into the shared swap-hook slot, replacing the previous one.
 */
#include "core/package_staging_test_controls.h"

namespace core {

void SetSwapHookForTesting(void (*hook)(SwapPoint)) { detail::swapHook().store(hook); }

}  // namespace core
