#pragma once
// The engine calls the recording scorer makes between loading the exercise and reading the word
// results, replaceable by tests (speech_eval_handler_test_controls.h).

#include <cstdint>
#include <functional>
#include <string>

namespace speech {

struct ScoringEngineCalls {
  std::function<int(const std::string& path)> loadExercise;
  std::function<std::string(int item)> itemText;
  std::function<int(int item)> wordCount;
  std::function<void(float phone, float word)> setThresholds;
  std::function<int(int16_t* samples, int count)> trimSilence;
  std::function<float(int16_t* samples, int count, int item, int unused)> scoreItem;
  std::function<float()> wordsPassedRatio;
  std::function<float(int word)> wordMeanScore;
  std::function<int(int word)> wordVerdict;
  std::function<int(int word)> wordPhoneCount;
  std::function<int(int word)> wordGoodPhones;
};

// The calls in use: the engine's own unless a test has set others.
ScoringEngineCalls& ScoringEngineCallsInUse();

}  // namespace speech
