#pragma once
// Conditioning of a recording before scoring: cutting its quiet ends and raising a low level.
// Both work in place on 16-bit samples at 16 kHz, keep no state and may run on any thread.

#include <cstdint>

#include "speech/engine/engine_namespace.h"

namespace SPEECH_ENGINE_NAMESPACE {

// Cuts the quiet start and end of the count samples by the level of overlapping 4000-sample
// blocks: keeps from one block (0.125 s) before the first loud onset to 0.5 s after the start of
// the last loud block of an onset. Moves the kept samples to the front and answers their number;
// a recording with no loud block is kept whole. Answers 0, touching nothing, below 1600 samples.
int EvalTrimSilence(int16_t* samples, int count);

// Scales the count samples so that their peak becomes about 25000 when it lies from 1000 to
// below 25000 (each product truncated toward zero). Answers false, touching nothing, for 1599
// samples or fewer or a peak below 1000; true otherwise, also when the peak needs no scaling.
bool EvalNormalizePeak(int count, int16_t* samples);

}  // namespace SPEECH_ENGINE_NAMESPACE
