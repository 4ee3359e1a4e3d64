#include "speech/engine_start.h"

#include <thread>

#include "core/running_engine.h"
#include "speech/engine/eval_engine.h"
#include "speech/engine_start_internal.h"

namespace speech {

EngineStartCalls& EngineStartCallsInUse() {
  static EngineStartCalls calls{
      &EvalEngineInit, &EvalEngineRelease,
      [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); }};
  return calls;
}

bool StartEvalEngine(const std::string& modelPath, std::chrono::milliseconds wait) {
  const EngineStartCalls& calls = EngineStartCallsInUse();
  // No scoring may run on a half-loaded model between the tries.
  EngineSession session;
  for (int tries = 1;; ++tries) {
    if (calls.init(modelPath, std::string()) == 0) return true;
    // A failed start may leave a half-loaded model behind.
    calls.release();
    if (tries == kEngineStartTries) return false;
    calls.wait(wait);
  }
}

bool EnsureEvalEngineStarted(core::RunningEngine& engine, std::chrono::milliseconds wait) {
  EngineSession session;
  if (!engine.evalEngineStarted) {
    engine.evalEngineStarted =
        StartEvalEngine(engine.getProgramFolder() + "/" + kModelFileName, wait);
  }
  return engine.evalEngineStarted;
}

}  // namespace speech
