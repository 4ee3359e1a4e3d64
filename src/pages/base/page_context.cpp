#include "pages/base/page_context.h"

#include <atomic>
#include <ctime>
#include <limits>

#include "core/running_engine.h"

namespace pages {
namespace {

// Atomic although tests set them before rendering starts: a reader on another thread must
// never see a half-written value.
std::atomic<core::RunningEngine*> testEngine{nullptr};
constexpr int64_t kClockNotFixed = std::numeric_limits<int64_t>::min();
std::atomic<int64_t> fixedNow{kClockNotFixed};

}  // namespace

core::RunningEngine& PageEngine() {
  core::RunningEngine* engine = testEngine.load(std::memory_order_acquire);
  return engine != nullptr ? *engine : core::RunningEngine::instance();
}

void SetPageEngineForTesting(core::RunningEngine* engine) {
  testEngine.store(engine, std::memory_order_release);
}

int64_t PageNow() {
  const int64_t fixed = fixedNow.load();
  return fixed != kClockNotFixed ? fixed : static_cast<int64_t>(std::time(nullptr));
}

void SetPageNowForTesting(std::optional<int64_t> seconds) {
  fixedNow.store(seconds.value_or(kClockNotFixed));
}

}  // namespace pages
