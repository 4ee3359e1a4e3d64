#pragma once
// The engine's one process-wide state and the lock that guards it. Kept apart from the interface
// and the scoring pass, so that a copy of the engine can replace those and keep this. Every access
// holds EngineMutex(); callers outside the engine take it through EngineSession (eval_engine.h).

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "speech/engine/acoustic_model.h"
#include "speech/engine/decoding_network.h"
#include "speech/engine/engine_namespace.h"
#include "speech/engine/exercise_file.h"
#include "speech/engine/viterbi_decoder.h"

namespace SPEECH_ENGINE_NAMESPACE {

constexpr float kDefaultPhoneThreshold = 0.6f;
constexpr float kDefaultWordThreshold = 0.6f;

// One word found in the alignment of the last scoring pass.
struct WordResult {
  std::string text;  // never filled: the alignment carries positions, not words
  int startFrame = 0;
  int frameCount = 0;
  double meanScore = 0;      // frame-weighted mean of its phone scores
  int goodPhonePercent = 0;  // (good phones × 100 + 1) div phone count
  int phoneCount = 0;
};

struct EngineState {
  // Its existence means the engine is started, even when its file did not load.
  std::unique_ptr<AcousticModel> model;
  std::unique_ptr<ViterbiDecoder> decoder;
  std::unique_ptr<DecodingNetwork> network;  // of the last scoring pass
  std::vector<int> phones;                   // the phone loop's models
  std::vector<ExerciseItem> items;
  std::vector<PronunciationEntry> pronunciations;
  bool tagged = false;                            // the last exercise loaded had the tagged layout
  std::vector<WordResult> wordResults;            // of the last scoring pass, in time order
  float phoneThreshold = kDefaultPhoneThreshold;  // a phone is good above it
  float wordThreshold = kDefaultWordThreshold;    // a word passes above it
  int currentItem = -1;
  // Totals of the last scoring pass.
  float wordsPassedRatio = 0;
  float meanWordScore = 0;
  float meanPhoneScore = 0;
  float goodPhoneFraction = 0;
  // The last scoring pass lost its trellis: its 0 is no score.
  bool decoderFailed = false;
};

// Recursive, so that an engine function may run inside a caller's session and call another.
std::recursive_mutex& EngineMutex();

// The state; guarded by EngineMutex().
EngineState& Engine();

}  // namespace SPEECH_ENGINE_NAMESPACE
