#include "speech/engine/recording_conditioning.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace SPEECH_ENGINE_NAMESPACE {

namespace {

constexpr int kMinSamples = 1600;
constexpr int kBlockHop = 2000;
constexpr int kBlockLength = 2 * kBlockHop;  // blocks overlap by half
constexpr int kTailSamples = 8000;           // kept after the start of the last loud block
constexpr float kTargetPeak = 25000.0f;
constexpr float kMinPeak = 1000.0f;

}  // namespace

int EvalTrimSilence(int16_t* samples, int count) {
  if (count < kMinSamples) return 0;
  const int lastBlock = count / kBlockHop;

  // Block j covers samples 2000·j … 2000·j + 3999 (cut at N); its level is
  // v_j = sqrt(Σ x² ÷ length). The background is the mean of the accepted (quiet) levels, the
  // first block always among them. A block is loud when v_j ≥ 1.5 × background: it opens an
  // onset, or extends the open one to j. A quiet block cancels the open onset when it comes
  // fewer than 5 blocks after it or lies below 1.2 × background.
  double levelSum = 0;
  int levelCount = 0;
  int onset = 0;       // open onset block, 0 for none (block 0 only seeds the background)
  int firstOnset = 0;  // 0 for none
  int lastLoud = lastBlock + 1;
  for (int j = 0; j <= lastBlock; ++j) {
    const int start = j * kBlockHop;
    const int length = std::min(kBlockLength, count - start);
    if (length <= 0) continue;
    int64_t squares = 0;
    for (int i = start; i < start + length; ++i) squares += int64_t{samples[i]} * samples[i];
    const double level = std::sqrt(static_cast<double>(squares) / length);

    if (levelCount == 0) {
      levelSum = level;
      levelCount = 1;
      continue;
    }
    const double background = levelSum / levelCount;
    if (level < 1.5 * background) {
      levelSum += level;
      ++levelCount;
      if (onset != 0 && (j - onset < 5 || level < 1.2 * background)) onset = 0;
    } else if (onset == 0) {
      onset = j;
      if (firstOnset == 0) firstOnset = j;
    } else {
      lastLoud = j;
    }
  }

  const int keepFrom = firstOnset > 0 ? kBlockHop * (firstOnset - 1) : 0;
  const int64_t tail = int64_t{kBlockHop} * lastLoud + kTailSamples;
  const int keepTo = static_cast<int>(std::min<int64_t>(count, tail));
  std::memmove(samples, samples + keepFrom, sizeof(int16_t) * (keepTo - keepFrom));
  return keepTo - keepFrom;
}

bool EvalNormalizePeak(int count, int16_t* samples) {
  if (count < kMinSamples) return false;
  int peakValue = 0;
  for (int i = 0; i < count; ++i) peakValue = std::max(peakValue, std::abs(int{samples[i]}));
  const float peak = static_cast<float>(peakValue);
  if (peak < kMinPeak) return false;
  if (peak < kTargetPeak) {
    // x ← trunc(x·g), g = 25000 ÷ peak in float: the peak lands on 25000 or just below.
    const float gain = kTargetPeak / peak;
    for (int i = 0; i < count; ++i) {
      samples[i] = static_cast<int16_t>(static_cast<float>(samples[i]) * gain);
    }
  }
  return true;
}

}  // namespace SPEECH_ENGINE_NAMESPACE
