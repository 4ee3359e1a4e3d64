#pragma once
// The engine pages read. Pages reach it only through this accessor (usually through
// PageRequest::engine()), so that a test can point them at its own engine
// (page_context_test_controls.h); the engine's localNow() is the pages' one clock. Any thread
// may read it.

namespace core {
class RunningEngine;
}  // namespace core

namespace pages {

// The engine pages read: RunningEngine::instance() unless a test has set its own.
core::RunningEngine& PageEngine();

}  // namespace pages
