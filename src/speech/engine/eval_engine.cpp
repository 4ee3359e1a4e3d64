/*
 * Implements the flat interface over the process-wide EngineState. Each function takes the
 * recursive engine lock, reads or changes Engine(), and lets the lock go on return, so a caller's
 * EngineSession can hold the same lock around many calls on one thread. Scoring is handed to
 * ScoreRecording, and the word accessors read the wordResults it leaves behind.
 */
#include "speech/engine/eval_engine.h"

#include <utility>

#include "speech/engine/engine_state.h"
#include "speech/engine/exercise_file.h"
#include "speech/engine/pronunciation_scoring.h"

// EvalEngineInit is in eval_engine_init.cpp: a copy of the engine may start differently.

namespace SPEECH_ENGINE_NAMESPACE {

namespace {

using EngineLock = std::lock_guard<std::recursive_mutex>;

bool IsItem(const EngineState& engine, int i) {
  return i >= 0 && i < static_cast<int>(engine.items.size());
}

// The word result w of the last scoring pass, or null.
const WordResult* WordAt(const EngineState& engine, int w) {
  // The pointer aims into wordResults, so each caller reads through it while still holding the
  // lock, before a later scoring pass can replace the vector.
  if (w < 0 || w >= static_cast<int>(engine.wordResults.size())) return nullptr;
  return &engine.wordResults[w];
}

}  // namespace

EngineSession::EngineSession() : lock_(EngineMutex()) {}

// EvalClearItems locks the same recursive mutex again, which succeeds because this thread already
// holds it through lock_; lock_ unlocks only after this body, when the member is destroyed.
EngineSession::~EngineSession() { EvalClearItems(); }

void EvalEngineRelease() {
  EngineLock lock(EngineMutex());
  EngineState& engine = Engine();
  // The decoder borrows the network and the model: it goes first.
  engine.decoder.reset();
  engine.network.reset();
  engine.model.reset();
  // The thresholds, the layout flag, currentItem and the totals are left as they are; a successful
  // EvalEngineInit sets them again.
  engine.wordResults.clear();
  engine.pronunciations.clear();
  engine.items.clear();
  engine.phones.clear();
}

int EvalLoadExercise(const std::string& path) {
  EngineLock lock(EngineMutex());
  EngineState& engine = Engine();
  LoadedExercise loaded = LoadExerciseFile(path, engine.model.get());
  // Only a file that could not be opened answers 1 with no items.
  const bool opened = !(loaded.result == 1 && loaded.items.empty());
  engine.items = std::move(loaded.items);
  engine.pronunciations = std::move(loaded.pronunciations);
  // On a format error loaded.tagged is false, so the flag drops to false; only a file that could
  // not be opened keeps the old value.
  if (opened) engine.tagged = loaded.tagged;
  return loaded.result;
}

std::string EvalItemText(int i) {
  EngineLock lock(EngineMutex());
  const EngineState& engine = Engine();
  return IsItem(engine, i) ? engine.items[i].text : std::string();
}

void EvalClearItems() {
  EngineLock lock(EngineMutex());
  Engine().items.clear();
}

void EvalSetThresholds(float phone, float word) {
  EngineLock lock(EngineMutex());
  Engine().phoneThreshold = phone;
  Engine().wordThreshold = word;
}

float EvalScoreItem(int16_t* samples, int count, int i, int /*unused*/) {
  EngineLock lock(EngineMutex());
  Engine().currentItem = i;
  return ScoreRecording(samples, count, i);
}

bool EvalScoringFailed() {
  EngineLock lock(EngineMutex());
  return Engine().decoderFailed;
}

float EvalWordsPassedRatio() {
  EngineLock lock(EngineMutex());
  return Engine().wordsPassedRatio;
}

int EvalWordCount(int i) {
  EngineLock lock(EngineMutex());
  const EngineState& engine = Engine();
  return IsItem(engine, i) ? engine.items[i].wordCount : 0;
}

int EvalWordVerdict(int w) {
  EngineLock lock(EngineMutex());
  const EngineState& engine = Engine();
  const WordResult* word = WordAt(engine, w);
  if (word == nullptr) return 0;
  // A word that merely passes (exactly half its phones good) still gets its percentage.
  if (word->meanScore > engine.wordThreshold && word->goodPhonePercent > 50) return 0;
  // Example with threshold 0.6: mean 0.7 at 67 percent gives 0. Four phones with one good store 25
  // and give 255. Two phones with one good store 50, which is not above 50, and give 50.
  if (word->goodPhonePercent < 30 && word->phoneCount >= 3) return 255;
  return word->goodPhonePercent;
}

int EvalWordPhoneCount(int w) {
  EngineLock lock(EngineMutex());
  const WordResult* word = WordAt(Engine(), w);
  return word != nullptr ? word->phoneCount : 0;
}

int EvalWordGoodPhones(int w) {
  EngineLock lock(EngineMutex());
  const WordResult* word = WordAt(Engine(), w);
  // Recovers a count from the stored percentage: 4 phones with 1 good store (100 + 1) div 4 = 25,
  // and 4 × 25 / 100 = 1.
  return word != nullptr ? word->phoneCount * word->goodPhonePercent / 100 : 0;
}

float EvalWordMeanScore(int w) {
  EngineLock lock(EngineMutex());
  const WordResult* word = WordAt(Engine(), w);
  return word != nullptr ? static_cast<float>(word->meanScore) : 0.0f;
}

}  // namespace SPEECH_ENGINE_NAMESPACE
