#pragma once
// The acoustic front end: 16-bit samples at 16 kHz in, 39 features per 10 ms frame out (13 mel
// cepstra c1…c12, c0, their deltas and delta-deltas). The model was trained on exactly these
// values, so every rounding step is fixed. Window, filter, DCT and lifter weights are built once
// and read-only afterwards: any thread may call, also several at once.

#include <cstdint>
#include <memory>
#include <vector>

#include "speech/engine/engine_namespace.h"

namespace SPEECH_ENGINE_NAMESPACE {

constexpr int kFrontEndSampleRate = 16000;
constexpr int kWindowLength = 400;  // 25 ms
constexpr int kFrameHop = 160;      // 10 ms
constexpr int kFftSize = 512;       // smallest power of two holding a window
constexpr int kSpectrumBins = kFftSize / 2;
constexpr int kMelFilterCount = 26;
constexpr int kCepstralCount = 12;                   // c1…c12, liftered
constexpr int kStaticColumns = kCepstralCount + 1;   // c1…c12, c0
constexpr int kFeatureColumns = 3 * kStaticColumns;  // statics, deltas, delta-deltas
constexpr int kMaxFrames = 49999;                    // about 500 s

// A recording as the front end reads it: one channel of 16-bit signed samples, owned.
struct AudioBuffer {
  AudioBuffer() = default;
  // Copies count samples; none when count <= 0 or samples is null.
  AudioBuffer(const int16_t* samples, int count);

  std::unique_ptr<int16_t[]> samples;
  int count = 0;
  int channels = 1;
  int sampleRate = kFrontEndSampleRate;
};

// Frames × columns single-precision values, row-major, owned.
class FeatureMatrix {
 public:
  // Replaces the contents by rows × columns zeros when 1 <= rows <= kMaxFrames and columns > 0
  // and answers true; otherwise allocates nothing, leaves the matrix as it was and answers false.
  bool resize(int rows, int columns);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // The first value of row i (0 <= i < rows()).
  float* row(int i) { return data_.data() + static_cast<size_t>(i) * columns_; }
  const float* row(int i) const { return data_.data() + static_cast<size_t>(i) * columns_; }

 private:
  int rows_ = 0;
  int columns_ = 0;
  std::vector<float> data_;
};

// The features of a recording: one row of kFeatureColumns per frame. meanNormalise subtracts
// each static column's mean over the recording (the scoring pass always asks for it). Answers
// null, having written nothing, when the frame count is outside 1…kMaxFrames (400 samples or
// fewer, or more than about 500 s) or the buffer is not kFrontEndSampleRate mono.
std::unique_ptr<FeatureMatrix> ExtractFeatures(const AudioBuffer& audio, bool meanNormalise);

// --- The steps of ExtractFeatures, for its tests and the model trainer.

// Frames of a recording of sampleCount samples: ceil((N − 400) ÷ s ÷ 16000) with s the
// single-precision 0.01, so N − 400 = 160·k gives k + 1 frames. May be 0 or negative.
int FrameCount(int sampleCount);

// The kWindowLength Hamming weights.
std::vector<float> HammingWindow();

// Forward DFT X_k = Σ_n x_n·e^(−2πikn/size) of size real values, in place, packed: data[0] = X_0,
// data[1] = X_(size/2), data[2k] = Re X_k and data[2k + 1] = Im X_k for 0 < k < size/2. size is
// a power of two from 2 to kFftSize. Double precision: the quiet bands of a loud frame lie far
// below its peak, and a single-precision transform would bury them in rounding noise.
void RealFft(double* data, int size);

// The kSpectrumBins power values |X_k|² of the kWindowLength windowed values zero-padded to
// kFftSize; bin 0 holds X_0² + X_(size/2)². Each value rounded to float.
void PowerSpectrum(const float* frame, float* power);

// One triangular mel filter: the weights of bins firstBin…lastBin.
struct MelFilter {
  int firstBin = 0;
  int lastBin = -1;
  std::vector<float> weights;
};

// mel(f) = 1127·ln(1 + f ÷ 700), rounded to float.
float Mel(float hz);
// The weight of a bin at mel m in the triangle left < centre < right.
float MelWeight(float m, float left, float centre, float right);
// The kMelFilterCount filters, equally spaced on the mel scale from 0 to 8000 Hz.
std::vector<MelFilter> MelFilterWeights();
// The kMelFilterCount log filter energies ln(max(Σ weight·power, 1)) of one power spectrum.
void ApplyMelFilters(const float* power, float* logEnergies);

// The kStaticColumns cepstra c1…c12, c0 of kMelFilterCount log energies.
void CepstralDct(const float* logEnergies, float* cepstra);
// Lifters c1…c12 in place; c0 (the last value) stays.
void ApplyLifter(float* cepstra);

// The log filter energies of every frame: one row of kMelFilterCount per frame. Null when the
// frame count is outside 1…kMaxFrames or the buffer is not kFrontEndSampleRate mono.
std::unique_ptr<FeatureMatrix> ComputeFilterbankFrames(const AudioBuffer& audio);
// Writes the liftered cepstra c1…c12, c0 of every frame into the first kStaticColumns columns of
// features. False, writing nothing, when features has not FrameCount rows and at least
// kStaticColumns columns, or the buffer is not kFrontEndSampleRate mono.
bool ComputeCepstra(const AudioBuffer& audio, FeatureMatrix* features);
// Writes the regression deltas over ±2 frames of columns from…from+12 into to…to+12 (ranges
// apart), the first and last frames repeated past the ends.
void ComputeDeltas(FeatureMatrix* features, int from, int to);

}  // namespace SPEECH_ENGINE_NAMESPACE
