#include "speech/speech_eval_handler_test_controls.h"

#include <cstdio>

#include "speech/speech_eval_handler_internal.h"

namespace speech {
namespace {

ScoringEngineCalls SavedScoringCalls() {
  static const ScoringEngineCalls saved = ScoringEngineCallsInUse();
  return saved;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

ScriptedScoringEngine::ScriptedScoringEngine() {
  SavedScoringCalls();
  auto wordAt = [this](int w) {
    return w >= 0 && static_cast<size_t>(w) < words.size() ? words[static_cast<size_t>(w)] : Word{};
  };
  ScoringEngineCallsInUse() = ScoringEngineCalls{
      [this](const std::string& path) {
        note("load " + path);
        return 1;
      },
      [this](int item) {
        note("text " + std::to_string(item));
        return itemText;
      },
      [this](int item) {
        note("count " + std::to_string(item));
        return wordCount;
      },
      [this](float phone, float word) { note("thresholds " + Number(phone) + " " + Number(word)); },
      [this](int16_t* samples, int count) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          trimmedSamples_.assign(samples, samples + count);
        }
        note("trim " + std::to_string(count));
        return count;
      },
      [this](int16_t* /*samples*/, int count, int item, int /*unused*/) {
        note("score " + std::to_string(count) + " " + std::to_string(item));
        if (whileScoring) whileScoring();
        return score;
      },
      [this] {
        note("ratio");
        return wordsPassedRatio;
      },
      [wordAt](int w) { return wordAt(w).meanScore; },
      [wordAt](int w) { return wordAt(w).verdict; },
      [wordAt](int w) { return wordAt(w).phoneCount; },
      [wordAt](int w) { return wordAt(w).goodPhones; }};
}

ScriptedScoringEngine::~ScriptedScoringEngine() { ScoringEngineCallsInUse() = SavedScoringCalls(); }

std::vector<std::string> ScriptedScoringEngine::calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

void ScriptedScoringEngine::note(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.push_back(text);
}

std::vector<int16_t> ScriptedScoringEngine::trimmedSamples() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return trimmedSamples_;
}

}  // namespace speech
