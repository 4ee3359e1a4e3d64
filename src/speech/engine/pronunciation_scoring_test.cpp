/*
 * Tests the scoring pass three ways: ComputeScores on alignments built from runs of frames, the
 * per-word getters on the word results it leaves, and ScoreRecording end to end through
 * EvalScoreItem on tone recordings. Every fixture writes the tone model into its own temporary
 * folder and starts the engine from it, so the state reached through Engine() is fresh for each
 * test. The parameter cases list each expected total and word result, and their numbers follow
 * from the formulas in pronunciation_scoring.cpp with the tone model's thresholds of 0.6. The
 * end-to-end tests compare the two word orders, repeated calls, the tagged and plain exercise
 * layouts, and a recording long enough to spill its trellis to disk.
 */
#include "speech/engine/pronunciation_scoring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "speech/engine/engine_state.h"
#include "speech/engine/eval_engine.h"
#include "speech/engine/exercise_file_writer.h"
#include "speech/engine/tone_engine_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/full_file_system.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace SPEECH_ENGINE_NAMESPACE {
namespace {

// A run of frames aligned with one model. Every frame has best 0 and mean −10 and an emission
// that gives the run the phone score u; a flat run has best = mean.
struct PsRun {
  int model;
  int tag;
  int frames;
  // With best 0 and mean −10 on every frame, an emission of −10 + 10u gives (emission − mean) ÷
  // (best − mean) = u for the whole run; for example, u 0.9 writes −1 on each frame.
  double u = 0;
  // A flat run writes emission −7 with best and mean both −5, so its spread is 0 and ComputeScores
  // scores the phone 0, whatever u says.
  bool flat = false;
};

Alignment PsAlignment(const std::vector<PsRun>& runs) {
  Alignment a;
  for (const PsRun& run : runs) {
    for (int f = 0; f < run.frames; ++f) {
      a.wordTags.push_back(run.tag);
      a.models.push_back(run.model);
      // Cycles through states 2, 3 and 4 of the run's model; ComputeScores reads only models, word
      // tags, emissions, best and mean, so these values and the path scores only keep the vectors
      // the same length.
      a.modelStates.push_back(run.model * 10 + 2 + f % 3);
      a.pathScores.push_back(0);
      a.emissions.push_back(run.flat ? -7.0 : -10.0 + 10.0 * run.u);
      a.frameBest.push_back(run.flat ? -5.0 : 0.0);
      a.frameMean.push_back(run.flat ? -5.0 : -10.0);
    }
  }
  return a;
}

// ComputeScores reads only wordCount from the item, which is the W that divides the word totals.
ExerciseItem PsItem(int declaredWords) {
  ExerciseItem item;
  item.text = "x";
  item.wordCount = declaredWords;
  return item;
}

// The engine started with the tone model: sil 0, sp 1, the vowel "aa" 2, the consonant "sh" 3;
// thresholds 0.6.
class PsEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EvalEngineRelease();
    // Releasing first means a test starts from no engine, whatever an earlier one left; a failed
    // ASSERT ends SetUp and the test with it.
    ASSERT_TRUE(WriteToneModel(dir_.file("model")));
    ASSERT_EQ(EvalEngineInit(dir_.file("model"), dir_.path()), 0);
  }
  void TearDown() override { EvalEngineRelease(); }

  testsupport::TempDir dir_;
};

struct PsWord {
  int startFrame;
  int frameCount;
  int phoneCount;
  int goodPhonePercent;
  double meanScore;
};

struct PsCase {
  const char* name;
  std::vector<PsRun> runs;
  int declaredWords;
  double score;
  double goodPhoneFraction;
  double meanPhoneScore;
  double meanWordScore;
  double wordsPassedRatio;
  std::vector<PsWord> words;
};

// Lets gtest print a failing parameter by its name rather than by its bytes.
void PrintTo(const PsCase& c, std::ostream* os) { *os << c.name; }

class ComputeScoresTest : public PsEngineTest, public ::testing::WithParamInterface<PsCase> {};

TEST_P(ComputeScoresTest, ScoresPhonesWordsAndTotals) {
  const PsCase& c = GetParam();
  // ComputeScores leaves its totals and word results in Engine(), and the checks below read them
  // from there.
  const float score = ComputeScores(PsAlignment(c.runs), PsItem(c.declaredWords));
  const EngineState& engine = Engine();
  // The totals are floats, so they are compared within 1e-6; word means are doubles and get the
  // tighter 1e-9 below.
  EXPECT_NEAR(score, c.score, 1e-6);
  EXPECT_NEAR(engine.goodPhoneFraction, c.goodPhoneFraction, 1e-6);
  EXPECT_NEAR(engine.meanPhoneScore, c.meanPhoneScore, 1e-6);
  EXPECT_NEAR(engine.meanWordScore, c.meanWordScore, 1e-6);
  EXPECT_NEAR(engine.wordsPassedRatio, c.wordsPassedRatio, 1e-6);
  ASSERT_EQ(engine.wordResults.size(), c.words.size());
  for (size_t w = 0; w < c.words.size(); ++w) {
    SCOPED_TRACE(w);
    EXPECT_EQ(engine.wordResults[w].startFrame, c.words[w].startFrame);
    EXPECT_EQ(engine.wordResults[w].frameCount, c.words[w].frameCount);
    EXPECT_EQ(engine.wordResults[w].phoneCount, c.words[w].phoneCount);
    EXPECT_EQ(engine.wordResults[w].goodPhonePercent, c.words[w].goodPhonePercent);
    EXPECT_NEAR(engine.wordResults[w].meanScore, c.words[w].meanScore, 1e-9);
  }
}

// Five words of one "sh" each and a pause, two of them good.
const std::vector<PsRun> kPsFiveWords = {
    {kToneSh, 0, 5, 0.9}, {kToneSp, 0, 2}, {kToneSh, 1, 5, 0.9}, {kToneSp, 1, 2},
    {kToneSh, 2, 5, 0.1}, {kToneSp, 2, 2}, {kToneSh, 3, 5, 0.1}, {kToneSp, 3, 2},
    {kToneSh, 4, 5, 0.1}, {kToneSp, 4, 2}};
// goodPhonePercent is (good × 100 + 1) div phones, so a single good phone gives 101 and a single
// poor one gives 1. Each start is 7 frames after the last: 5 of "sh", then 2 of pause that end the
// word.
const std::vector<PsWord> kPsFiveWordResults = {{0, 5, 1, 101, 0.9},
                                                {7, 5, 1, 101, 0.9},
                                                {14, 5, 1, 1, 0.1},
                                                {21, 5, 1, 1, 0.1},
                                                {28, 5, 1, 1, 0.1}};

// Example, the five-word cases: two of five phones lie above 0.6, so the good fraction is 0.4, and
// the mean is (2 × 0.9 + 3 × 0.1) ÷ 5 = 0.42. Declaring 4 words instead of 5 raises the word mean
// to 2.1 ÷ 4 = 0.525 and the ratio to 0.5, but drops the ratio from the score.
INSTANTIATE_TEST_SUITE_P(
    Alignments, ComputeScoresTest,
    ::testing::Values(
        // Phone mean 0.6, word mean (8 × 0.9 + 2 × 0.3) ÷ 10 = 0.78.
        PsCase{"OneWordTakesTheLargerWordMean",
               {{kToneSil, -1, 3}, {kToneSh, 0, 8, 0.9}, {kToneAa, 0, 2, 0.3}, {kToneSp, 0, 2}},
               1,
               (0.5 + 0.78) / 2,
               0.5,
               0.78,
               0.78,
               1.0,
               {{3, 10, 2, 50, 0.78}}},
        // Word mean (2 × 0.9 + 8 × 0.3) ÷ 10 = 0.42, below the phone mean.
        PsCase{"OneWordKeepsTheLargerPhoneMean",
               {{kToneSh, 0, 2, 0.9}, {kToneAa, 0, 8, 0.3}},
               1,
               (0.5 + 0.6) / 2,
               0.5,
               0.6,
               0.42,
               0.0,
               {{0, 10, 2, 50, 0.42}}},
        PsCase{"TwoWordsKeepThePhoneMean",
               {{kToneSil, -1, 3}, {kToneSh, 0, 8, 0.9}, {kToneAa, 0, 2, 0.3}, {kToneSp, 0, 2}},
               2,
               (0.5 + 0.6) / 2,
               0.5,
               0.6,
               0.39,
               0.5,
               {{3, 10, 2, 50, 0.78}}},
        PsCase{"FiveWordsBringTheRatioIn", kPsFiveWords, 5, ((0.4 + 0.42) / 2 + 0.4) / 2, 0.4, 0.42,
               0.42, 0.4, kPsFiveWordResults},
        PsCase{"FourWordsLeaveItOut", kPsFiveWords, 4, (0.4 + 0.42) / 2, 0.4, 0.42, 0.525, 0.5,
               kPsFiveWordResults},
        // (100 + 1) div 2 = 50 passes with a mean of 0.7 above the word threshold.
        PsCase{"HalfOfTwoPhonesGoodPasses",
               {{kToneSh, 0, 5, 0.9}, {kToneAa, 0, 5, 0.5}, {kToneSp, 0, 2}},
               2,
               (0.5 + 0.7) / 2,
               0.5,
               0.7,
               0.35,
               0.5,
               {{0, 10, 2, 50, 0.7}}},
        PsCase{"HalfOfTwoPhonesGoodWithALowMeanFails",
               {{kToneSh, 0, 5, 0.9}, {kToneAa, 0, 5, 0.1}},
               2,
               (0.5 + 0.5) / 2,
               0.5,
               0.5,
               0.25,
               0.0,
               {{0, 10, 2, 50, 0.5}}},
        PsCase{"ThreeFrameVowelIsNotGood",
               {{kToneAa, 0, 3, 0.9}},
               1,
               (0.0 + 0.9) / 2,
               0.0,
               0.9,
               0.9,
               0.0,
               {{0, 3, 1, 1, 0.9}}},
        PsCase{"FourFrameVowelIsGood",
               {{kToneAa, 0, 4, 0.9}},
               1,
               (1.0 + 0.9) / 2,
               1.0,
               0.9,
               0.9,
               1.0,
               {{0, 4, 1, 101, 0.9}}},
        PsCase{"ThreeFrameConsonantIsGood",
               {{kToneSh, 0, 3, 0.9}},
               1,
               (1.0 + 0.9) / 2,
               1.0,
               0.9,
               0.9,
               1.0,
               {{0, 3, 1, 101, 0.9}}},
        // Two path positions of "aa", two frames each: one phone of four frames, so good.
        PsCase{"SameModelTwiceIsOnePhone",
               {{kToneAa, 0, 2, 0.9}, {kToneAa, 0, 2, 0.9}},
               1,
               (1.0 + 0.9) / 2,
               1.0,
               0.9,
               0.9,
               1.0,
               {{0, 4, 1, 101, 0.9}}},
        PsCase{"SilenceAndPausesAreDropped",
               {{kToneSil, -1, 3},
                {kToneSh, 0, 5, 0.9},
                {kToneSp, 0, 2},
                {kToneAa, 1, 5, 0.9},
                {kToneSp, 1, 2},
                {kToneSil, 2, 3}},
               2,
               (1.0 + 0.9) / 2,
               1.0,
               0.9,
               0.9,
               1.0,
               {{3, 5, 1, 101, 0.9}, {10, 5, 1, 101, 0.9}}},
        PsCase{"WordTagChangeEndsAWord",
               {{kToneSh, 0, 5, 0.9}, {kToneAa, 1, 5, 0.9}},
               2,
               (1.0 + 0.9) / 2,
               1.0,
               0.9,
               0.9,
               1.0,
               {{0, 5, 1, 101, 0.9}, {5, 5, 1, 101, 0.9}}},
        PsCase{"BestEqualToMeanScoresZero",
               {{kToneSh, 0, 5, 0.0, true}},
               1,
               0.0,
               0.0,
               0.0,
               0.0,
               0.0,
               {{0, 5, 1, 1, 0.0}}},
        PsCase{"NoDeclaredWordsLeaveTheWordTotalsZero",
               {{kToneSh, 0, 5, 0.9}},
               0,
               (1.0 + 0.9) / 2,
               1.0,
               0.9,
               0.0,
               0.0,
               {{0, 5, 1, 101, 0.9}}},
        PsCase{"NoPhonesScoreZero",
               {{kToneSil, -1, 5}, {kToneSp, 0, 3}},
               1,
               0.0,
               0.0,
               0.0,
               0.0,
               0.0,
               {}}),
    testsupport::CaseName<PsCase>);

// What the per-word getters make of one word's phones.
struct PsVerdictCase {
  const char* name;
  std::vector<PsRun> runs;
  // The expected EvalWordVerdict for word 0. Going by the case names, that is 0 for a word that is
  // right, 255 below thirty percent of three phones, and otherwise the good-phone percentage.
  int verdict;
  int phoneCount;
  // Matches phoneCount × goodPhonePercent div 100; for example, 2 × 50 div 100 = 1.
  int goodPhones;
};

void PrintTo(const PsVerdictCase& c, std::ostream* os) { *os << c.name; }

class WordVerdictTest : public PsEngineTest, public ::testing::WithParamInterface<PsVerdictCase> {};

TEST_P(WordVerdictTest, GettersReadTheWord) {
  const PsVerdictCase& c = GetParam();
  // A declared word count of 1; the score is not checked here, only the word results left in the
  // engine for the getters.
  ComputeScores(PsAlignment(c.runs), PsItem(1));
  EXPECT_EQ(EvalWordVerdict(0), c.verdict);
  EXPECT_EQ(EvalWordPhoneCount(0), c.phoneCount);
  EXPECT_EQ(EvalWordGoodPhones(0), c.goodPhones);
  EXPECT_FLOAT_EQ(EvalWordMeanScore(0), static_cast<float>(Engine().wordResults[0].meanScore));
  // Every case here aligns one word, tag 0 with no pause, so −1 and 1 both name no word, and each
  // getter must answer 0 for them.
  for (int outside : {-1, 1}) {
    EXPECT_EQ(EvalWordVerdict(outside), 0);
    EXPECT_EQ(EvalWordPhoneCount(outside), 0);
    EXPECT_EQ(EvalWordGoodPhones(outside), 0);
    EXPECT_EQ(EvalWordMeanScore(outside), 0.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Words, WordVerdictTest,
    ::testing::Values(
        // 50 percent passes, but only above 50 is a word right.
        PsVerdictCase{"FiftyPercentWithAHighMeanIsFifty",
                      {{kToneSh, 0, 5, 0.9}, {kToneAa, 0, 5, 0.5}},
                      50,
                      2,
                      1},
        // (200 + 1) div 3 = 67 percent; 3 × 67 div 100 = 2 good phones.
        PsVerdictCase{"TwoOfThreeWithAHighMeanIsRight",
                      {{kToneSh, 0, 4, 0.9}, {kToneAa, 0, 4, 0.9}, {kToneSh, 0, 4, 0.3}},
                      0,
                      3,
                      2},
        PsVerdictCase{"TwoOfThreeWithALowMeanIsSixtySeven",
                      {{kToneSh, 0, 2, 0.65}, {kToneAa, 0, 4, 0.65}, {kToneSh, 0, 10, -1.0}},
                      67,
                      3,
                      2},
        PsVerdictCase{"BelowThirtyPercentOfThreePhonesIs255",
                      {{kToneSh, 0, 4, 0.1}, {kToneAa, 0, 4, 0.1}, {kToneSh, 0, 4, 0.1}},
                      255,
                      3,
                      0},
        PsVerdictCase{
            "BelowThirtyPercentOfOnePhoneIsItsPercentage", {{kToneSh, 0, 4, 0.1}}, 1, 1, 0}),
    testsupport::CaseName<PsVerdictCase>);

TEST_F(PsEngineTest, ClearingItemsKeepsTheLastWordResults) {
  ExerciseFileWriter writer;
  writer.addItem(ToneItem("A B", {"A", "B"}));
  ASSERT_TRUE(writer.write(dir_.file("ex"), ExerciseLayout::kPlain));
  ASSERT_EQ(EvalLoadExercise(dir_.file("ex")), 1);
  ASSERT_EQ(EvalWordCount(0), 2);
  // Two words split by the pause: "sh" at 0.9 passes and "aa" at 0.1 does not, giving a ratio of 1
  // ÷ 2 declared. Word 1 has one phone with mean 0.1.
  ComputeScores(PsAlignment({{kToneSh, 0, 5, 0.9}, {kToneSp, 0, 1}, {kToneAa, 1, 5, 0.1}}),
                Engine().items[0]);

  EvalClearItems();
  // Clearing empties the items but leaves the word results and totals of the last scoring, as the
  // getters below show.
  EXPECT_EQ(EvalWordCount(0), 0);
  EXPECT_EQ(EvalItemText(0), "");
  EXPECT_EQ(EvalWordPhoneCount(1), 1);
  EXPECT_FLOAT_EQ(EvalWordMeanScore(1), 0.1f);
  EXPECT_FLOAT_EQ(EvalWordsPassedRatio(), 0.5f);
}

// --- End to end: the tone model scoring a recording of tone A, then tone B.

class ScoreRecordingTest : public PsEngineTest {
 protected:
  void SetUp() override {
    PsEngineTest::SetUp();
    ExerciseFileWriter writer;
    writer.addItem(ToneItem("A B", {"A", "B"}));
    writer.addItem(ToneItem("B A", {"B", "A"}));
    ASSERT_TRUE(writer.write(dir_.file("ex"), ExerciseLayout::kPlain));
    // The same two tone words in both orders; EvalLoadExercise answers the number of items it
    // loaded.
    ASSERT_EQ(EvalLoadExercise(dir_.file("ex")), 2);
  }

  // A fresh copy for each call, since the samples are passed non-const and ScoreRecording raises
  // their level in place.
  static float score(int item) {
    std::vector<int16_t> samples = ToneRecording();
    return EvalScoreItem(samples.data(), static_cast<int>(samples.size()), item, 1);
  }
};

TEST_F(ScoreRecordingTest, TheSpokenOrderScoresClearlyHigher) {
  const float spoken = score(0);
  // Copied before the next call, because every scoring call clears the word results first.
  const std::vector<WordResult> spokenWords = Engine().wordResults;
  const float reversed = score(1);
  EXPECT_GT(spoken, 90.0f);
  // The reversed order must fall well short of the spoken one, not just below it.
  EXPECT_LT(reversed, 0.7f * spoken);
  // The return value and the stored item score come from the same value.
  EXPECT_EQ(Engine().items[0].score, spoken);
  EXPECT_EQ(Engine().items[1].score, reversed);

  // The spoken order finds both words, each right.
  ASSERT_EQ(spokenWords.size(), 2u);
  EXPECT_EQ(spokenWords[0].phoneCount, 1);
  EXPECT_GT(spokenWords[0].meanScore, 0.6);
  EXPECT_GT(spokenWords[1].meanScore, 0.6);
  EXPECT_LT(spokenWords[0].startFrame, spokenWords[1].startFrame);
}

TEST_F(ScoreRecordingTest, TheSameCallTwiceGivesTheSameResults) {
  const float first = score(0);
  const std::vector<WordResult> firstWords = Engine().wordResults;
  const float firstRatio = EvalWordsPassedRatio();
  // Exact equality holds because each call builds a new network and resets the decoder, so nothing
  // is carried from the first call.
  EXPECT_EQ(score(0), first);
  EXPECT_EQ(EvalWordsPassedRatio(), firstRatio);
  ASSERT_EQ(Engine().wordResults.size(), firstWords.size());
  for (size_t w = 0; w < firstWords.size(); ++w) {
    EXPECT_EQ(Engine().wordResults[w].startFrame, firstWords[w].startFrame);
    EXPECT_EQ(Engine().wordResults[w].frameCount, firstWords[w].frameCount);
    EXPECT_EQ(Engine().wordResults[w].meanScore, firstWords[w].meanScore);
    EXPECT_EQ(Engine().wordResults[w].goodPhonePercent, firstWords[w].goodPhonePercent);
  }
}

// The tagged layout builds the same path, sil, A, sp, B, sp, sil, from the pronunciations.
TEST_F(ScoreRecordingTest, TaggedItemsScoreLikeTheirPlainPaths) {
  const float plainSpoken = score(0);
  const float plainReversed = score(1);
  ExerciseFileWriter writer;
  writer.addItem(ToneItem("A B", {"A", "B"}));
  writer.addItem(ToneItem("B A", {"B", "A"}));
  // The pronunciations map the words to the same models the plain items name, A to "aa" and B to
  // "sh", so the scores must match exactly.
  writer.addPronunciation({"A", {kToneAa}});
  writer.addPronunciation({"B", {kToneSh}});
  ASSERT_TRUE(writer.write(dir_.file("tagged"), ExerciseLayout::kTagged));
  ASSERT_EQ(EvalLoadExercise(dir_.file("tagged")), 2);
  EXPECT_EQ(score(0), plainSpoken);
  EXPECT_EQ(score(1), plainReversed);
}

// 216 s of the tones, past the ring of 20000 frames, spill to the system's temporary folder, as
// the program starts the engine. A spill that cannot be written is reported, not scored as 0.
TEST_F(ScoreRecordingTest, ALostTrellisIsReportedAndAWritableFolderScoresAsInMemory) {
  std::vector<int16_t> recording;
  for (int i = 0; i < 108; ++i) {
    const std::vector<int16_t> tones = ToneRecording();
    recording.insert(recording.end(), tones.begin(), tones.end());
  }
  // Each call copies the long recording, since scoring changes the samples it is given.
  const auto scoreLong = [&recording] {
    std::vector<int16_t> x = recording;
    return EvalScoreItem(x.data(), static_cast<int>(x.size()), 0, 1);
  };
  const std::string temp = dir_.file("temp");
  std::filesystem::create_directory(temp);
  testsupport::ScopedEnvironment environment;
  // For the restarted engine, TMPDIR points the system's temporary folder at temp, and the empty
  // second argument below selects that folder, as the test comment describes.
  environment.set("TMPDIR", temp);
  EvalEngineRelease();
  ASSERT_EQ(EvalEngineInit(dir_.file("model"), ""), 0);
  ASSERT_EQ(EvalLoadExercise(dir_.file("ex")), 2);

  // The lambda runs with temp on a file system that has no room. It reports the score and whether
  // the decoder lost its trellis; std::to_string prints a float with six decimals.
  const testsupport::FullFileSystemRun full = testsupport::RunOnFullFileSystem(temp, [&] {
    const float score = scoreLong();
    return std::to_string(score) + (EvalScoringFailed() ? " failed" : " scored");
  });
  const float spilled = scoreLong();
  EXPECT_FALSE(EvalScoringFailed());
  // After a scoring that spilled, no cache block is left behind in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(temp));
  // With this limit the ring holds every frame, so nothing spills and the result can be compared
  // with the spilled one.
  Engine().decoder->setMemoryLimit(64);  // a ring of all frames
  const float inMemory = scoreLong();
  EXPECT_FALSE(EvalScoringFailed());
  EXPECT_EQ(spilled, inMemory);
  EXPECT_NE(inMemory, 0.0f);

  // The in-memory and spilled checks above still run where no file system can be mounted; only the
  // full-disk answer needs one.
  if (!full.mounted) GTEST_SKIP() << "no file system may be mounted here";
  EXPECT_EQ(full.answer, "0.000000 failed");
}

}  // namespace
}  // namespace SPEECH_ENGINE_NAMESPACE
