#pragma once
// What a page reads from outside itself: the application engine and the clock. Pages reach
// both only through these accessors, so that a test can point them at its own engine and
// time. Any thread may read them; tests set them before any thread renders a page.

#include <cstdint>
#include <optional>

namespace core {
class RunningEngine;
}  // namespace core

namespace pages {

// The engine pages read: RunningEngine::instance() unless a test has set its own.
core::RunningEngine& PageEngine();
// Makes pages read engine; null goes back to RunningEngine::instance(). The engine must
// outlive every rendering that may read it. Tests only.
void SetPageEngineForTesting(core::RunningEngine* engine);

// Now, in seconds since 1970: the system clock unless a test has fixed it.
int64_t PageNow();
// Fixes the time PageNow answers; nullopt goes back to the system clock. Tests only.
void SetPageNowForTesting(std::optional<int64_t> seconds);

}  // namespace pages
