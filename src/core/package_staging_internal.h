#pragma once
// The swap hook of package installs, shared with its test controls; not for the program's code.

#include <atomic>

namespace core {

// The moments of a swap at which a process may die: before the package folder changes, and
// after it changed but before the replaced package is deleted.
enum class SwapPoint { kBeforeSwap, kAfterSwap };

namespace detail {

// Runs at both points of every swap in this process; null for none.
std::atomic<void (*)(SwapPoint)>& swapHook();

}  // namespace detail
}  // namespace core
