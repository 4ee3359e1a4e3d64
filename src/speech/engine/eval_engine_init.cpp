#include <memory>
#include <mutex>

#include "speech/engine/engine_state.h"
#include "speech/engine/eval_engine.h"

// EvalEngineInit alone, apart from the rest of the interface, because a copy of the engine may
// start with other defaults and keep everything else.

namespace SPEECH_ENGINE_NAMESPACE {

int EvalEngineInit(const std::string& modelPath, const std::string& cacheDirectory) {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  EngineState& engine = Engine();
  if (engine.model) return 2;
  // A model whose file did not load stays, empty: the engine counts as started until released,
  // and scoring refuses it.
  engine.model = std::make_unique<AcousticModel>();
  if (!engine.model->load(modelPath)) return 1;

  engine.decoder = std::make_unique<ViterbiDecoder>();
  engine.decoder->setCacheDirectory(cacheDirectory);
  engine.tagged = false;
  BuildPhoneSet(*engine.model, &engine.phones);
  engine.wordResults.clear();
  engine.phoneThreshold = kDefaultPhoneThreshold;
  engine.wordThreshold = kDefaultWordThreshold;
  engine.currentItem = -1;
  engine.wordsPassedRatio = engine.meanWordScore = engine.meanPhoneScore =
      engine.goodPhoneFraction = 0;
  return 0;
}

}  // namespace SPEECH_ENGINE_NAMESPACE
