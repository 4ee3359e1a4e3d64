#pragma once
// The engine's interface: flat functions over the one process-wide engine state (engine_state.h)
// for starting the engine, loading exercises, scoring a recording against one item and reading
// the results. Any thread: every function takes the engine lock, and a caller holds an
// EngineSession across its whole sequence from loading to reading the results.

#include <cstdint>
#include <mutex>
#include <string>

#include "speech/engine/engine_namespace.h"
#include "speech/engine/recording_conditioning.h"  // EvalNormalizePeak, EvalTrimSilence

namespace SPEECH_ENGINE_NAMESPACE {

// Holds the engine lock from construction to destruction, so that no other thread's calls come
// between a caller's load, text reads, scoring and result reads; the items are cleared when it
// ends. Sessions nest on one thread. Every caller outside the engine works inside one.
class EngineSession {
 public:
  EngineSession();
  // EvalClearItems, then releases the lock.
  ~EngineSession();
  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;

 private:
  std::unique_lock<std::recursive_mutex> lock_;
};

// Loads the acoustic model at modelPath and makes a decoder whose cache files go below
// cacheDirectory ("" for the system's temporary folder). 0: ready, with both thresholds at 0.6.
// 2: started already, nothing changed. 1: the model file did not load; the engine still counts
// as started with an empty model, answers 2 until EvalEngineRelease and scores nothing.
int EvalEngineInit(const std::string& modelPath, const std::string& cacheDirectory);

// Frees the model, the network and the decoder and empties the word results, the
// pronunciations, the items and the phones, so that the next EvalEngineInit starts afresh.
// Harmless when the engine is not started.
void EvalEngineRelease();

// Replaces the items and pronunciations by the exercise file at path. The number of items; 1
// with no items when the file cannot be opened (the layout flag then stays as it was); 0 on a
// format error, keeping the items read before it. Works also before EvalEngineInit.
int EvalLoadExercise(const std::string& path);

// The text of item i; "" when i names no item.
std::string EvalItemText(int i);

// Empties the item list; pronunciations, layout flag and the last results stay.
void EvalClearItems();

// A phone is good when its score is above phone, a word passes when its mean is above word;
// both stay until the next call or EvalEngineInit.
void EvalSetThresholds(float phone, float word);

// Scores the count samples (16 kHz, one channel; raised in place to a normal level) against
// item i and answers the item score × 100, which is also stored with the item; at most 100, and
// below 0 for speech far from the item. 0 with no word results and zero totals for fewer than
// 1600 samples, an index naming no item, an engine not started or without a loaded model, an
// item that cannot be aligned, or an unusable recording. The fourth argument is ignored.
float EvalScoreItem(int16_t* samples, int count, int i, int unused);

// True when the last scoring pass answered 0 because the decoder lost its trellis (a cache
// block of a long recording could not be written or read back): that 0 is no score.
bool EvalScoringFailed();

// The share of the item's declared words that passed in the last scoring pass; 0 when it
// declares none.
float EvalWordsPassedRatio();

// The word count item i declares; 0 when i names no item.
int EvalWordCount(int i);

// The per-word results of the last scoring pass, indexed by the words found in its alignment
// in time order (they may be fewer than the item declares). Each answers 0 for an index outside
// them.
// 0 when the word is right (mean above the word threshold and more than half of its phones
// good); otherwise its good-phone percentage, or 255 for a word of 3 or more phones below 30.
int EvalWordVerdict(int w);
int EvalWordPhoneCount(int w);
// Phone count × good-phone percentage div 100.
int EvalWordGoodPhones(int w);
float EvalWordMeanScore(int w);

}  // namespace SPEECH_ENGINE_NAMESPACE
