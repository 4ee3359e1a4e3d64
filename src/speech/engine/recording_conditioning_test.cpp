#include "speech/engine/recording_conditioning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace SPEECH_ENGINE_NAMESPACE {
namespace {

// count samples made of 2000-sample segments of the given levels: a square wave ±level, so that
// a segment's root mean square is its level exactly. The last level repeats to the end.
std::vector<int16_t> CondSegments(const std::vector<int>& levels, int count) {
  std::vector<int16_t> x(count);
  for (int n = 0; n < count; ++n) {
    const size_t segment = std::min(static_cast<size_t>(n / 2000), levels.size() - 1);
    x[n] = static_cast<int16_t>(n % 2 ? -levels[segment] : levels[segment]);
  }
  return x;
}

std::vector<int> CondRepeat(int level, int times) { return std::vector<int>(times, level); }

std::vector<int> CondJoin(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> all;
  for (const std::vector<int>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(TrimSilence, ShortRecordingIsLeftAlone) {
  std::vector<int16_t> x = CondSegments({5000}, 1599);
  const std::vector<int16_t> before = x;
  EXPECT_EQ(EvalTrimSilence(x.data(), 1599), 0);
  EXPECT_EQ(x, before);
}

// Block j covers segments j and j + 1, so its level is sqrt((a_j² + a_(j+1)²) ÷ 2). Twenty
// segments at 100 make a background of 100: a block is loud from 150 and cancels an open onset
// below 120.
TEST(TrimSilence, KeepsFromBeforeTheFirstOnsetToAfterTheLastLoudBlock) {
  struct Case {
    std::string name;
    std::vector<int> levels;
    int count;
    int start;  // 2000·(b − 1), or 0
    int end;    // min(N, 2000·L + 8000)
  };
  const std::vector<int> background = CondRepeat(100, 20);
  const Case cases[] = {
      {"no loud block keeps everything",
       {100, 120, 90, 140, 100, 110, 100, 130, 100, 100},
       20000,
       0,
       20000},
      {"exactly 1600 samples", {100}, 1600, 0, 1600},
      {"a loud first block only seeds the background", CondJoin({{5000, 5000}, CondRepeat(100, 8)}),
       20000, 0, 20000},
      // Blocks 9 (100, 5000) to 19 (5000, 100) are loud: b = 9, L = 19.
      {"one onset", CondJoin({CondRepeat(100, 10), CondRepeat(5000, 10), CondRepeat(100, 10)}),
       60000, 16000, 46000},
      // Blocks 9 to 15 (the last, 1000 samples) are loud: 2000·15 + 8000 lies past N.
      {"loud to the end", CondJoin({CondRepeat(100, 10), CondRepeat(5000, 6)}), 31000, 16000,
       31000},
      // Onset at 19, L = 20; block 21 (130) is not below 1.2 × 100 but comes 2 blocks later and
      // cancels; block 23 (165, 165) is loud on its own and only opens a new onset.
      {"a quiet block fewer than 5 blocks after the onset cancels it",
       CondJoin({background, {5000, 130, 130, 165, 165}, CondRepeat(100, 10)}), 70000, 36000,
       48000},
      // Onset at 19, L = 25; block 26 (100) comes 7 blocks later and is below 1.2 × 100.
      {"a block below 1.2 times the background cancels the onset",
       CondJoin({background, CondRepeat(5000, 6), {100, 100, 165, 165}, CondRepeat(100, 10)}),
       80000, 36000, 58000},
      // The same with block 26 at 130: the onset stays open and block 28 extends it.
      {"a quiet block later and not below 1.2 times the background keeps the onset",
       CondJoin({background, CondRepeat(5000, 6), {130, 130, 165, 165}, CondRepeat(100, 10)}),
       80000, 36000, 64000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int16_t> original = CondSegments(c.levels, c.count);
    std::vector<int16_t> x = original;
    const int kept = EvalTrimSilence(x.data(), c.count);
    ASSERT_EQ(kept, c.end - c.start);
    EXPECT_EQ(std::vector<int16_t>(x.begin(), x.begin() + kept),
              std::vector<int16_t>(original.begin() + c.start, original.begin() + c.end));
  }
}

TEST(NormalizePeak, ScalesLowPeaksTo25000) {
  struct Case {
    std::string name;
    int count;
    std::vector<int16_t> head;  // the rest of the samples are 0
    bool answer;
    std::vector<int16_t> after;
  };
  const Case cases[] = {
      {"peak 20000 scales by 1.25 toward zero",
       1600,
       {20000, -3, 3, -20000, 7, 1},
       true,
       {25000, -3, 3, -25000, 8, 1}},
      {"negative peak", 1600, {-1000, 999, -1}, true, {-25000, 24975, -25}},
      {"peak 25000 stays", 1600, {25000, -7}, true, {25000, -7}},
      {"peak above 25000 stays", 1600, {30000, -7}, true, {30000, -7}},
      {"-32768 is a peak of 32768", 1600, {-32768, 1000}, true, {-32768, 1000}},
      {"peak 999 is too quiet", 1600, {999, -999}, false, {999, -999}},
      {"1599 samples are too few", 1599, {20000, 4}, false, {20000, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int16_t> x(c.count, 0);
    std::copy(c.head.begin(), c.head.end(), x.begin());
    EXPECT_EQ(EvalNormalizePeak(c.count, x.data()), c.answer);
    EXPECT_EQ(std::vector<int16_t>(x.begin(), x.begin() + c.after.size()), c.after);
    EXPECT_EQ(std::count(x.begin() + c.after.size(), x.end(), 0),
              static_cast<long>(x.size() - c.after.size()));
  }
}

}  // namespace
}  // namespace SPEECH_ENGINE_NAMESPACE
