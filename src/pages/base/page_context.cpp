/*
 * Picks the engine pages read: a test's engine when one is stored, else the program's single
 * instance.
 */
#include "pages/base/page_context.h"

#include <atomic>

#include "core/running_engine.h"
#include "pages/base/page_context_internal.h"

namespace pages {

namespace detail {

std::atomic<core::RunningEngine*>& testPageEngine() {
  static std::atomic<core::RunningEngine*> engine{nullptr};
  return engine;
}

}  // namespace detail

core::RunningEngine& PageEngine() {
  // Acquire pairs with the release store that sets a test engine.
  core::RunningEngine* engine = detail::testPageEngine().load(std::memory_order_acquire);
  return engine != nullptr ? *engine : core::RunningEngine::instance();
}

}  // namespace pages
