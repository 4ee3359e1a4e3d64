/*
 * Tests the flat engine interface against a tone model written into a temporary folder. The cases
 * cover start and release answers, index checks on items, refusals to score that must leave no
 * stale results, and isolation of concurrent callers. Every test runs between two releases of the
 * process-wide engine, so one test's started engine or loaded items cannot reach the next. The
 * concurrency test first records each caller's results alone, then demands exactly the same from
 * three threads racing through whole sessions.
 */
#include "speech/engine/eval_engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "speech/engine/engine_state.h"
#include "speech/engine/exercise_file_writer.h"
#include "speech/engine/pronunciation_scoring.h"
#include "speech/engine/tone_engine_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/job_gate.h"
#include "tests/support/temp_dir.h"

namespace SPEECH_ENGINE_NAMESPACE {
namespace {

// Each test starts and ends with the engine released.
class EvalEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Released first as well, so that the test does not depend on whatever ran before it in the
    // process.
    EvalEngineRelease();
    ASSERT_TRUE(WriteToneModel(model_));
  }
  void TearDown() override { EvalEngineRelease(); }

  // A plain exercise of the given tone items, written below the test folder.
  std::string writeExercise(const std::string& name, const std::vector<ExerciseItem>& items) {
    ExerciseFileWriter writer;
    for (const ExerciseItem& item : items) writer.addItem(item);
    const std::string path = dir_.file(name);
    EXPECT_TRUE(writer.write(path, ExerciseLayout::kPlain));
    return path;
  }

  testsupport::TempDir dir_;
  // Initialized from dir_, which works only because dir_ is declared, and so constructed, first;
  // swapping the two members would use dir_ before it exists.
  const std::string model_ = dir_.file("model");
};

TEST_F(EvalEngineTest, InitAnswersReadyThenAlreadyStarted) {
  EXPECT_EQ(EvalEngineInit(model_, dir_.path()), 0);
  // A second start leaves the running engine as it is and answers 2; 0 comes back only after a
  // release.
  EXPECT_EQ(EvalEngineInit(model_, dir_.path()), 2);
  EvalEngineRelease();
  EXPECT_EQ(EvalEngineInit(model_, dir_.path()), 0);
}

TEST_F(EvalEngineTest, FailedLoadCountsAsStartedButScoresNothingUntilReleased) {
  // The empty model stays, so the next start answers 2 even with a good path.
  EXPECT_EQ(EvalEngineInit(dir_.file("missing"), dir_.path()), 1);
  EXPECT_EQ(EvalEngineInit(model_, dir_.path()), 2);

  // Here 1 is the item count of a one-item exercise, not the answer for an unopened file.
  ASSERT_EQ(EvalLoadExercise(writeExercise("ex", {ToneItem("A B", {"A", "B"})})), 1);
  std::vector<int16_t> samples = ToneRecording();
  EXPECT_EQ(EvalScoreItem(samples.data(), static_cast<int>(samples.size()), 0, 1), 0.0f);
  EXPECT_TRUE(Engine().wordResults.empty());

  EvalEngineRelease();
  EXPECT_EQ(EvalEngineInit(model_, dir_.path()), 0);
}

TEST_F(EvalEngineTest, IndicesOutsideTheItemsGiveNothing) {
  ASSERT_EQ(EvalLoadExercise(writeExercise(
                "ex", {ToneItem("A B", {"A", "B"}), ToneItem("B A B", {"B", "A", "B"})})),
            2);
  EXPECT_EQ(EvalItemText(0), "A B");
  EXPECT_EQ(EvalItemText(1), "B A B");
  EXPECT_EQ(EvalWordCount(1), 3);
  for (int outside : {-1, 2}) {
    EXPECT_EQ(EvalItemText(outside), "");
    EXPECT_EQ(EvalWordCount(outside), 0);
  }

  // An unopened file still replaces the items, with none, so item 0 disappears.
  EXPECT_EQ(EvalLoadExercise(dir_.file("missing")), 1);
  EXPECT_EQ(EvalItemText(0), "");
}

// What makes EvalScoreItem refuse, after a scoring pass that left results behind.
struct EeRefusal {
  const char* name;
  std::function<void(const std::string& modelPath)> before;  // run after the good pass
  int item;
  int samples;
};

// gtest prints a parameter through PrintTo, so failure messages show the case name rather than raw
// bytes.
void PrintTo(const EeRefusal& c, std::ostream* os) { *os << c.name; }

class EvalScoreItemRefusalTest : public EvalEngineTest,
                                 public ::testing::WithParamInterface<EeRefusal> {};

TEST_P(EvalScoreItemRefusalTest, AnswersZeroWithNoResults) {
  const EeRefusal& c = GetParam();
  ASSERT_EQ(EvalEngineInit(model_, dir_.path()), 0);
  ExerciseItem silent = ToneItem("nothing", {});
  // With no model indices, this item cannot be aligned; the ItemWithoutModels case scores it as
  // index 2.
  silent.modelIndices.clear();
  const std::string exercise =
      writeExercise("ex", {ToneItem("A B", {"A", "B"}), ToneItem("B", {"B"}), silent});
  ASSERT_EQ(EvalLoadExercise(exercise), 3);
  std::vector<int16_t> samples = ToneRecording();
  // A good pass comes first, so the checks below prove that a refusal clears results, not merely
  // that there never were any.
  ASSERT_GT(EvalScoreItem(samples.data(), static_cast<int>(samples.size()), 0, 1), 0.0f);
  ASSERT_GT(EvalWordPhoneCount(0), 0);
  ASSERT_GT(EvalWordsPassedRatio(), 0.0f);

  c.before(model_);
  // Reloaded because a release clears the items; in the other cases it reloads the same exercise
  // again.
  EvalLoadExercise(exercise);
  // Fresh samples, since scoring raised the previous buffer in place.
  samples = ToneRecording();
  EXPECT_EQ(EvalScoreItem(samples.data(), c.samples, c.item, 1), 0.0f);
  EXPECT_EQ(EvalWordPhoneCount(0), 0);
  EXPECT_EQ(EvalWordMeanScore(0), 0.0f);
  EXPECT_EQ(EvalWordsPassedRatio(), 0.0f);
  const EngineState& engine = Engine();
  EXPECT_TRUE(engine.wordResults.empty());
  EXPECT_EQ(engine.meanWordScore, 0.0f);
  EXPECT_EQ(engine.meanPhoneScore, 0.0f);
  EXPECT_EQ(engine.goodPhoneFraction, 0.0f);
}

const std::function<void(const std::string&)> kEeKeep = [](const std::string&) {};
// This is the count in every case except TooFewSamples, so only that case is short.
constexpr int kEeAll = 4 * kToneSegmentSamples;

INSTANTIATE_TEST_SUITE_P(
    Refusals, EvalScoreItemRefusalTest,
    ::testing::Values(EeRefusal{"NotStarted", [](const std::string&) { EvalEngineRelease(); }, 0,
                                kEeAll},
                      EeRefusal{"ItemBeforeTheFirst", kEeKeep, -1, kEeAll},
                      EeRefusal{"ItemPastTheLast", kEeKeep, 3, kEeAll},
                      EeRefusal{"TooFewSamples", kEeKeep, 0, kMinScoredSamples - 1},
                      EeRefusal{"ItemWithoutModels", kEeKeep, 2, kEeAll},
                      // A model file without names gives the engine no phones to loop over.
                      EeRefusal{"NoPhoneLoop",
                                [](const std::string& modelPath) {
                                  EvalEngineRelease();
                                  ASSERT_TRUE(WriteToneModel(modelPath, ModelFileLayout::kUnnamed));
                                  // An empty cache directory means the system's temporary folder;
                                  // the start itself must still succeed.
                                  ASSERT_EQ(EvalEngineInit(modelPath, ""), 0);
                                },
                                0, kEeAll}),
    testsupport::CaseName<EeRefusal>);

// --- Three threads, each running sessions on its own exercise and recording.

struct EeExpected {
  std::vector<std::string> texts;
  float score = 0;
  float ratio = 0;
  std::vector<int> verdicts;
  std::vector<float> means;
};

struct EeCaller {
  std::string exercise;
  int item;
  // Used as both the phone and the word threshold.
  float threshold;
  bool aFirst;
};

// One caller's whole sequence, as the handlers and pages run it.
EeExpected EeSession(const EeCaller& caller) {
  // Held from load to the last read, so no other thread's load or scoring can come between; when
  // it ends, the items are cleared.
  EngineSession session;
  EeExpected seen;
  const int items = EvalLoadExercise(caller.exercise);
  for (int i = 0; i < items; ++i) seen.texts.push_back(EvalItemText(i));
  EvalSetThresholds(caller.threshold, caller.threshold);
  std::vector<int16_t> samples = ToneRecording(caller.aFirst);
  // Only the samples up to the count EvalTrimSilence returns are scored.
  seen.score = EvalScoreItem(samples.data(),
                             EvalTrimSilence(samples.data(), static_cast<int>(samples.size())),
                             caller.item, 1);
  seen.ratio = EvalWordsPassedRatio();
  // Runs over the declared word count; words beyond those found in the alignment read back as 0.
  for (int w = 0; w < EvalWordCount(caller.item); ++w) {
    seen.verdicts.push_back(EvalWordVerdict(w));
    seen.means.push_back(EvalWordMeanScore(w));
  }
  return seen;
}

void EeExpectSame(const EeExpected& seen, const EeExpected& expected) {
  EXPECT_EQ(seen.texts, expected.texts);
  EXPECT_EQ(seen.score, expected.score);
  EXPECT_EQ(seen.ratio, expected.ratio);
  EXPECT_EQ(seen.verdicts, expected.verdicts);
  EXPECT_EQ(seen.means, expected.means);
}

TEST_F(EvalEngineTest, ConcurrentSessionsSeeOnlyTheirOwnItemsAndResults) {
  ASSERT_EQ(EvalEngineInit(model_, ""), 0);
  const std::vector<EeCaller> callers = {
      {writeExercise("one", {ToneItem("one A B", {"A", "B"}), ToneItem("one B", {"B"})}), 0, 0.6f,
       true},
      {writeExercise("two", {ToneItem("two A B", {"A", "B"})}), 0, 0.3f, false},
      {writeExercise("three", {ToneItem("three A", {"A"}), ToneItem("three B A", {"B", "A"}),
                               ToneItem("three A B B", {"A", "B", "B"})}),
       1, 0.9f, true}};
  std::vector<EeExpected> expected;
  // Run one after another first, with no other thread, to fix what each caller must see.
  for (const EeCaller& caller : callers) expected.push_back(EeSession(caller));
  // Each caller's texts and score are its own.
  for (size_t k = 0; k < callers.size(); ++k) {
    // Neighbours compared in a ring must differ, or items or scores leaking from another caller
    // could go unnoticed.
    const EeExpected& next = expected[(k + 1) % callers.size()];
    ASSERT_NE(expected[k].texts, next.texts);
    ASSERT_NE(expected[k].score, next.score);
  }

  constexpr int kSessions = 40;
  testsupport::JobGate start;
  std::vector<std::vector<EeExpected>> seen(callers.size());
  std::vector<std::thread> threads;
  for (size_t k = 0; k < callers.size(); ++k) {
    // k is captured by value, so each thread keeps its own caller index while the loop moves on.
    threads.emplace_back([&, k] {
      start.pass();
      for (int s = 0; s < kSessions; ++s) seen[k].push_back(EeSession(callers[k]));
    });
  }
  // The gate opens only after all three threads wait at it, so their sessions overlap.
  start.waitEntered(static_cast<int>(callers.size()));
  start.open();
  for (std::thread& t : threads) t.join();

  for (size_t k = 0; k < callers.size(); ++k) {
    ASSERT_EQ(seen[k].size(), static_cast<size_t>(kSessions));
    for (int s = 0; s < kSessions; ++s) {
      SCOPED_TRACE("caller " + std::to_string(k) + ", session " + std::to_string(s));
      EeExpectSame(seen[k][s], expected[k]);
    }
  }
  EXPECT_EQ(EvalWordCount(0), 0);  // every session cleared its items
}

}  // namespace
}  // namespace SPEECH_ENGINE_NAMESPACE
