#pragma once
// The calls StartEvalEngine makes, replaceable by tests (engine_start_test_controls.h).

#include <chrono>
#include <functional>
#include <string>

namespace speech {

struct EngineStartCalls {
  std::function<int(const std::string& modelPath, const std::string& cacheFolder)> init;
  std::function<void()> release;
  std::function<void(std::chrono::milliseconds)> wait;
};

// The calls in use: the engine's own and a sleep unless a test has set others.
EngineStartCalls& EngineStartCallsInUse();

}  // namespace speech
