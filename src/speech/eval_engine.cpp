#include "speech/eval_engine.h"

namespace speech {

// Until the engine itself is built no model is ever loaded: every start reports "not started",
// so no login sets evalEngineStarted and shutdown has nothing to release.
int EvalEngineInit(const std::string& /*modelPath*/, const std::string& /*cacheFolder*/) {
  return 1;
}

void EvalEngineRelease() {}

}  // namespace speech
