#pragma once
// Test control of the engine pages read; only test binaries link it. Set before any thread
// renders a page.

namespace core {
class RunningEngine;
}  // namespace core

namespace pages {

// Makes pages read engine; null goes back to RunningEngine::instance(). The engine must
// outlive every rendering that may read it.
void SetPageEngineForTesting(core::RunningEngine* engine);

}  // namespace pages
