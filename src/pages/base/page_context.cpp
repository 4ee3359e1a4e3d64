#include "pages/base/page_context.h"

#include <atomic>

#include "core/running_engine.h"

namespace pages {
namespace {

// Atomic although tests set it before rendering starts: a reader on another thread must never
// see a half-written value.
std::atomic<core::RunningEngine*> testEngine{nullptr};

}  // namespace

core::RunningEngine& PageEngine() {
  core::RunningEngine* engine = testEngine.load(std::memory_order_acquire);
  return engine != nullptr ? *engine : core::RunningEngine::instance();
}

void SetPageEngineForTesting(core::RunningEngine* engine) {
  testEngine.store(engine, std::memory_order_release);
}

}  // namespace pages
