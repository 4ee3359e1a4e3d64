#include "speech/engine/front_end.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace SPEECH_ENGINE_NAMESPACE {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Window and hop follow from the rate through the single-precision factors 0.025 and 0.01; the
// header's constants must agree with them.
static_assert(static_cast<int>(0.5 + kFrontEndSampleRate * 0.025f) == kWindowLength);
static_assert(static_cast<int>(kFrontEndSampleRate * 0.01f + 0.5) == kFrameHop);
static_assert(kFftSize >= kWindowLength && kFftSize / 2 < kWindowLength);

constexpr double kBinWidth = kFrontEndSampleRate * 0.5 / kSpectrumBins;  // 31.25 Hz
constexpr int kLifter = 22;
constexpr int kFftBits = 9;  // kFftSize = 2^9
static_assert(1 << kFftBits == kFftSize);

// Everything that is the same for every frame. Built on first use (a function-local static, so
// two threads starting at once wait for one build) and never written afterwards.
struct FrontEndTables {
  std::vector<float> hamming;
  std::vector<MelFilter> filters;
  float dctScale = 0;                                  // sqrt(2 ÷ n)
  float dctCos[kCepstralCount][kMelFilterCount] = {};  // cos((j + 0.5)·(q + 1)·d)
  float lifter[kCepstralCount] = {};                   // 1 + (L ÷ 2)·sin((π ÷ L)·(i + 1))
  double twiddleRe[kFftSize / 2] = {};                 // e^(−2πik/kFftSize)
  double twiddleIm[kFftSize / 2] = {};
  int bitReverse[kFftSize / 2] = {};  // the kFftBits − 1 low bits of i in reverse order
};

FrontEndTables BuildTables() {
  FrontEndTables t;
  t.hamming = HammingWindow();
  t.filters = MelFilterWeights();

  const float d = static_cast<float>(kPi / kMelFilterCount);
  t.dctScale = static_cast<float>(std::sqrt(2.0 / kMelFilterCount));
  for (int q = 0; q < kCepstralCount; ++q) {
    const float step = static_cast<float>(q + 1) * d;
    for (int j = 0; j < kMelFilterCount; ++j) {
      const float angle = (static_cast<float>(j) + 0.5f) * step;
      t.dctCos[q][j] = static_cast<float>(std::cos(static_cast<double>(angle)));
    }
  }

  // The engine asks for one lifter only, L = 22 over c1…c12; L ÷ 2, π ÷ L and the angle are
  // rounded to float.
  const float half = static_cast<float>(kLifter * 0.5);
  const float lifterStep = static_cast<float>(kPi / kLifter);
  for (int i = 0; i < kCepstralCount; ++i) {
    const float angle = lifterStep * static_cast<float>(i + 1);
    t.lifter[i] = static_cast<float>(1.0 + half * std::sin(static_cast<double>(angle)));
  }

  for (int k = 0; k < kFftSize / 2; ++k) {
    const double angle = -2.0 * kPi * k / kFftSize;
    t.twiddleRe[k] = std::cos(angle);
    t.twiddleIm[k] = std::sin(angle);
    for (int bit = 0; bit < kFftBits - 1; ++bit) {
      if (k & (1 << bit)) t.bitReverse[k] |= 1 << (kFftBits - 2 - bit);
    }
  }
  return t;
}

const FrontEndTables& Tables() {
  static const FrontEndTables tables = BuildTables();
  return tables;
}

// hz(m) = 700·(exp(m ÷ 1127) − 1), each step rounded to float.
float HzOfMel(float mel) {
  const float scaled = mel / 1127.0f;
  const float e = static_cast<float>(std::exp(static_cast<double>(scaled)));
  return static_cast<float>(700.0 * (static_cast<double>(e) - 1.0));
}

// In-place complex DFT Z_k = Σ_n z_n·e^(−2πikn/count) of count interleaved (re, im) pairs,
// count a power of two up to kFftSize / 2: bit-reversed order, then log2(count) passes of
// butterflies (u, v) → (u + w·v, u − w·v) with w = e^(−2πij/len) for the j-th pair of each
// block of len values. The first two passes have w = 1 and w = −i and need no products.
void ComplexFft(double* z, int count, const FrontEndTables& t) {
  const int shift = kFftBits - 1 - __builtin_ctz(static_cast<unsigned>(count));
  for (int i = 1; i < count; ++i) {
    const int j = t.bitReverse[i] >> shift;
    if (i < j) {
      std::swap(z[2 * i], z[2 * j]);
      std::swap(z[2 * i + 1], z[2 * j + 1]);
    }
  }
  if (count >= 2) {
    for (int start = 0; start < 2 * count; start += 4) {
      double* u = z + start;
      const double vr = u[2];
      const double vi = u[3];
      u[2] = u[0] - vr;
      u[3] = u[1] - vi;
      u[0] += vr;
      u[1] += vi;
    }
  }
  if (count >= 4) {
    for (int start = 0; start < 2 * count; start += 8) {
      double* u = z + start;
      // j = 0: w = 1; j = 1: w = −i, so w·v = (v_im, −v_re).
      double vr = u[4];
      double vi = u[5];
      u[4] = u[0] - vr;
      u[5] = u[1] - vi;
      u[0] += vr;
      u[1] += vi;
      vr = u[7];
      vi = -u[6];
      u[6] = u[2] - vr;
      u[7] = u[3] - vi;
      u[2] += vr;
      u[3] += vi;
    }
  }
  for (int len = 8; len <= count; len <<= 1) {
    const int half = len / 2;
    const int stride = kFftSize / len;
    for (int start = 0; start < count; start += len) {
      double* u = z + 2 * start;
      double* v = u + 2 * half;
      for (int j = 0; j < half; ++j) {
        const double wr = t.twiddleRe[j * stride];
        const double wi = t.twiddleIm[j * stride];
        const double vr = v[2 * j] * wr - v[2 * j + 1] * wi;
        const double vi = v[2 * j] * wi + v[2 * j + 1] * wr;
        v[2 * j] = u[2 * j] - vr;
        v[2 * j + 1] = u[2 * j + 1] - vi;
        u[2 * j] += vr;
        u[2 * j + 1] += vi;
      }
    }
  }
}

// The log filter energies of frame f of the count samples x (frame f must exist).
void FilterbankFrame(const int16_t* x, int count, int f, float* logEnergies) {
  const FrontEndTables& t = Tables();
  // y_k = x_(k+1) − 0.97·x_k (the float 0.97 in double, y_k rounded to float), k < N − 1;
  // frame f windows y_(160f) … y_(160f+399), zero past the end of y.
  float frame[kWindowLength];
  const int start = f * kFrameHop;
  const int available = std::max(0, std::min(kWindowLength, count - 1 - start));
  for (int i = 0; i < available; ++i) {
    const int k = start + i;
    const float y =
        static_cast<float>(x[k + 1] - static_cast<double>(0.97f) * static_cast<double>(x[k]));
    frame[i] = y * t.hamming[i];
  }
  std::fill(frame + available, frame + kWindowLength, 0.0f);
  float power[kSpectrumBins];
  PowerSpectrum(frame, power);
  ApplyMelFilters(power, logEnergies);
}

}  // namespace

AudioBuffer::AudioBuffer(const int16_t* source, int sampleCount) {
  if (source == nullptr || sampleCount <= 0) return;
  samples.reset(new int16_t[sampleCount]);
  std::memcpy(samples.get(), source, sizeof(int16_t) * sampleCount);
  count = sampleCount;
}

bool FeatureMatrix::resize(int rows, int columns) {
  if (rows < 1 || rows > kMaxFrames || columns <= 0) return false;
  data_.assign(static_cast<size_t>(rows) * columns, 0.0f);
  rows_ = rows;
  columns_ = columns;
  return true;
}

int FrameCount(int sampleCount) {
  // F = ceil((N − 0.025·R) ÷ s ÷ R), s = 0.01f widened to double: s is a little below 0.01, so
  // an exact multiple of the hop past the first window gives one frame more.
  const double hop = static_cast<double>(0.01f);
  const double rate = kFrontEndSampleRate;
  return static_cast<int>(std::ceil((sampleCount - 0.025 * rate) / hop / rate));
}

std::vector<float> HammingWindow() {
  // w[i] = 0.54 − 0.46·cos(i·c), c = 2π ÷ (W − 1); c, i·c and w each rounded to float.
  const float c = static_cast<float>(2.0 * kPi / (kWindowLength - 1));
  std::vector<float> w(kWindowLength);
  for (int i = 0; i < kWindowLength; ++i) {
    const float angle = static_cast<float>(i) * c;
    w[i] = static_cast<float>(0.54 - 0.46 * std::cos(static_cast<double>(angle)));
  }
  return w;
}

void RealFft(double* data, int size) {
  assert(size >= 2 && size <= kFftSize && (size & (size - 1)) == 0);
  const FrontEndTables& t = Tables();
  // The even and odd samples as one complex sequence z_n = x_2n + i·x_(2n+1) of m = size ÷ 2
  // values; with Z its DFT, E_k = (Z_k + conj Z_(m−k)) ÷ 2 and O_k = (Z_k − conj Z_(m−k)) ÷ 2i
  // are the DFTs of the even and odd samples, and X_k = E_k + W^k·O_k, X_(m−k) =
  // conj(E_k − W^k·O_k) with W = e^(−2πi/size).
  const int m = size / 2;
  ComplexFft(data, m, t);
  const double re0 = data[0];
  const double im0 = data[1];
  data[0] = re0 + im0;
  data[1] = re0 - im0;
  const int stride = kFftSize / size;
  for (int k = 1; k <= m / 2; ++k) {
    double* a = data + 2 * k;
    double* b = data + 2 * (m - k);
    const double er = 0.5 * (a[0] + b[0]);
    const double ei = 0.5 * (a[1] - b[1]);
    const double orr = 0.5 * (a[1] + b[1]);
    const double oi = -0.5 * (a[0] - b[0]);
    const double wr = t.twiddleRe[k * stride];
    const double wi = t.twiddleIm[k * stride];
    const double tr = wr * orr - wi * oi;
    const double ti = wr * oi + wi * orr;
    a[0] = er + tr;
    a[1] = ei + ti;
    b[0] = er - tr;
    b[1] = ti - ei;
  }
}

void PowerSpectrum(const float* frame, float* power) {
  double spectrum[kFftSize];
  std::copy_n(frame, kWindowLength, spectrum);
  std::fill(spectrum + kWindowLength, spectrum + kFftSize, 0.0);
  RealFft(spectrum, kFftSize);
  // P_k = Re(X_k)² + Im(X_k)²; bin 0 takes the packed DC and Nyquist values together.
  power[0] = static_cast<float>(spectrum[0] * spectrum[0] + spectrum[1] * spectrum[1]);
  for (int k = 1; k < kSpectrumBins; ++k) {
    const double re = spectrum[2 * k];
    const double im = spectrum[2 * k + 1];
    power[k] = static_cast<float>(re * re + im * im);
  }
}

float Mel(float hz) {
  return static_cast<float>(1127.0 * std::log(1.0 + static_cast<double>(hz) / 700.0));
}

float MelWeight(float m, float left, float centre, float right) {
  // Rising edge up to and including the centre, falling edge after it.
  if (m <= centre) return (m - left) / (centre - left);
  return 1.0f + (m - centre) / (centre - right);
}

std::vector<MelFilter> MelFilterWeights() {
  // Edges r[0] = 0, r[i] = top·i ÷ 27, r[27] = top = mel(R ÷ 2); filter c spans r[c]…r[c + 2]
  // with its peak at r[c + 1], over the bins strictly above its left edge and up to its right.
  const float top = Mel(kFrontEndSampleRate * 0.5f);
  float edges[kMelFilterCount + 2];
  edges[0] = 0.0f;
  for (int i = 1; i <= kMelFilterCount; ++i) {
    edges[i] = top * static_cast<float>(i) / static_cast<float>(kMelFilterCount + 1);
  }
  edges[kMelFilterCount + 1] = top;

  std::vector<MelFilter> filters(kMelFilterCount);
  for (int c = 0; c < kMelFilterCount; ++c) {
    const float left = edges[c];
    const float centre = edges[c + 1];
    const float right = edges[c + 2];
    MelFilter& f = filters[c];
    f.firstBin = left == 0.0f ? 0 : static_cast<int>(std::floor(HzOfMel(left) / kBinWidth + 1.0));
    f.lastBin =
        std::min(static_cast<int>(std::floor(HzOfMel(right) / kBinWidth)), kSpectrumBins - 1);
    for (int b = f.firstBin; b <= f.lastBin; ++b) {
      const float m = Mel(static_cast<float>(b * kBinWidth));
      f.weights.push_back(MelWeight(m, left, centre, right));
    }
  }
  return filters;
}

void ApplyMelFilters(const float* power, float* logEnergies) {
  // e_c = ln(max(Σ_b w_c[b]·P_b, 1)): floored at 1 so that no log energy is negative.
  const std::vector<MelFilter>& filters = Tables().filters;
  for (int c = 0; c < kMelFilterCount; ++c) {
    const MelFilter& f = filters[c];
    float sum = 0.0f;
    for (int b = f.firstBin; b <= f.lastBin; ++b) sum += f.weights[b - f.firstBin] * power[b];
    logEnergies[c] = static_cast<float>(std::log(static_cast<double>(std::max(sum, 1.0f))));
  }
}

void CepstralDct(const float* logEnergies, float* cepstra) {
  // c_(q+1) = a·Σ_j e_j·cos((j + 0.5)·(q + 1)·π ÷ n) for q = 0…11, then c0 = a·Σ_j e_j last;
  // a = sqrt(2 ÷ n), n = 26.
  const FrontEndTables& t = Tables();
  for (int q = 0; q < kCepstralCount; ++q) {
    float sum = 0.0f;
    for (int j = 0; j < kMelFilterCount; ++j) sum += logEnergies[j] * t.dctCos[q][j];
    cepstra[q] = t.dctScale * sum;
  }
  float energy = 0.0f;
  for (int j = 0; j < kMelFilterCount; ++j) energy += logEnergies[j];
  cepstra[kCepstralCount] = t.dctScale * energy;
}

void ApplyLifter(float* cepstra) {
  // c_i ← w_i·c_i for c1…c12 only.
  const float* lifter = Tables().lifter;
  for (int i = 0; i < kCepstralCount; ++i) cepstra[i] *= lifter[i];
}

std::unique_ptr<FeatureMatrix> ComputeFilterbankFrames(const AudioBuffer& audio) {
  if (audio.sampleRate != kFrontEndSampleRate || audio.channels != 1) return nullptr;
  auto energies = std::make_unique<FeatureMatrix>();
  if (!energies->resize(FrameCount(audio.count), kMelFilterCount)) return nullptr;
  for (int f = 0; f < energies->rows(); ++f) {
    FilterbankFrame(audio.samples.get(), audio.count, f, energies->row(f));
  }
  return energies;
}

bool ComputeCepstra(const AudioBuffer& audio, FeatureMatrix* features) {
  if (audio.sampleRate != kFrontEndSampleRate || audio.channels != 1 ||
      features->rows() != FrameCount(audio.count) || features->columns() < kStaticColumns) {
    return false;
  }
  float energies[kMelFilterCount];
  for (int f = 0; f < features->rows(); ++f) {
    FilterbankFrame(audio.samples.get(), audio.count, f, energies);
    CepstralDct(energies, features->row(f));
    ApplyLifter(features->row(f));
  }
  return true;
}

void ComputeDeltas(FeatureMatrix* features, int from, int to) {
  assert(from >= 0 && to >= 0 && std::max(from, to) + kStaticColumns <= features->columns());
  assert(from + kStaticColumns <= to || to + kStaticColumns <= from);
  const int frames = features->rows();
  // d_t = Σ_(k=1,2) k·(c_min(t+k, F−1) − c_max(t−k, 0)) ÷ (2·(1² + 2²)).
  const float divisor = 2.0f * (1.0f + 4.0f);
  for (int f = 0; f < frames; ++f) {
    float* out = features->row(f) + to;
    for (int col = from; col < from + kStaticColumns; ++col) {
      float sum = 0.0f;
      for (int k = 1; k <= 2; ++k) {
        const float later = features->row(std::min(f + k, frames - 1))[col];
        const float earlier = features->row(std::max(f - k, 0))[col];
        sum += static_cast<float>(k) * (later - earlier);
      }
      out[col - from] = sum / divisor;
    }
  }
}

std::unique_ptr<FeatureMatrix> ExtractFeatures(const AudioBuffer& audio, bool meanNormalise) {
  if (audio.sampleRate != kFrontEndSampleRate || audio.channels != 1) return nullptr;
  auto features = std::make_unique<FeatureMatrix>();
  if (!features->resize(FrameCount(audio.count), kFeatureColumns)) return nullptr;
  const int frames = features->rows();

  // The statics, their deltas and the delta-deltas are built in place, column group by column
  // group, so that a long recording needs no further matrices.
  if (!ComputeCepstra(audio, features.get())) return nullptr;
  if (meanNormalise) {
    // c_t ← c_t − (Σ_t c_t) ÷ F per column, c0 included.
    for (int col = 0; col < kStaticColumns; ++col) {
      float sum = 0.0f;
      for (int f = 0; f < frames; ++f) sum += features->row(f)[col];
      const float mean = sum / static_cast<float>(frames);
      for (int f = 0; f < frames; ++f) features->row(f)[col] -= mean;
    }
  }
  ComputeDeltas(features.get(), 0, kStaticColumns);
  ComputeDeltas(features.get(), kStaticColumns, 2 * kStaticColumns);
  return features;
}

}  // namespace SPEECH_ENGINE_NAMESPACE
