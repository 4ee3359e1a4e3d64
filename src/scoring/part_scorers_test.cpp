/*
 * Tests the part scorers without decoding. An evaluation seam stands in for ScoreRecording: it
 * records the thresholds and index list each scorer set, then leaves hand-picked measures, word
 * results and a best item for the scorer to turn into points. Items are pushed straight into
 * Engine().items, and each expected text is built by pasting the macro pieces around the %.1f
 * numbers. Each test releases the engine before and after it runs. TearDown also empties the seam,
 * which is static state seen by every later evaluation.
 */
#include "scoring/part_scorers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scoring/variant_engine.h"
#include "speech/engine/engine_state.h"
#include "speech/engine/eval_engine.h"

namespace SPEECH_ENGINE_NAMESPACE {
namespace {

// The result texts' words in code page 936.
#define PS_PART_A "\xD3\xEF\xD2\xF4\xD3\xEF\xB5\xF7\xB5\xC3\xB7\xD6: "  // 语音语调得分
// Each later piece starts with the space the format puts after the previous number, so adjacent
// literals join into the exact result text.
#define PS_PART_A_INFO " \xD0\xC5\xCF\xA2\xB5\xC3\xB7\xD6: "            // 信息得分
#define PS_PART_B "\xB7\xA2\xD2\xF4: "                                  // 发音
#define PS_PART_B_INFO " \xD0\xC5\xCF\xA2: "                            // 信息
#define PS_INFO_POINTS "\xD0\xC5\xCF\xA2\xB5\xE3\xB5\xC3\xB7\xD6: "     // 信息点得分
#define PS_OVERALL " \xD7\xDB\xBA\xCF\xB5\xC3\xB7\xD6: "                // 综合得分
#define PS_TOTAL " \xD7\xDC\xB7\xD6: "                                  // 总分

TEST(PointsFromPercent, CountsTheThresholdsReached) {
  struct Case {
    const char* name;
    const StepTable& table;
    float percent;
    float factor;
    float points;
  };
  // Part A pronunciation at 40 reaches only the threshold 40, one step of 1. The overall table at
  // 55 reaches 10 … 55, nine steps, and at 100 is still held to 9 ÷ 1 = 9. A word group at 100
  // reaches 10, 30 and 60, three steps of 0.5 = 1.5. At 0 it meets only the first threshold and
  // gets 0 points, while -1 falls below it and costs one step.
  const Case cases[] = {
      {"Part A pronunciation at 40", kPartAPronunciationTable, 40, 1, 1},
      {"Part A pronunciation at 39.9", kPartAPronunciationTable, 39.9f, 1, 0},
      {"Part A pronunciation at 100", kPartAPronunciationTable, 100, 1, 12},
      {"Part A information, 40 by 1.5", kPartAInformationTable, 40, 1.5f, 3},
      {"Part A information at 100", kPartAInformationTable, 100, 1, 8},
      {"Part B pronunciation at 55", kPartBPronunciationTable, 55, 1, 0.5f},
      {"Part B information at 75", kPartBInformationTable, 75, 1, 1},
      {"overall at 55", kOverallInfoTable, 55, 1, 9},
      {"overall at 54", kOverallInfoTable, 54, 1, 8},
      {"overall at 100", kOverallInfoTable, 100, 1, 9},
      {"word group at 50", kWordGroupTable, 50, 1, 1},
      {"word group at 100", kWordGroupTable, 100, 1, 1.5f},
      {"word group at 0", kWordGroupTable, 0, 1, 0},
      {"below the first threshold", kWordGroupTable, -1, 1, -0.5f},
  };
  for (const Case& c : cases) {
    // Exact float equality holds because every expected value is a multiple of 0.5.
    EXPECT_EQ(PointsFromPercent(c.table, c.percent, c.factor), c.points) << c.name;
  }
}

// What an evaluation saw when the scorer ran it.
struct PsSeen {
  float phoneThreshold = 0;
  float wordThreshold = 0;
  std::vector<int> indexList;
  int evaluations = 0;
};

// The scorers over measures set by hand instead of decoding.
class PartScorersTest : public ::testing::Test {
 protected:
  void SetUp() override { ReleaseScoringEngine(); }
  void TearDown() override {
    SetEvaluationSeam({});
    ReleaseScoringEngine();
  }

  // Each evaluation records what it saw and leaves these measures, word results and best item.
  void seed(float goodPhoneFraction, float wordsPassedRatio,
            const std::vector<WordResult>& words = {}, int bestItem = 0) {
    // [=] copies the measures into the lambda and reaches seen_ through this, so the fixture must
    // outlive the seam, which TearDown clears.
    SetEvaluationSeam({[=] {
                         EngineState& engine = Engine();
                         // Evaluate calls EvalSetThresholds before the seam runs, so these are the
                         // thresholds the scorer itself set.
                         seen_.phoneThreshold = engine.phoneThreshold;
                         seen_.wordThreshold = engine.wordThreshold;
                         seen_.indexList = Variant().indexList;
                         ++seen_.evaluations;
                         engine.goodPhoneFraction = goodPhoneFraction;
                         engine.wordsPassedRatio = wordsPassedRatio;
                         engine.wordResults = words;
                         Variant().bestItem = bestItem;
                       },
                       {}});
  }

  // An item of the given words; answers its number.
  int addItem(const std::vector<std::string>& words) {
    ExerciseItem item;
    item.words = words;
    item.wordCount = static_cast<int>(words.size());
    Engine().items.push_back(item);
    return static_cast<int>(Engine().items.size()) - 1;
  }

  // The seam never reads these zero samples; they only give the scorers a non-null buffer with a
  // positive count.
  std::vector<int16_t> samples_ = std::vector<int16_t>(16000);
  PsSeen seen_;
};

TEST_F(PartScorersTest, PartAAndBTurnTheMeasuresIntoPoints) {
  addItem({"one"});
  struct Case {
    float goodPhoneFraction;
    float wordsPassedRatio;
    float factor;
    const char* partA;
    const char* partB;
  };
  // In the first case, 55 reaches 40, 43, 47, 50 and 55 in Part A pronunciation (5), and 75
  // reaches six information thresholds (6). In Part B, 55 passes only 50 (0.5) and 75 passes 50
  // and 70 (1.0). Below 50, Part B gives 0 rather than −0.5 because its first threshold is 0.
  const Case cases[] = {
      {0.55f, 0.75f, 1, PS_PART_A "5.0" PS_PART_A_INFO "6.0" PS_TOTAL "11.0",
       PS_PART_B "0.5" PS_PART_B_INFO "1.0" PS_TOTAL "1.5"},
      {0.40f, 0.40f, 1, PS_PART_A "1.0" PS_PART_A_INFO "1.0" PS_TOTAL "2.0",
       PS_PART_B "0.0" PS_PART_B_INFO "0.0" PS_TOTAL "0.0"},
      // 59.85 and 60.
      {0.399f, 0.40f, 1.5f, PS_PART_A "5.0" PS_PART_A_INFO "3.0" PS_TOTAL "8.0",
       PS_PART_B "0.5" PS_PART_B_INFO "0.5" PS_TOTAL "1.0"},
      {0.399f, 0, 1, PS_PART_A "0.0" PS_PART_A_INFO "0.0" PS_TOTAL "0.0",
       PS_PART_B "0.0" PS_PART_B_INFO "0.0" PS_TOTAL "0.0"},
      {1, 1, 1, PS_PART_A "12.0" PS_PART_A_INFO "8.0" PS_TOTAL "20.0",
       PS_PART_B "1.0" PS_PART_B_INFO "1.0" PS_TOTAL "2.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.partB);
    seed(c.goodPhoneFraction, c.wordsPassedRatio);
    EXPECT_EQ(ScorePartA(samples_.data(), 16000, 0, c.factor), c.partA);
    const int items[] = {0};
    EXPECT_EQ(ScorePartB(samples_.data(), 16000, items, 1, c.factor), c.partB);
  }
}

TEST_F(PartScorersTest, EachScorerSetsItsThresholdsAndIndexList) {
  for (int i = 0; i < 4; ++i) addItem({"w" + std::to_string(i)});
  seed(0, 0);
  ScorePartA(samples_.data(), 16000, 2, 1);
  EXPECT_EQ(seen_.phoneThreshold, 0.6f);
  EXPECT_EQ(seen_.wordThreshold, 0.5f);
  EXPECT_EQ(seen_.indexList, std::vector<int>{2});

  const int items[] = {3, 1, 0};
  ScorePartB(samples_.data(), 16000, items, 3, 1);
  EXPECT_EQ(seen_.phoneThreshold, 0.65f);
  EXPECT_EQ(seen_.wordThreshold, 0.6f);
  // Part B keeps the items in the order given, not sorted.
  EXPECT_EQ(seen_.indexList, (std::vector<int>{3, 1, 0}));

  // Thresholds left by an earlier caller are overwritten, because the info-points scorer sets 0.65
  // and 0.6 itself.
  EvalSetThresholds(0.1f, 0.1f);
  ScoreInfoPoints(samples_.data(), 16000, 1, 1);
  EXPECT_EQ(seen_.phoneThreshold, 0.65f);
  EXPECT_EQ(seen_.wordThreshold, 0.6f);
  EXPECT_EQ(seen_.indexList, std::vector<int>{1});
  // Each scorer call runs exactly one evaluation.
  EXPECT_EQ(seen_.evaluations, 3);
}

// count words of three letters and more, with short words ("a", "to") between some of them.
std::vector<std::string> PsWords(int count, int shortEvery = 0) {
  std::vector<std::string> words;
  for (int i = 0; i < count; ++i) {
    // A short word goes before word i whenever i is a multiple of shortEvery; "a" and "to" have at
    // most two bytes, so grouping skips them.
    if (shortEvery > 0 && i % shortEvery == 0) words.push_back(i % 2 == 0 ? "a" : "to");
    words.push_back("word" + std::to_string(i));
  }
  return words;
}

std::vector<size_t> PsGroupSizes() {
  std::vector<size_t> sizes;
  for (const std::vector<int>& group : Variant().wordGroups) sizes.push_back(group.size());
  return sizes;
}

TEST_F(PartScorersTest, LongWordsAreDealtIntoTenGroups) {
  const int twentyFive = addItem(PsWords(25));
  const int twenty = addItem(PsWords(20, 3));  // short words in between do not count
  const int nineteen = addItem(PsWords(19, 2));
  const int none = addItem({});

  ASSERT_TRUE(GroupInfoWords(twentyFive));
  // Sizes come from the words left ÷ the groups left: 25/10, 23/9, 21/8, 19/7 and 17/6 give 2,
  // then 15/5, 12/4, 9/3, 6/2 and 3/1 give 3.
  EXPECT_EQ(PsGroupSizes(), (std::vector<size_t>{2, 2, 2, 2, 2, 3, 3, 3, 3, 3}));
  EXPECT_EQ(Variant().wordGroups[9], (std::vector<int>{22, 23, 24}));

  ASSERT_TRUE(GroupInfoWords(twenty));
  EXPECT_EQ(PsGroupSizes(), std::vector<size_t>(10, 2));
  // Positions in the item's word list, past the short words.
  EXPECT_EQ(Variant().wordGroups[0], (std::vector<int>{1, 2}));
  // With shortEvery 3 the list runs a, word0, word1, word2, to, word3 …, so the second group is
  // positions 3 and 5.
  EXPECT_EQ(Variant().wordGroups[1], (std::vector<int>{3, 5}));

  EXPECT_FALSE(GroupInfoWords(nineteen));
  // A refused item also clears the groups left by the earlier call.
  EXPECT_TRUE(Variant().wordGroups.empty());
  EXPECT_FALSE(GroupInfoWords(none));
  // 17 lies past the four items added, so it names no item.
  EXPECT_FALSE(GroupInfoWords(17));
}

TEST_F(PartScorersTest, InformationPointsFromTheHitsOfEachGroup) {
  const int item = addItem(PsWords(20));
  WordResult right;
  right.meanScore = 0.61;
  // right has 50 % good phones and three phones, so the few-phones rule never applies and only its
  // mean decides a hit.
  right.goodPhonePercent = 50;
  right.phoneCount = 3;
  WordResult wrong = right;
  wrong.meanScore = 0.6;  // not above the word threshold
  struct Case {
    const char* name;
    std::vector<WordResult> words;
    const char* text;
  };
  std::vector<WordResult> allRight(20, right);
  std::vector<WordResult> halfRight = allRight;
  for (int w = 0; w < 20; w += 2) halfRight[w] = wrong;
  std::vector<WordResult> oneGroupWrong = allRight;
  oneGroupWrong[18] = oneGroupWrong[19] = wrong;
  // Twenty long words make ten groups of two. Half right: each group hits one of two, 50 % → 1.0,
  // ten times gives 10, and the overall 50 % reaches 10 … 50 for 8. One group wrong: nine groups ×
  // 1.5 = 13.5, and 18 of 20 = 90 % still gives the overall maximum of 9.
  const Case cases[] = {
      {"all right", allRight, PS_INFO_POINTS "15.0" PS_OVERALL "9.0" PS_TOTAL "24.0"},
      {"half right", halfRight, PS_INFO_POINTS "10.0" PS_OVERALL "8.0" PS_TOTAL "18.0"},
      {"one group wrong", oneGroupWrong, PS_INFO_POINTS "13.5" PS_OVERALL "9.0" PS_TOTAL "22.5"},
      // Words past the results count as hits.
      {"no word results", {}, PS_INFO_POINTS "15.0" PS_OVERALL "9.0" PS_TOTAL "24.0"},
      {"all wrong", std::vector<WordResult>(20, wrong),
       PS_INFO_POINTS "0.0" PS_OVERALL "0.0" PS_TOTAL "0.0"},
  };
  // When all are wrong, the overall 0 % earns no step, so the groups are dropped even apart from
  // their own 0 points.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seed(0, 0, c.words);
    EXPECT_EQ(ScoreInfoPoints(samples_.data(), 16000, item, 1), c.text);
  }

  // Nothing matched: no points, though no word has a result.
  seed(0, 0, {}, -1);
  // A bestItem of −1 makes ScoreWordGroups return 0 after resetting the group points, so the
  // filled groups add nothing.
  EXPECT_EQ(ScoreInfoPoints(samples_.data(), 16000, item, 1),
            PS_INFO_POINTS "0.0" PS_OVERALL "0.0" PS_TOTAL "0.0");
  // Fewer than 20 long words: no points, whatever was said.
  const int short19 = addItem(PsWords(19));
  seed(0, 0, allRight);
  // GroupInfoWords refuses 19 long words, so ScoreWordGroups is never reached and the overall
  // points stay 0.
  EXPECT_EQ(ScoreInfoPoints(samples_.data(), 16000, short19, 1),
            PS_INFO_POINTS "0.0" PS_OVERALL "0.0" PS_TOTAL "0.0");
}

TEST_F(PartScorersTest, HitRules) {
  struct Case {
    const char* name;
    double mean;
    int percent;
    int phones;
    bool hit;
  };
  // The word threshold here is the info-points 0.6: a mean must be strictly above it, and the
  // no-good-phone rule covers at most two phones.
  const Case cases[] = {
      {"mean above the word threshold", 0.61, 0, 5, true},
      {"mean at the word threshold", 0.6, 80, 5, false},
      {"no good phone among two", 0.1, 0, 2, true},
      {"no good phone among one", 0.1, 0, 1, true},
      {"no good phone among three", 0.1, 0, 3, false},
      {"one good phone among two", 0.1, 50, 2, false},
  };
  const int item = addItem(PsWords(20));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WordResult w;
    w.meanScore = c.mean;
    w.goodPhonePercent = c.percent;
    w.phoneCount = c.phones;
    // The case's word first; the other 19 words have no result and are hits.
    seed(0, 0, {w});
    ScoreInfoPoints(samples_.data(), 16000, item, 1);
    // Group 0 is words 0 and 1: two hits give 100 % → 1.5, and one hit gives 50 % → 1.0.
    EXPECT_EQ(Variant().groupPoints[0], c.hit ? 1.5f : 1.0f);
  }
}

TEST_F(PartScorersTest, EachCallGroupsItsOwnTemplate) {
  const int first = addItem(PsWords(25));
  const int second = addItem(PsWords(20));
  seed(0, 0);
  ScoreInfoPoints(samples_.data(), 16000, first, 1);
  EXPECT_EQ(PsGroupSizes(), (std::vector<size_t>{2, 2, 2, 2, 2, 3, 3, 3, 3, 3}));
  // ScoreInfoPoints regroups on each call, so the second item's even groups replace the first
  // item's.
  ScoreInfoPoints(samples_.data(), 16000, second, 1);
  EXPECT_EQ(PsGroupSizes(), std::vector<size_t>(10, 2));
}

}  // namespace
}  // namespace SPEECH_ENGINE_NAMESPACE
