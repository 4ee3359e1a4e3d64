#include "scoring/variant_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "speech/engine/binary_io.h"
#include "speech/engine/eval_engine.h"
#include "speech/engine/pronunciation_scoring.h"
#include "speech/engine/tone_engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace SPEECH_ENGINE_NAMESPACE {
namespace {

// count samples of a 1000 Hz square wave of the given peak (its RMS is the peak).
std::vector<int16_t> VeSquare(int count, int16_t peak) {
  std::vector<int16_t> x(count);
  for (int n = 0; n < count; ++n) x[n] = (n / 8) % 2 == 0 ? peak : static_cast<int16_t>(-peak);
  return x;
}

// count samples of noise of about the given RMS.
std::vector<int16_t> VeNoise(int count, double rms, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> value(0, rms);
  std::vector<int16_t> x(count);
  for (int16_t& v : x) v = static_cast<int16_t>(std::lround(value(random)));
  return x;
}

std::vector<int16_t> VeJoin(std::vector<int16_t> a, const std::vector<int16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

int VePeak(const std::vector<int16_t>& x, int count) {
  int peak = 0;
  for (int n = 0; n < count; ++n) peak = std::max(peak, std::abs(int{x[n]}));
  return peak;
}

// ToneRecording() with each segment halved: 16000 samples, which are scored untrimmed, so that
// the features keep the proportions of silence and tone the tone model was made from.
std::vector<int16_t> VeToneRecording(bool aFirst = true) {
  const std::vector<int16_t> full = ToneRecording(aFirst);
  std::vector<int16_t> x;
  for (int segment = 0; segment < 4; ++segment) {
    const auto start = full.begin() + segment * kToneSegmentSamples;
    x.insert(x.end(), start, start + kToneSegmentSamples / 2);
  }
  return x;
}

// A template item of tone words, as the dictionary would make it.
ExerciseItem VeItem(const std::vector<std::string>& words) {
  ExerciseItem item;
  for (const std::string& w : words) item.text += (item.text.empty() ? "" : " ") + w;
  item.words = words;
  item.wordCount = static_cast<int>(words.size());
  return item;
}

// Each test starts and ends with the engine released.
class VariantEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseScoringEngine();
    ASSERT_TRUE(WriteToneModel(model_));
    std::filesystem::create_directory(cache_);
  }
  void TearDown() override { ReleaseScoringEngine(); }

  // Starts the engine with the tone items "A", "B", "A B", "B A" and their two words.
  void startWithToneItems() {
    ASSERT_EQ(EvalEngineInit(model_, cache_), 0);
    EngineState& engine = Engine();
    engine.items = {VeItem({"A"}), VeItem({"B"}), VeItem({"A", "B"}), VeItem({"B", "A"})};
    engine.pronunciations = {{"A", {kToneAa}}, {"B", {kToneSh}}};
    Variant().templateMode = true;
  }

  testsupport::TempDir dir_;
  const std::string model_ = dir_.file("model");
  const std::string cache_ = dir_.file("cache");
};

TEST_F(VariantEngineTest, StartAnswersAndSetsItsDefaults) {
  EXPECT_EQ(EvalEngineInit(model_, cache_), 0);
  EXPECT_EQ(EvalEngineInit(model_, cache_), 2);

  // A start resets what the last call left behind.
  EvalEngineRelease();
  EvalSetThresholds(0.9f, 0.9f);
  Variant().quietLevel = 5;
  Variant().bestItem = 3;
  Engine().items = {VeItem({"A"})};
  ASSERT_EQ(EvalEngineInit(model_, cache_), 0);
  EXPECT_EQ(Engine().phoneThreshold, 0.6f);
  EXPECT_EQ(Engine().wordThreshold, 0.5f);
  EXPECT_EQ(Variant().quietLevel, 100.0f);
  EXPECT_EQ(Variant().bestItem, -1);
  EXPECT_TRUE(Engine().items.empty());
}

TEST_F(VariantEngineTest, FailedStartHoldsNothing) {
  EXPECT_EQ(EvalEngineInit(dir_.file("missing"), cache_), 1);
  EXPECT_EQ(Engine().model, nullptr);
  EXPECT_EQ(EvalEngineInit(model_, cache_), 0);
  ReleaseScoringEngine();

  // One more transition matrix: a file the program's loader takes, with a third count of 3.
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(model_, &bytes));
  constexpr size_t kMatrix = 120;
  bytes.insert(12 + 2 * kMatrix, bytes.substr(12, kMatrix));
  bytes[8] = 3;
  const std::string other = dir_.file("other-counts");
  ASSERT_TRUE(WriteFileBytes(other, bytes));
  ASSERT_TRUE(AcousticModel().load(other));
  EXPECT_EQ(EvalEngineInit(other, cache_), 1);
  EXPECT_EQ(Engine().model, nullptr);
  EXPECT_EQ(EvalEngineInit(model_, cache_), 0);
}

TEST_F(VariantEngineTest, StartThatThrowsPartWayLeavesTheEngineNotStarted) {
  for (int failing = 1; failing <= 3; ++failing) {
    SCOPED_TRACE(failing);
    int reached = 0;
    SetEngineStartSeam([&reached, failing](int step) {
      reached = step;
      if (step == failing) throw std::bad_alloc();
    });
    EXPECT_THROW(EvalEngineInit(model_, cache_), std::bad_alloc);
    SetEngineStartSeam({});
    EXPECT_EQ(reached, failing);
    EXPECT_EQ(Engine().model, nullptr);
    EXPECT_EQ(Engine().decoder, nullptr);
    EXPECT_TRUE(Engine().phones.empty());
    EXPECT_EQ(EvalEngineInit(model_, cache_), 0);
    ReleaseScoringEngine();
  }
}

struct VeTrimCase {
  const char* name;
  std::vector<int16_t> samples;
  int expected;
  int keptPeak;  // the peak of the kept samples, or -1 when not checked
};

TEST(TrimQuietRuns, CutsQuietRunsAndQuietStretches) {
  ReleaseScoringEngine();  // the quiet level at its start value
  const std::vector<int16_t> tone = VeSquare(16000, 5000);
  const VeTrimCase cases[] = {
      {"too short", VeSquare(1599, 5000), 0, -1},
      // 30 of the 50 noise frames are cut; the 20 left form a stretch above the quiet level.
      {"loud then noise at RMS 150", VeJoin(tone, VeNoise(8000, 150, 1)), 24000 - 4800, 25000},
      // The same 20 frames below the quiet level go as well, all but the sample after the tone.
      {"loud then noise at RMS 50", VeJoin(tone, VeNoise(8000, 50, 2)), 16001, 25000},
      {"only noise at RMS 50", VeNoise(32000, 50, 3), 0, -1},
      {"loud, kept whole and raised", VeSquare(17000, 5000), 17000, 25000},
      {"1600 kept", VeSquare(1600, 5000), 0, -1},
      {"1601 kept", VeSquare(1601, 5000), 1601, 25000},
  };
  for (const VeTrimCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int16_t> x = c.samples;
    EXPECT_EQ(TrimQuietRuns(x.data(), static_cast<int>(x.size())), c.expected);
    if (c.keptPeak >= 0) {
      EXPECT_EQ(VePeak(x, c.expected), c.keptPeak);
    }
  }
  std::vector<int16_t> untouched = VeSquare(1599, 5000);
  TrimQuietRuns(untouched.data(), 1599);
  EXPECT_EQ(untouched, VeSquare(1599, 5000));
}

TEST_F(VariantEngineTest, OnlyRecordingsLongerThanOneSecondAreTrimmedAndRaised) {
  startWithToneItems();
  for (int count : {16000, 16001}) {
    std::vector<int16_t> x = VeSquare(count, 5000);
    ScoreRecording(x.data(), count, -1);
    EXPECT_EQ(VePeak(x, count), count == 16000 ? 5000 : 25000) << count;
  }
}

TEST_F(VariantEngineTest, TooShortRecordingScoresNothing) {
  startWithToneItems();
  EngineState& engine = Engine();
  engine.wordResults.resize(2);
  engine.goodPhoneFraction = engine.meanPhoneScore = engine.meanWordScore =
      engine.wordsPassedRatio = 0.5f;
  std::vector<int16_t> x = ToneRecording();
  EXPECT_EQ(ScoreRecording(x.data(), 1599, -1), 0.0f);
  EXPECT_TRUE(engine.wordResults.empty());
  EXPECT_EQ(engine.goodPhoneFraction, 0.0f);
  EXPECT_EQ(engine.meanPhoneScore, 0.0f);
  EXPECT_EQ(engine.meanWordScore, 0.0f);
  EXPECT_EQ(engine.wordsPassedRatio, 0.0f);
  EXPECT_EQ(Variant().bestItem, -1);
}

// Frames of a hand-built alignment: the model and word tag of a run, with per frame the
// emission, the frame's best and its mean.
struct VeRun {
  int model;
  int tag;
  int frames;
  double emission;
  double best;
  double mean;
};

Alignment VeAlignment(const std::vector<VeRun>& runs) {
  Alignment a;
  for (const VeRun& r : runs) {
    for (int f = 0; f < r.frames; ++f) {
      a.wordTags.push_back(r.tag);
      a.models.push_back(r.model);
      a.modelStates.push_back(r.model * 10 + 2);
      a.pathScores.push_back(0);
      a.emissions.push_back(r.emission);
      a.frameBest.push_back(r.best);
      a.frameMean.push_back(r.mean);
    }
  }
  return a;
}

TEST_F(VariantEngineTest, ComputeScoresCombinesPhonesAndWords) {
  ASSERT_EQ(EvalEngineInit(model_, cache_), 0);  // phone threshold 0.6, word threshold 0.5
  // Phone scores u = (e − mean) ÷ (best − mean): 0.8 (a vowel of 3 frames, still good), 0.4;
  // 0.9, 0 (best equals mean); then the next word at once, 0.7.
  const Alignment a = VeAlignment({
      {kToneSil, -1, 2, -1, 0, -10},
      {kToneSp, 0, 1, -1, 0, -10},
      {kToneAa, 0, 3, -2, 0, -10},
      {kToneSh, 0, 2, -6, 0, -10},
      {kToneSp, 1, 1, -1, 0, -10},
      {kToneAa, 1, 2, -1, 0, -10},
      {kToneSh, 1, 2, -3, -5, -5},
      {kToneAa, 2, 1, -3, 0, -10},
      {kToneSil, -1, 1, -1, 0, -10},
  });
  struct Expected {
    int startFrame;
    int frameCount;
    double mean;
    int percent;
    int phones;
  };
  const std::vector<Expected> words = {
      {3, 5, 0.6, 50, 2}, {9, 4, 0.45, 50, 2}, {13, 1, 0.7, 100, 1}};
  // Five phones, three good: fraction 0.6, mean 2.8 ÷ 5; two of the words pass.
  struct Case {
    int declaredWords;
    float meanWordScore;
    float wordsPassedRatio;
  };
  for (const Case& c : {Case{4, 1.75f / 4, 0.5f}, Case{0, 0.0f, 0.0f}}) {
    SCOPED_TRACE(c.declaredWords);
    ExerciseItem item = VeItem({"w", "x", "y", "z"});
    item.wordCount = c.declaredWords;
    const float score = ComputeScores(a, item);
    const EngineState& engine = Engine();
    ASSERT_EQ(engine.wordResults.size(), words.size());
    for (size_t w = 0; w < words.size(); ++w) {
      const WordResult& r = engine.wordResults[w];
      EXPECT_EQ(r.startFrame, words[w].startFrame) << w;
      EXPECT_EQ(r.frameCount, words[w].frameCount) << w;
      EXPECT_NEAR(r.meanScore, words[w].mean, 1e-9) << w;
      EXPECT_EQ(r.goodPhonePercent, words[w].percent) << w;
      EXPECT_EQ(r.phoneCount, words[w].phones) << w;
    }
    EXPECT_FLOAT_EQ(engine.goodPhoneFraction, 0.6f);
    EXPECT_FLOAT_EQ(engine.meanPhoneScore, 0.56f);
    EXPECT_FLOAT_EQ(engine.meanWordScore, c.meanWordScore);
    EXPECT_FLOAT_EQ(engine.wordsPassedRatio, c.wordsPassedRatio);
    const float expected =
        0.4f * std::min(c.meanWordScore, c.wordsPassedRatio) + 0.6f * std::min(0.56f, 0.6f);
    EXPECT_NEAR(score, expected, 1e-6);
  }
}

TEST_F(VariantEngineTest, CompetingItemsMatchTheOneSpoken) {
  startWithToneItems();
  struct Case {
    std::vector<int> indexList;
    int bestItem;
  };
  // VeToneRecording() is A then B: item 2; with the list [3, 2] end node 2 is entry 1 of the list.
  for (const Case& c : {Case{{}, 2}, Case{{3, 2}, 2}, Case{{2, 0}, 2}}) {
    SCOPED_TRACE(::testing::PrintToString(c.indexList));
    Variant().indexList = c.indexList;
    std::vector<int16_t> x = VeToneRecording();
    const float score = ScoreRecording(x.data(), static_cast<int>(x.size()), -1);
    EXPECT_EQ(Variant().bestItem, c.bestItem);
    EXPECT_EQ(Engine().currentItem, c.bestItem);
    EXPECT_EQ(Engine().items[c.bestItem].score, score);
    EXPECT_EQ(Engine().wordResults.size(), 2u);
  }
  // The spoken item scores well; the reversed one, matched only when it is alone, does not.
  Variant().indexList = {2};
  std::vector<int16_t> x = VeToneRecording();
  const float spoken = ScoreRecording(x.data(), static_cast<int>(x.size()), -1);
  Variant().indexList = {3};
  x = VeToneRecording();
  const float reversed = ScoreRecording(x.data(), static_cast<int>(x.size()), -1);
  EXPECT_GT(spoken, 0.0f);
  EXPECT_LT(reversed, spoken);
}

struct VeRefusal {
  const char* name;
  std::function<void()> before;
  int item;
};

TEST_F(VariantEngineTest, ScoresNothingWithoutAPathToMatch) {
  const VeRefusal cases[] = {
      {"no items", [] { Engine().items.clear(); }, -1},
      {"index list naming no item",
       [] {
         Variant().indexList = {1, 4};
       },
       -1},
      {"item number naming no item", [] {}, 4},
      {"word without a pronunciation",
       [] {
         Engine().pronunciations.pop_back();
         Variant().indexList = {2};
       },
       -1},
      {"not started", [] { EvalEngineRelease(); }, -1},
  };
  for (const VeRefusal& c : cases) {
    SCOPED_TRACE(c.name);
    startWithToneItems();
    c.before();
    std::vector<int16_t> x = ToneRecording();
    EXPECT_EQ(ScoreRecording(x.data(), static_cast<int>(x.size()), c.item), 0.0f);
    EXPECT_EQ(Variant().bestItem, -1);
    EXPECT_TRUE(Engine().wordResults.empty());
    ReleaseScoringEngine();
  }

  // A model without names gives no phone loop, which the item paths would otherwise number.
  ASSERT_TRUE(WriteToneModel(model_, ModelFileLayout::kUnnamed));
  startWithToneItems();
  std::vector<int16_t> x = ToneRecording();
  EXPECT_EQ(ScoreRecording(x.data(), static_cast<int>(x.size()), -1), 0.0f);
  EXPECT_EQ(Variant().bestItem, -1);
}

TEST_F(VariantEngineTest, MemoryLimitSpillsToTheCacheAndChangesNothing) {
  // Ten times A then B: long enough to overflow a ring of 1 MiB over this network.
  std::vector<int16_t> recording;
  for (int i = 0; i < 10; ++i) recording = VeJoin(recording, ToneRecording(i % 2 == 0));

  struct Seen {
    float score;
    int bestItem;
    std::vector<float> measures;
    std::vector<double> wordMeans;
  };
  const auto score = [&](int limit) {
    startWithToneItems();
    Engine().decoder->setMemoryLimit(limit);
    std::vector<int16_t> x = recording;
    Seen seen;
    seen.score = ScoreRecording(x.data(), static_cast<int>(x.size()), -1);
    const EngineState& engine = Engine();
    seen.bestItem = Variant().bestItem;
    seen.measures = {engine.goodPhoneFraction, engine.meanPhoneScore, engine.meanWordScore,
                     engine.wordsPassedRatio};
    for (const WordResult& w : engine.wordResults) seen.wordMeans.push_back(w.meanScore);
    // The tones alone are 1000 frames.
    if (limit > 0) {
      EXPECT_LT(engine.decoder->ringSize(), 1000);
    }
    ReleaseScoringEngine();
    return seen;
  };
  const Seen unlimited = score(0);
  const Seen limited = score(1);
  EXPECT_NE(unlimited.bestItem, -1);
  EXPECT_EQ(limited.score, unlimited.score);
  EXPECT_EQ(limited.bestItem, unlimited.bestItem);
  EXPECT_EQ(limited.measures, unlimited.measures);
  EXPECT_EQ(limited.wordMeans, unlimited.wordMeans);
  EXPECT_TRUE(std::filesystem::is_empty(cache_));
}

TEST_F(VariantEngineTest, DecoderThatCannotSpillFailsInsteadOfScoringZero) {
  std::vector<int16_t> recording;
  for (int i = 0; i < 10; ++i) recording = VeJoin(recording, ToneRecording(i % 2 == 0));
  // Nothing can be made inside a regular file, whoever runs the test.
  const std::string plain = dir_.write("plain", "x");
  for (const std::string& cache : {plain, cache_}) {
    SCOPED_TRACE(cache);
    ASSERT_EQ(EvalEngineInit(model_, cache), 0);
    EngineState& engine = Engine();
    engine.items = {VeItem({"A"}), VeItem({"B"}), VeItem({"A", "B"}), VeItem({"B", "A"})};
    engine.pronunciations = {{"A", {kToneAa}}, {"B", {kToneSh}}};
    Variant().templateMode = true;
    engine.decoder->setMemoryLimit(1);  // far fewer rows than frames: blocks spill
    std::vector<int16_t> x = recording;
    const float score = ScoreRecording(x.data(), static_cast<int>(x.size()), -1);
    if (cache == plain) {
      EXPECT_TRUE(Variant().decoderFailed);
      EXPECT_EQ(score, 0.0f);
      EXPECT_EQ(Variant().bestItem, -1);
    } else {
      EXPECT_FALSE(Variant().decoderFailed);
      EXPECT_GT(score, 0.0f);
    }
    ReleaseScoringEngine();
  }
}

}  // namespace
}  // namespace SPEECH_ENGINE_NAMESPACE
