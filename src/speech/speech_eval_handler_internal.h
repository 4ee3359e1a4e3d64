#pragma once
// What the speech handlers and the scoring jobs share inside src/speech: the engine calls the
// recording scorer makes between loading the exercise and reading the word results, replaceable
// by tests (speech_eval_handler_test_controls.h), and the reader of saved recordings.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
  std::function<bool()> scoringFailed;
};

// The calls in use: the engine's own unless a test has set others.
ScoringEngineCalls& ScoringEngineCallsInUse();

// Reads the first channel of the recording at path into *samples: empty when the file cannot be
// opened or holds no frame. False when it opens but is not in the recording format (16-bit PCM
// at 16000 Hz in one or two channels), whose samples scored as 16 kHz would give a score for
// speech at another speed. Any thread.
bool ReadFirstChannel(const std::string& path, std::vector<int16_t>* samples);

}  // namespace speech
