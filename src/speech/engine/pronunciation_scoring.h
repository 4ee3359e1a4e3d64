#pragma once
// The scoring pass: one recording aligned with one item's expected pronunciation, turned into
// phone scores, word results and an item score. Works on the engine state (engine_state.h) and
// takes the engine lock; the interface's EvalScoreItem is its caller.

#include <cstdint>

#include "speech/engine/engine_namespace.h"
#include "speech/engine/exercise_file.h"
#include "speech/engine/viterbi_decoder.h"

namespace SPEECH_ENGINE_NAMESPACE {

constexpr int kMinScoredSamples = 1600;  // 0.1 s

// Raises the count samples to a normal level in place, aligns them with item i and answers
// ComputeScores × 100, also stored as the item's score. Empties the word results and totals
// first; answers 0, leaving them so, for fewer than kMinScoredSamples samples, an index naming
// no item, an engine without a loaded model, no phone loop or no path for the item, a recording
// the front end refuses, or no alignment. When the decoder lost its trellis (a cache block that
// could not be written or read back), the 0 also sets EngineState::decoderFailed, which every
// call clears first.
float ScoreRecording(int16_t* samples, int count, int i);

// Replaces the word results and the four totals by those of alignment, scored against item,
// and answers the item score: at most 1, negative when the aligned states lie below the frames'
// mean. The engine must have a model holding every model the alignment names.
float ComputeScores(const Alignment& alignment, const ExerciseItem& item);

}  // namespace SPEECH_ENGINE_NAMESPACE
