/*
 * Tests the acoustic front end both step by step and end to end, using synthetic signals that come
 * out the same on every run: sines, linear chirps and seeded noise. The step tests check each
 * stage against hand-worked numbers or a direct formula, including where frames fall, how the
 * spectrum is packed, and how deltas clamp at the ends. FeReference recomputes the whole
 * definition independently in double precision, with a direct DFT, and ExtractFeatures must match
 * it within 1e-4. A last test runs two extractions at the same time and requires results identical
 * to the bit.
 */
#include "speech/engine/front_end.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "tests/support/job_gate.h"

namespace SPEECH_ENGINE_NAMESPACE {
namespace {

constexpr double kFeTestPi = 3.14159265358979323846;

// Rounds amplitude·sin(2π·hz·n ÷ 16000) to the nearest integer; amplitudes up to 32767 keep every
// value inside int16.
std::vector<int16_t> FeSine(int count, double hz, double amplitude) {
  std::vector<int16_t> x(count);
  for (int n = 0; n < count; ++n) {
    x[n] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * kFeTestPi * hz * n / 16000)));
  }
  return x;
}

// A linear sweep from `from` to `to` Hz over the whole signal.
std::vector<int16_t> FeChirp(int count, double from, double to, double amplitude) {
  std::vector<int16_t> x(count);
  const double seconds = count / 16000.0;
  for (int n = 0; n < count; ++n) {
    const double t = n / 16000.0;
    // The phase is the integral of the instantaneous frequency from + (to − from)·t ÷ seconds,
    // which starts at from and reaches to at t = seconds, just after the last sample.
    const double phase = 2 * kFeTestPi * (from * t + (to - from) * t * t / (2 * seconds));
    x[n] = static_cast<int16_t>(std::lround(amplitude * std::sin(phase)));
  }
  return x;
}

// Uniform integers in −amplitude…amplitude from a Mersenne Twister seeded with seed, so a given
// seed gives the same samples on every run.
std::vector<int16_t> FeNoise(int count, int amplitude, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> sample(-amplitude, amplitude);
  std::vector<int16_t> x(count);
  for (int16_t& v : x) v = static_cast<int16_t>(sample(random));
  return x;
}

// The buffer copies the samples, so it stays valid after x is gone; channels and sample rate keep
// their defaults of 1 and 16000.
AudioBuffer FeAudio(const std::vector<int16_t>& x) {
  return AudioBuffer(x.data(), static_cast<int>(x.size()));
}

// --- An independent reference: the front end's definition computed in double precision with a
// direct DFT. It keeps the values that the definition fixes in single precision and that no
// arithmetic can recover: the pre-emphasised samples and the windowed frame, the positions on the
// mel scale, and the DCT and lifter angles. Far from a loud tone the power lies a million times
// below the peak, where the rounding of those values alone moves a log energy by 1e-5, and the
// lifter multiplies that by up to 12. What stays different is the single-precision arithmetic
// the definition prescribes (filter, DCT, mean and delta sums): up to 9e-5 on these signals.

double FeRefMel(double hz) { return 1127.0 * std::log(1.0 + hz / 700.0); }
// The inverse of FeRefMel, used to turn mel edges back into Hz and then into bin positions.
double FeRefHz(double mel) { return 700.0 * (std::exp(mel / 1127.0) - 1.0); }

struct FeRefFilter {
  int first;
  int last;
  std::vector<double> weights;  // of bins first…last
};

// The mel filters, with the edges top·i ÷ 27 and the mel of each bin in single precision.
std::vector<FeRefFilter> FeRefFilters() {
  // The top edge is mel(8000 Hz) rounded to float and the inner edges are top·i ÷ 27 in float;
  // edge 27 is top itself, not a product that rounding could move. 26 filters need 28 edges, and
  // filter c uses edges c, c + 1 and c + 2.
  const float top = static_cast<float>(FeRefMel(8000.0));
  auto edge = [top](int i) -> double {
    return i == 27 ? top : top * static_cast<float>(i) / 27.0f;
  };
  std::vector<FeRefFilter> filters;
  for (int c = 0; c < 26; ++c) {
    const double left = edge(c), centre = edge(c + 1), right = edge(c + 2);
    FeRefFilter f;
    // A bin is 16000 ÷ 512 = 31.25 Hz wide, so floor(f ÷ 31.25 + 1) is the first bin strictly
    // above the left edge. Filter 0 starts at bin 0 anyway, where the weight (m − 0) ÷ (centre −
    // 0) is 0.
    f.first = c == 0 ? 0 : static_cast<int>(std::floor(FeRefHz(left) / 31.25 + 1.0));
    // The last bin at or below the right edge, capped at 255, the last of the 256 spectrum bins.
    f.last = std::min(static_cast<int>(std::floor(FeRefHz(right) / 31.25)), 255);
    for (int b = f.first; b <= f.last; ++b) {
      // The bin's mel position is rounded to float, as the definition fixes, and then used in
      // double. Bins up to the centre lie on the rising side, the rest on the falling side.
      const double m = static_cast<float>(FeRefMel(b * 31.25));
      f.weights.push_back(m <= centre ? (m - left) / (centre - left)
                                      : (right - m) / (right - centre));
    }
    filters.push_back(f);
  }
  return filters;
}

// Gives each frame's 39 values in ExtractFeatures' column order: statics c1…c12 and c0, then their
// deltas, then the deltas of the deltas.
std::vector<std::array<double, 39>> FeReference(const std::vector<int16_t>& x, bool normalise) {
  const int n = static_cast<int>(x.size());
  // Uses the same single-precision 0.01 as FrameCount: for n = 16400 the quotient lies just above
  // 100, so there are 101 frames.
  const int frames = static_cast<int>(std::ceil((n - 400.0) / static_cast<double>(0.01f) / 16000));
  std::vector<float> y(n - 1);
  for (int k = 0; k + 1 < n; ++k) {
    // Pre-emphasis y_k = x_(k+1) − 0.97·x_k, with 0.97 taken at its float value and the result
    // rounded to float. It drops the first sample, so n samples give n − 1 values.
    y[k] = static_cast<float>(x[k + 1] - static_cast<double>(0.97f) * x[k]);
  }

  // Only the 512 angles 2π·j ÷ 512 are needed, because the DFT indexes the tables by (k·i) mod
  // 512.
  std::vector<double> cosTable(512), sinTable(512);
  for (int i = 0; i < 512; ++i) {
    cosTable[i] = std::cos(2 * kFeTestPi * i / 512);
    sinTable[i] = std::sin(2 * kFeTestPi * i / 512);
  }
  const std::vector<FeRefFilter> filters = FeRefFilters();

  std::vector<std::array<double, 13>> statics(frames);
  for (int t = 0; t < frames; ++t) {
    std::vector<double> frame(400, 0.0);
    for (int i = 0; i < 400; ++i) {
      const int k = 160 * t + i;
      // Frame t starts at pre-emphasised value 160·t, and positions at or past n − 1 are zero, the
      // padding of the last frame. The Hamming weight and the windowed value are both formed in
      // float.
      const float w = static_cast<float>(
          0.54 - 0.46 * std::cos(static_cast<float>(i * static_cast<float>(2 * kFeTestPi / 399))));
      frame[i] = k < n - 1 ? y[k] * w : 0.0f;
    }
    std::vector<double> power(256);
    double nyquist = 0;
    // Summing over i < 400 is the 512-point transform of the zero-padded frame. For k = 256 only
    // the real part is kept, and it is added to bin 0, as the packed spectrum does.
    for (int k = 0; k <= 256; ++k) {
      double re = 0, im = 0;
      for (int i = 0; i < 400; ++i) {
        re += frame[i] * cosTable[(k * i) % 512];
        im -= frame[i] * sinTable[(k * i) % 512];
      }
      if (k == 256) {
        nyquist = re * re;
      } else {
        power[k] = re * re + im * im;
      }
    }
    power[0] += nyquist;

    double energies[26];
    for (int c = 0; c < 26; ++c) {
      const FeRefFilter& f = filters[c];
      double sum = 0;
      for (int b = f.first; b <= f.last; ++b) sum += f.weights[b - f.first] * power[b];
      // The floor of 1 makes a silent band give ln 1 = 0 rather than minus infinity.
      energies[c] = std::log(std::max(sum, 1.0));
    }
    for (int q = 0; q < 12; ++q) {
      double sum = 0;
      // The DCT angle (j + ½)·(q + 1)·π ÷ 26 is formed in float, as the definition fixes.
      const float step = static_cast<float>(q + 1) * static_cast<float>(kFeTestPi / 26);
      for (int j = 0; j < 26; ++j) sum += energies[j] * std::cos((j + 0.5f) * step);
      // The lifter 1 + 11·sin((q + 1)·π ÷ 22) has a float angle and peaks at 12 for q + 1 = 11,
      // which is why rounding errors in the energies are multiplied by up to 12.
      const float lifterAngle = static_cast<float>(kFeTestPi / 22) * static_cast<float>(q + 1);
      statics[t][q] = std::sqrt(2.0 / 26) * sum * (1 + 11 * std::sin(lifterAngle));
    }
    double sum = 0;
    for (double e : energies) sum += e;
    // c0 is the scaled plain sum of the energies, with no cosine weight and no lifter, and it is
    // stored last.
    statics[t][12] = std::sqrt(2.0 / 26) * sum;
  }

  // Only the 13 statics are normalised, before the deltas are taken; subtracting a constant from a
  // column leaves its deltas unchanged anyway.
  if (normalise) {
    for (int col = 0; col < 13; ++col) {
      double mean = 0;
      for (const auto& row : statics) mean += row[col];
      mean /= frames;
      for (auto& row : statics) row[col] -= mean;
    }
  }
  auto deltasOf = [frames](const std::vector<std::array<double, 13>>& c) {
    std::vector<std::array<double, 13>> d(frames);
    for (int t = 0; t < frames; ++t) {
      for (int col = 0; col < 13; ++col) {
        double sum = 0;
        for (int k = 1; k <= 2; ++k) {
          // Indices clamp to 0…frames − 1, repeating the end frames, and the divisor 10 is 2·(1² +
          // 2²). At t = 0, for example, the sum is (c_1 − c_0) + 2·(c_2 − c_0).
          sum += k * (c[std::min(t + k, frames - 1)][col] - c[std::max(t - k, 0)][col]);
        }
        d[t][col] = sum / 10;
      }
    }
    return d;
  };
  const auto deltas = deltasOf(statics);
  // The accelerations apply the same clamped regression to the deltas.
  const auto accelerations = deltasOf(deltas);
  std::vector<std::array<double, 39>> out(frames);
  for (int t = 0; t < frames; ++t) {
    for (int col = 0; col < 13; ++col) {
      out[t][col] = statics[t][col];
      out[t][13 + col] = deltas[t][col];
      out[t][26 + col] = accelerations[t][col];
    }
  }
  return out;
}

// --- Tests

TEST(FrontEnd, FrameCountsAndRefusedLengths) {
  struct Case {
    int samples;
    int frames;  // FrameCount; ExtractFeatures gives no features outside 1…49999
  };
  // The single-precision 0.01 lies just below 0.01, so an exact multiple of 160 gets one frame
  // more. 560 samples give a quotient a little above 1, hence 2 frames, and 8000240 give 50000,
  // one over the limit, so 8000239 is the longest accepted recording. 16000 give ceil(97.5) = 98.
  const Case cases[] = {
      {400, 0}, {401, 1}, {560, 2}, {16000, 98}, {8000239, 49999}, {8000240, 50000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samples);
    EXPECT_EQ(FrameCount(c.samples), c.frames);
    // Zeros are enough, since only lengths and row counts are checked here.
    const std::vector<int16_t> zeros(c.samples, 0);
    std::unique_ptr<FeatureMatrix> features = ExtractFeatures(FeAudio(zeros), true);
    if (c.frames < 1 || c.frames > kMaxFrames) {
      EXPECT_EQ(features, nullptr);
      // The filterbank step refuses the same frame counts as ExtractFeatures.
      EXPECT_EQ(ComputeFilterbankFrames(FeAudio(zeros)), nullptr);
    } else {
      ASSERT_NE(features, nullptr);
      EXPECT_EQ(features->rows(), c.frames);
      EXPECT_EQ(features->columns(), kFeatureColumns);
    }
  }
}

TEST(FrontEnd, FeatureMatrixResizeLimits) {
  struct Case {
    int rows;
    int columns;
    bool accepted;
  };
  const Case cases[] = {
      {1, 39, true},      {49999, 39, true}, {0, 39, false},
      {50000, 39, false}, {-1, 39, false},   {10, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << "x" << c.columns);
    FeatureMatrix m;
    // A 2×3 matrix with a marker in its last value shows whether a refused resize kept the shape
    // and contents, and whether an accepted one replaced them with zeros.
    ASSERT_TRUE(m.resize(2, 3));
    m.row(1)[2] = 5.0f;
    EXPECT_EQ(m.resize(c.rows, c.columns), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(m.rows(), c.rows);
      EXPECT_EQ(m.columns(), c.columns);
      EXPECT_EQ(m.row(c.rows - 1)[c.columns - 1], 0.0f);
      EXPECT_EQ(m.row(0)[0], 0.0f);
    } else {
      EXPECT_EQ(m.rows(), 2);
      EXPECT_EQ(m.columns(), 3);
      EXPECT_EQ(m.row(1)[2], 5.0f);
    }
  }
}

// The buffer holds 16000 ordinary samples, so only the declared rate and the channel count cause
// the refusals.
TEST(FrontEnd, OtherRatesAndChannelCountsGiveNoFeatures) {
  AudioBuffer audio = FeAudio(FeNoise(16000, 1000, 5));
  audio.sampleRate = 8000;
  EXPECT_EQ(ExtractFeatures(audio, true), nullptr);
  audio.sampleRate = kFrontEndSampleRate;
  audio.channels = 2;
  EXPECT_EQ(ExtractFeatures(audio, true), nullptr);
}

// Frame 1 starts at pre-emphasised sample 160: the frames of a signal from sample 160 on are
// frames 1 and 2 of the whole. The last frame of N − 400 = 160·k samples reaches one value past
// the pre-emphasised signal: it equals the same frame of the signal with a zero appended (its
// last sample is 0, so the appended pre-emphasised value is 0 too).
TEST(FrontEnd, FramesHopBy160AndArePaddedWithZeros) {
  // 720 samples give 3 frames and the 560 samples from 160 on give 2. Zeroing the last sample
  // makes the appended pre-emphasised value 0 − 0.97·0 = 0, the same as the padding.
  std::vector<int16_t> x = FeNoise(720, 3000, 11);
  x.back() = 0;
  // The pre-emphasised values of shifted are x_(161+k) − 0.97·x_(160+k), exactly those of the
  // whole signal from 160 on, so the comparisons can be exact.
  const std::vector<int16_t> shifted(x.begin() + 160, x.end());
  std::vector<int16_t> longer = x;
  longer.push_back(0);

  std::unique_ptr<FeatureMatrix> whole = ComputeFilterbankFrames(FeAudio(x));
  std::unique_ptr<FeatureMatrix> later = ComputeFilterbankFrames(FeAudio(shifted));
  std::unique_ptr<FeatureMatrix> padded = ComputeFilterbankFrames(FeAudio(longer));
  ASSERT_TRUE(whole && later && padded);
  ASSERT_EQ(whole->rows(), 3);
  ASSERT_EQ(later->rows(), 2);
  ASSERT_EQ(padded->rows(), 3);
  for (int c = 0; c < kMelFilterCount; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(whole->row(1)[c], later->row(0)[c]);
    EXPECT_EQ(whole->row(2)[c], later->row(1)[c]);
    EXPECT_EQ(whole->row(2)[c], padded->row(2)[c]);
    // Neighbouring noise frames differ, so the equalities above cannot pass merely because all
    // rows are alike.
    EXPECT_NE(whole->row(0)[c], whole->row(1)[c]);
  }
}

TEST(FrontEnd, HammingWeights) {
  const std::vector<float> w = HammingWindow();
  ASSERT_EQ(w.size(), 400u);
  for (int i = 0; i < 400; ++i) {
    // The denominator 399 = N − 1 makes the window symmetric: w[0] = w[399] = 0.54 − 0.46 = 0.08.
    // w[200] lies half a sample past the peak, at about 0.99999.
    EXPECT_NEAR(w[i], 0.54 - 0.46 * std::cos(2 * kFeTestPi * i / 399), 1e-6) << i;
  }
  EXPECT_FLOAT_EQ(w[0], 0.08f);
  EXPECT_NEAR(w[399], 0.08f, 1e-6);
  EXPECT_NEAR(w[200], 1.0f, 1e-4);
}

TEST(FrontEnd, MelScale) {
  const std::pair<float, double> known[] = {
      {0.0f, 0.0},          {700.0f, 781.1769},   {1000.0f, 999.9907},
      {4000.0f, 2146.0756}, {8000.0f, 2840.0377},
  };
  // The tolerance of 1e-3 covers Mel's float rounding of values up to about 2840.
  for (const auto& [hz, mel] : known) EXPECT_NEAR(Mel(hz), mel, 1e-3) << hz;
}

TEST(FrontEnd, MelTriangleWeights) {
  struct Case {
    float m;
    float expected;
  };
  // Triangle 100…300…400.
  const Case cases[] = {
      {100.0f, 0.0f}, {150.0f, 0.25f}, {300.0f, 1.0f}, {350.0f, 0.5f}, {400.0f, 0.0f},
  };
  // 150 lies a quarter of the way from 100 to 300 and 350 half way down from 300 to 400. All these
  // values are exact in float, so equality is required.
  for (const Case& c : cases) EXPECT_EQ(MelWeight(c.m, 100.0f, 300.0f, 400.0f), c.expected) << c.m;
}

TEST(FrontEnd, MelFiltersSpanTheirEdges) {
  const std::vector<MelFilter> filters = MelFilterWeights();
  const std::vector<FeRefFilter> expected = FeRefFilters();
  ASSERT_EQ(filters.size(), 26u);
  for (int c = 0; c < 26; ++c) {
    SCOPED_TRACE(c);
    const MelFilter& f = filters[c];
    // Bin ranges must match the reference exactly; the weights may differ by the 1e-6 of float
    // rounding.
    EXPECT_EQ(f.firstBin, expected[c].first);
    EXPECT_EQ(f.lastBin, expected[c].last);
    ASSERT_EQ(f.weights.size(), expected[c].weights.size());
    for (size_t i = 0; i < f.weights.size(); ++i) {
      EXPECT_NEAR(f.weights[i], expected[c].weights[i], 1e-6) << f.firstBin + i;
    }
  }
  // Bin 0 is filter 0's first bin, with weight 0: the packed DC and Nyquist value never counts.
  EXPECT_EQ(filters[0].firstBin, 0);
  EXPECT_EQ(filters[0].weights[0], 0.0f);
  EXPECT_EQ(filters[25].lastBin, 255);
}

TEST(FrontEnd, RealFftMatchesADirectDft) {
  for (int size : {2, 4, 8, 16, 64, 512}) {
    SCOPED_TRACE(size);
    // Seeding with size keeps each size's input the same from run to run.
    std::mt19937 random(size);
    std::uniform_real_distribution<double> value(-1000.0, 1000.0);
    std::vector<double> x(size);
    for (double& v : x) v = value(random);
    std::vector<double> packed = x;
    RealFft(packed.data(), size);

    auto dft = [&](int k, double* re, double* im) {
      *re = 0;
      *im = 0;
      for (int n = 0; n < size; ++n) {
        *re += x[n] * std::cos(2 * kFeTestPi * k * n / size);
        *im -= x[n] * std::sin(2 * kFeTestPi * k * n / size);
      }
    };
    // The tolerance grows with size because values reach ±1000 and each output sums size products;
    // 512 points allow 5.12e-4.
    const double tolerance = 1e-9 * 1000 * size;
    double re, im;
    dft(0, &re, &im);
    EXPECT_NEAR(packed[0], re, tolerance);
    dft(size / 2, &re, &im);
    EXPECT_NEAR(packed[1], re, tolerance);
    for (int k = 1; k < size / 2; ++k) {
      dft(k, &re, &im);
      EXPECT_NEAR(packed[2 * k], re, tolerance) << k;
      EXPECT_NEAR(packed[2 * k + 1], im, tolerance) << k;
    }
  }
}

// x_n = a + b·(−1)^n (zero-padded from 400 to 512 values, so all 512 are given here) has
// X_0 = 512·a and X_256 = 512·b only; both land in bin 0.
TEST(FrontEnd, PowerSpectrumBinZeroHoldsDcAndNyquist) {
  std::vector<float> frame(kWindowLength);
  // Even n give 5 and odd n give 1, so power[0] = 1200² + 800² = 2,080,000.
  for (int n = 0; n < kWindowLength; ++n) frame[n] = 3.0f + (n % 2 ? -2.0f : 2.0f);
  std::vector<float> power(kSpectrumBins, -1.0f);
  PowerSpectrum(frame.data(), power.data());
  // Over 400 values: X_0 = 400·3 and X_256 = 400·2.
  EXPECT_FLOAT_EQ(power[0], 1200.0f * 1200.0f + 800.0f * 800.0f);
  // Bin 128 (a quarter of the rate) sums 3·e^(−iπn/2) + 2·(−1)^n·e^(−iπn/2) over n < 400: 0.
  EXPECT_NEAR(power[128], 0.0f, 1e-6);
}

TEST(FrontEnd, SilenceGivesZeroStatics) {
  // Every power is 0, so each filter sum falls under the floor of 1 and each log energy is ln 1 =
  // 0. With no mean subtraction, the zero features come from that floor alone.
  const std::vector<int16_t> silence(8000, 0);
  std::unique_ptr<FeatureMatrix> energies = ComputeFilterbankFrames(FeAudio(silence));
  std::unique_ptr<FeatureMatrix> features = ExtractFeatures(FeAudio(silence), false);
  ASSERT_TRUE(energies && features);
  for (int t = 0; t < features->rows(); ++t) {
    for (int c = 0; c < kMelFilterCount; ++c) ASSERT_EQ(energies->row(t)[c], 0.0f);
    for (int c = 0; c < kFeatureColumns; ++c) ASSERT_EQ(features->row(t)[c], 0.0f);
  }
}

// The 13th static is c0 = sqrt(2 ÷ 26)·Σe, last and unliftered; c1…c12 carry the lifter.
TEST(FrontEnd, CepstraEndWithUnlifteredC0) {
  float energies[kMelFilterCount];
  for (int j = 0; j < kMelFilterCount; ++j) energies[j] = 1.0f + 0.5f * j;
  float cepstra[kStaticColumns];
  CepstralDct(energies, cepstra);
  double sum = 0;
  for (float e : energies) sum += e;
  EXPECT_NEAR(cepstra[12], std::sqrt(2.0 / 26) * sum, 1e-4);

  float liftered[kStaticColumns];
  std::copy(cepstra, cepstra + kStaticColumns, liftered);
  ApplyLifter(liftered);
  EXPECT_EQ(liftered[12], cepstra[12]);
  for (int q = 0; q < kCepstralCount; ++q) {
    double c = 0;
    for (int j = 0; j < 26; ++j) c += energies[j] * std::cos((j + 0.5) * (q + 1) * kFeTestPi / 26);
    c *= std::sqrt(2.0 / 26);
    EXPECT_NEAR(cepstra[q], c, 1e-4) << q;
    // Liftered values get ten times the tolerance, because the lifter scales errors by up to 12.
    EXPECT_NEAR(liftered[q], c * (1 + 11 * std::sin(kFeTestPi * (q + 1) / 22)), 1e-3) << q;
  }
}

// d_t = (c_(t+1) − c_(t−1) + 2·(c_(t+2) − c_(t−2))) ÷ 10 with frames 0 and F−1 repeated.
TEST(FrontEnd, DeltasClampAtBothEnds) {
  FeatureMatrix m;
  ASSERT_TRUE(m.resize(6, kFeatureColumns));
  for (int t = 0; t < 6; ++t) {
    m.row(t)[0] = static_cast<float>((t + 1) * (t + 1));  // 1 4 9 16 25 36
    m.row(t)[1] = 7.0f;
    // The delta and acceleration columns start at −1, so the test sees which ones ComputeDeltas
    // writes.
    std::fill(m.row(t) + kStaticColumns, m.row(t) + kFeatureColumns, -1.0f);
  }
  ComputeDeltas(&m, 0, kStaticColumns);
  const float expected[6] = {
      (3 + 2 * 8) / 10.0f,    // 4−1, 9−1
      (8 + 2 * 15) / 10.0f,   // 9−1, 16−1
      (12 + 2 * 24) / 10.0f,  // 16−4, 25−1
      (16 + 2 * 32) / 10.0f,  // 25−9, 36−4
      (20 + 2 * 27) / 10.0f,  // 36−16, 36−9
      (11 + 2 * 20) / 10.0f,  // 36−25, 36−16
  };
  for (int t = 0; t < 6; ++t) {
    SCOPED_TRACE(t);
    EXPECT_FLOAT_EQ(m.row(t)[kStaticColumns], expected[t]);
    for (int col = kStaticColumns + 1; col < 2 * kStaticColumns; ++col) {
      // Statics 1…12 are 7 or left zero by resize, constant over time, so their deltas are 0.
      EXPECT_EQ(m.row(t)[col], 0.0f) << col;
    }
    // Column 26 lies outside to…to + 12 and keeps its −1.
    EXPECT_EQ(m.row(t)[2 * kStaticColumns], -1.0f);
  }

  FeatureMatrix single;
  // 26 columns are just enough for to…to + 12 = 13…25. With one frame, every clamped neighbour is
  // frame 0 itself, so the delta is 0.
  ASSERT_TRUE(single.resize(1, 2 * kStaticColumns));
  single.row(0)[0] = 4.0f;
  single.row(0)[kStaticColumns] = -1.0f;
  ComputeDeltas(&single, 0, kStaticColumns);
  EXPECT_EQ(single.row(0)[kStaticColumns], 0.0f);
}

TEST(FrontEnd, FeaturesMatchADoublePrecisionReference) {
  // 16400 = 400 + 160·100 samples: 101 frames, the last one padded.
  struct Case {
    const char* name;
    std::vector<int16_t> samples;
    bool normalise;
  };
  const Case cases[] = {
      {"sine", FeSine(16400, 440.0, 8000.0), true},
      {"chirp", FeChirp(16400, 100.0, 7000.0, 6000.0), true},
      {"noise", FeNoise(16400, 4000, 1234), true},
      {"noise without mean subtraction", FeNoise(16400, 300, 99), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The 1e-4 bound sits just above the 9e-5 that the single-precision sums account for. The
    // quiet noise without mean subtraction also covers statics that keep their means.
    std::unique_ptr<FeatureMatrix> features = ExtractFeatures(FeAudio(c.samples), c.normalise);
    const std::vector<std::array<double, 39>> expected = FeReference(c.samples, c.normalise);
    ASSERT_NE(features, nullptr);
    ASSERT_EQ(features->rows(), 101);
    ASSERT_EQ(expected.size(), 101u);
    double worst = 0;
    for (int t = 0; t < 101; ++t) {
      for (int col = 0; col < kFeatureColumns; ++col) {
        worst = std::max(worst, std::abs(features->row(t)[col] - expected[t][col]));
      }
    }
    EXPECT_LT(worst, 1e-4);
  }
}

// Two threads extracting at once, the first use of the shared weights included, get the same
// features as each other and as a later single call.
TEST(FrontEndConcurrent, TwoThreadsExtractAtFirstUse) {
  const std::vector<int16_t> x = FeChirp(8000, 300.0, 3000.0, 5000.0);
  testsupport::JobGate gate;
  std::unique_ptr<FeatureMatrix> results[2];
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&, i] {
      // The main thread opens the gate only after two entries, so both extractions run at once,
      // including the first use of the shared weights.
      gate.pass();
      results[i] = ExtractFeatures(FeAudio(x), true);
    });
  }
  gate.waitEntered(2);
  gate.open();
  for (std::thread& t : threads) t.join();

  std::unique_ptr<FeatureMatrix> alone = ExtractFeatures(FeAudio(x), true);
  ASSERT_TRUE(results[0] && results[1] && alone);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(results[i]->rows(), alone->rows());
    for (int t = 0; t < alone->rows(); ++t) {
      for (int col = 0; col < kFeatureColumns; ++col) {
        // Exact equality: concurrent calls must give the same bits, not merely close values.
        ASSERT_EQ(results[i]->row(t)[col], alone->row(t)[col]) << i << " " << t << " " << col;
      }
    }
  }
}

}  // namespace
}  // namespace SPEECH_ENGINE_NAMESPACE
