#pragma once
// The scoring library's own copy of the speech engine differs from the program's in its start,
// its recording conditioning and its scoring pass, where several answer items compete in one
// search. This is the state it adds beside EngineState, guarded like it by EngineMutex(), and
// the operations it adds. One caller at a time (the export serialises its calls).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "speech/engine/engine_namespace.h"
#include "speech/engine/engine_state.h"

namespace SPEECH_ENGINE_NAMESPACE {

constexpr float kVariantPhoneThreshold = 0.6f;
constexpr float kVariantWordThreshold = 0.5f;
constexpr float kDefaultQuietLevel = 100.0f;
constexpr int kUntrimmedSamples = 16000;  // recordings up to 1 s are scored as they are

// The three counts a model file starts with: models, mixture states, transition matrices.
struct ModelCounts {
  int32_t models = 0;
  int32_t states = 0;
  int32_t transitions = 0;
};

// The counts of the model shipped with the library; the build sets them.
ModelCounts ExpectedModelCounts();

constexpr int kWordGroups = 10;  // of the information-point scorer

// The texts of one dictionary entry; its headword and models are the engine's
// PronunciationEntry at the same position.
struct PronEntry {
  std::string pronunciation;  // the token as the file gives it
  std::string third;          // always empty
};

struct VariantState {
  float quietLevel = kDefaultQuietLevel;  // RMS below which a stretch is quiet (TrimQuietRuns)
  std::vector<int> indexList;  // the items an evaluation may match, in order; empty means all
  bool templateMode = false;   // items are built from the dictionary (AddEvalTemplate)
  int bestItem = -1;           // the item matched by the last evaluation
  // Entry for entry beside EngineState::pronunciations.
  std::vector<PronEntry> dictionary;
  std::string failureText;  // what the last failed AddEvalTemplate lacked
  int memoryLimitMiB = 0;   // the decoder's memory limit as set for this call; 0: none
  // The last evaluation could not decode its recording: the front end refused it (more than
  // kMaxFrames frames after trimming) or the decoder lost its trellis (a cache block that could
  // not be written or read back, or a search that gave up). Its answer of 0 is no score.
  bool decoderFailed = false;
  // The information-point scorer's groups of word positions and their points.
  std::vector<std::vector<int>> wordGroups;
  float groupPoints[kWordGroups] = {};
};

// The variant's state; guarded by EngineMutex().
VariantState& Variant();

// Cuts quiet runs out of the count samples in place and raises each kept stretch to a normal
// level; answers the new count, or 0 when fewer than 1600 samples were given or 1600 or fewer
// remain. A run of 30 frames (10 ms each) that are quiet against the stretch's own floor loses
// its 4800 samples; a stretch whose RMS is below the quiet level goes whole.
int TrimQuietRuns(int16_t* samples, int count);

// The variant keeps the engine's declarations (eval_engine.h, pronunciation_scoring.h) and
// answers them so:
//
// EvalEngineInit: 0 started, with thresholds 0.6 and 0.5, quiet level 100, best item -1 and no
// items; 1 when the model file cannot be read, does not start with ExpectedModelCounts() or does
// not load, the engine then holding nothing; 2 when started already, nothing changed.
//
// ScoreRecording(samples, count, item): empties the word results and measures; trims recordings
// longer than kUntrimmedSamples (TrimQuietRuns, in place); 0 for fewer than 1600 samples left.
// With item -1 the items of the index list (all items when it is empty) compete, each on its
// own dictionary path, and the best-ending one becomes the best item and is scored; with an
// item number that item alone is scored. Answers ComputeScores × 100, also stored as the item's
// score; 0 when the engine is not started, the model gives no phone loop, an item number names
// no item, or no path is reached. Also 0 when the front end refused the recording (past
// kMaxFrames) or the decoder failed, which then sets VariantState::decoderFailed (cleared at
// the start of every evaluation).
//
// ComputeScores(alignment, item): phones are runs of one model other than silence and short
// pause, scored (Σ emission − Σ mean) ÷ (Σ best − Σ mean) (0 when best and mean agree); appends
// one word result per word and sets the four measures; answers
// 0.4 × min(mean word score, words-passed ratio) + 0.6 × min(mean phone score, good fraction).

// EvalEngineRelease, and the variant's own state back to its start values.
void ReleaseScoringEngine();

// The number of nodes of the decoding network in which every item competes: the phone loop and
// each item's dictionary path, as ScoreRecording builds it. 0 when the engine is not started or
// its model gives no phone loop.
size_t ScoringNetworkNodes();

// Test seam, inside the library only: runs after each step of EvalEngineInit that builds
// something (1 the model loaded, 2 the decoder made, 3 the phone set collected) and may throw.
// An empty function removes it.
void SetEngineStartSeam(std::function<void(int step)> seam);

}  // namespace SPEECH_ENGINE_NAMESPACE
