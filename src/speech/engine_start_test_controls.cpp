/*
 * Replaces the engine's start calls with recording lambdas for the life of a ScriptedEngineStart,
 * and restores the calls saved before the first such object when it is destroyed.
 */
#include "speech/engine_start_test_controls.h"

#include <utility>

#include "speech/engine_start_internal.h"

namespace speech {
namespace {

// Copied once, on the first call, and returned unchanged afterwards.
EngineStartCalls SavedCalls() {
  static const EngineStartCalls saved = EngineStartCallsInUse();
  return saved;
}

}  // namespace

ScriptedEngineStart::ScriptedEngineStart(std::vector<int> answers) : answers_(std::move(answers)) {
  // Must come before the assignment below, or the first save would capture this object's own
  // lambdas.
  SavedCalls();
  EngineStartCallsInUse() = EngineStartCalls{
      [this](const std::string& modelPath, const std::string& cacheFolder) {
        calls_.push_back("init " + modelPath + (cacheFolder.empty() ? "" : " " + cacheFolder));
        if (answers_.empty()) return 0;
        const int answer = answers_.front();
        answers_.erase(answers_.begin());
        return answer;
      },
      [this] { calls_.push_back("release"); },
      [this](std::chrono::milliseconds wait) {
        calls_.push_back("wait " + std::to_string(wait.count()));
      }};
}

ScriptedEngineStart::~ScriptedEngineStart() { EngineStartCallsInUse() = SavedCalls(); }

}  // namespace speech
