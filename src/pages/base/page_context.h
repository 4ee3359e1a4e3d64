#pragma once
// The engine pages read. Pages reach it only through this accessor (usually through
// PageRequest::engine()), so that a test can point them at its own engine; the engine's
// localNow() is the pages' one clock. Any thread may read it; tests set it before any thread
// renders a page.

namespace core {
class RunningEngine;
}  // namespace core

namespace pages {

// The engine pages read: RunningEngine::instance() unless a test has set its own.
core::RunningEngine& PageEngine();
// Makes pages read engine; null goes back to RunningEngine::instance(). The engine must
// outlive every rendering that may read it. Tests only.
void SetPageEngineForTesting(core::RunningEngine* engine);

}  // namespace pages
