#pragma once
// Test controls of the scorers: the recording scorer's engine calls and the scoring library's
// export; only test binaries link them. Set before any thread scores.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "scoring/tarnwick.h"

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
  std::vector<Word> words;     // indexed by word; an index past them answers 0
  bool scoringFailed = false;  // the engine lost the trellis of the last scoring pass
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

// A stand-in for the scoring library's export behind CallTarnwick (tarnwick_call.h): answers what
// the test sets below and records each call. The answers may be set only while no request runs;
// the record may be read at any time.
class ScriptedTarnwick {
 public:
  // Replaces the export by this object until it is destroyed.
  ScriptedTarnwick();
  ~ScriptedTarnwick();
  ScriptedTarnwick(const ScriptedTarnwick&) = delete;
  ScriptedTarnwick& operator=(const ScriptedTarnwick&) = delete;

  // What one call was given; texts as passed (code page 936).
  struct Call {
    tarnwickType type = tarnwickPartA;
    std::vector<int16_t> samples;  // count of them; empty for a null pointer
    int count = 0;
    float factor = 0;
    std::vector<std::string> templates;
    std::string dictionary;
    std::string model;
    std::string cache;
  };

  // The result text written for each type on success (a type without one writes nothing).
  std::map<tarnwickType, std::string> results;
  // When not empty, the call fails: this text goes to the message buffer and false is answered.
  std::string failure;
  // Runs inside each call, on the calling thread, before it answers (a gate's pass, say).
  std::function<void()> whileCalling;

  std::vector<Call> calls() const;
  // The most calls that were ever inside the stand-in at the same time.
  int mostAtOnce() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Call> calls_;  // guarded by mutex_
  int inside_ = 0;           // guarded by mutex_
  int mostAtOnce_ = 0;       // guarded by mutex_
};

}  // namespace speech
