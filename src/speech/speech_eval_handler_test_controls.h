#pragma once
// Test control of the recording scorer's engine calls; only test binaries link it. Set before
// any thread scores.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace speech {

// A stand-in engine for the scoring handlers: answers what the test sets below and records each
// call instead of touching the engine. The answers may be set only while no request runs; the
// record may be read at any time.
class ScriptedScoringEngine {
 public:
  // Replaces the engine's calls by this object's until it is destroyed.
  ScriptedScoringEngine();
  ~ScriptedScoringEngine();
  ScriptedScoringEngine(const ScriptedScoringEngine&) = delete;
  ScriptedScoringEngine& operator=(const ScriptedScoringEngine&) = delete;

  // The results of one word of the last scoring pass.
  struct Word {
    float meanScore = 0;
    int verdict = 0;
    int phoneCount = 0;
    int goodPhones = 0;
  };

  // The answers, the same for every item.
  std::string itemText = "the item";
  int wordCount = 0;
  float score = 0;  // of scoreItem
  float wordsPassedRatio = 0;
  std::vector<Word> words;  // indexed by word; an index past them answers 0
  // Runs inside scoreItem, on the scoring thread, before it answers.
  std::function<void()> whileScoring;

  // "load <path>", "text <item>", "count <item>", "thresholds <phone> <word>", "trim <count>",
  // "score <count> <item>" and "ratio" in call order (numbers as "%g"; word results are not
  // recorded), with the notes of note() among them.
  std::vector<std::string> calls() const;
  // Adds text to calls() in order, from any thread.
  void note(const std::string& text);
  // The samples the last trim was given.
  std::vector<int16_t> trimmedSamples() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;       // guarded by mutex_
  std::vector<int16_t> trimmedSamples_;  // guarded by mutex_
};

}  // namespace speech
