/*
 * Stores the test engine with release order, read back by PageEngine's acquire load.
 */
#include "pages/base/page_context_test_controls.h"

#include "pages/base/page_context_internal.h"

namespace pages {

void SetPageEngineForTesting(core::RunningEngine* engine) {
  detail::testPageEngine().store(engine, std::memory_order_release);
}

}  // namespace pages
