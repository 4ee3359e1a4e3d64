#include "scoring/part_scorers.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>

#include "scoring/variant_engine.h"
#include "speech/engine/engine_state.h"
#include "speech/engine/eval_engine.h"
#include "speech/engine/pronunciation_scoring.h"

namespace SPEECH_ENGINE_NAMESPACE {

const StepTable kPartAPronunciationTable = {
    12, 1, 13, {0, 40, 43, 47, 50, 55, 60, 65, 70, 75, 80, 85, 90}};
const StepTable kPartAInformationTable = {8, 1, 9, {0, 40, 50, 60, 65, 70, 75, 80, 85}};
const StepTable kPartBPronunciationTable = {1, 0.5f, 3, {0, 50, 60}};
const StepTable kPartBInformationTable = {1, 0.5f, 3, {0, 50, 70}};
const StepTable kWordGroupTable = {1.5f, 0.5f, 4, {0, 10, 30, 60}};
// Its last threshold lies beyond the maximum and never counts.
const StepTable kOverallInfoTable = {9, 1, 11, {0, 10, 15, 20, 25, 30, 40, 45, 50, 55, 60}};

namespace {

// The result texts in code page 936.
// "语音语调得分: %.1f 信息得分: %.1f 总分: %.1f"
constexpr char kPartAFormat[] =
    "\xD3\xEF\xD2\xF4\xD3\xEF\xB5\xF7\xB5\xC3\xB7\xD6: %.1f \xD0\xC5\xCF\xA2\xB5\xC3\xB7\xD6: "
    "%.1f \xD7\xDC\xB7\xD6: %.1f";
// "发音: %.1f 信息: %.1f 总分: %.1f"
constexpr char kPartBFormat[] =
    "\xB7\xA2\xD2\xF4: %.1f \xD0\xC5\xCF\xA2: %.1f \xD7\xDC\xB7\xD6: %.1f";
// "信息点得分: %.1f 综合得分: %.1f 总分: %.1f"
constexpr char kInfoPointsFormat[] =
    "\xD0\xC5\xCF\xA2\xB5\xE3\xB5\xC3\xB7\xD6: %.1f \xD7\xDB\xBA\xCF\xB5\xC3\xB7\xD6: %.1f "
    "\xD7\xDC\xB7\xD6: %.1f";

constexpr int kMinLongWords = 20;
constexpr size_t kShortWordBytes = 2;  // words of at most this many bytes are not grouped
constexpr int kFewPhones = 2;          // a word this short with no good phone is not held against

EvaluationSeam& Seam() {
  static EvaluationSeam seam;  // guarded by EngineMutex()
  return seam;
}

// One evaluation over the items of the index list, with the given thresholds.
void Evaluate(int16_t* samples, int count, const ScorerThresholds& thresholds) {
  EvalSetThresholds(thresholds.phone, thresholds.word);
  const EvaluationSeam& seam = Seam();
  if (seam.replace) {
    seam.replace();
  } else {
    ScoreRecording(samples, count, -1);
  }
  if (seam.observe) seam.observe();
}

std::string Format(const char* format, float a, float b) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b, a + b);
  return text;
}

// A fraction as a percentage, rounded to a float.
float Percent(float fraction) { return static_cast<float>(static_cast<double>(fraction) * 100); }

// A share of counts as a percentage, rounded to a float.
float Percent(int part, int whole) {
  return static_cast<float>(static_cast<double>(part) * 100 / whole);
}

// Part A and Part B: pronunciation points from the good-phone fraction and information points
// from the words-passed ratio of the best match among the items.
std::string ScorePronunciationAndInformation(int16_t* samples, int count, const int* items,
                                             int entries, float factor,
                                             const ScorerThresholds& thresholds,
                                             const StepTable& pronunciation,
                                             const StepTable& information, const char* format) {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  SetTemplateIndexList(items, entries);
  Evaluate(samples, count, thresholds);
  const EngineState& engine = Engine();
  return Format(format, PointsFromPercent(pronunciation, Percent(engine.goodPhoneFraction), factor),
                PointsFromPercent(information, Percent(engine.wordsPassedRatio), factor));
}

}  // namespace

float PointsFromPercent(const StepTable& table, float percent, float factor) {
  const float x = percent * factor;
  if (x < table.thresholds[0]) return -table.step;
  const int most = static_cast<int>(table.maximum / table.step);
  int steps = 0;
  for (int i = 1; i < table.count && steps < most; ++i) {
    if (table.thresholds[i] <= x) ++steps;
  }
  return table.step * steps;
}

void SetTemplateIndexList(const int* items, int count) {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  Variant().indexList.assign(items, items + std::max(count, 0));
}

std::string ScorePartA(int16_t* samples, int count, int item, float factor) {
  return ScorePronunciationAndInformation(samples, count, &item, 1, factor, kPartAThresholds,
                                          kPartAPronunciationTable, kPartAInformationTable,
                                          kPartAFormat);
}

std::string ScorePartB(int16_t* samples, int count, const int* items, int entries, float factor) {
  return ScorePronunciationAndInformation(samples, count, items, entries, factor, kPartBThresholds,
                                          kPartBPronunciationTable, kPartBInformationTable,
                                          kPartBFormat);
}

std::string ScoreInfoPoints(int16_t* samples, int count, int item, float factor) {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  SetTemplateIndexList(&item, 1);
  Evaluate(samples, count, kInfoPointsThresholds);
  float overall = 0;
  if (GroupInfoWords(item)) overall = ScoreWordGroups(item, factor);
  // The groups count only when the whole answer earned points.
  float groups = 0;
  if (overall > 0) {
    for (float points : Variant().groupPoints) groups += points;
  }
  return Format(kInfoPointsFormat, groups, overall);
}

// n long words: the first group takes n div 10; each next group, once the one before is full,
// takes the words left div the groups still empty. So 25 give 2, 2, 2, 2, 2, 3, 3, 3, 3, 3.
bool GroupInfoWords(int item) {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  VariantState& variant = Variant();
  variant.wordGroups.clear();
  const std::vector<ExerciseItem>& items = Engine().items;
  if (item < 0 || item >= static_cast<int>(items.size())) return false;
  std::vector<int> longWords;
  const std::vector<std::string>& words = items[item].words;
  for (size_t w = 0; w < words.size(); ++w) {
    if (words[w].size() > kShortWordBytes) longWords.push_back(static_cast<int>(w));
  }
  const int n = static_cast<int>(longWords.size());
  if (n < kMinLongWords) return false;
  int next = 0;
  for (int g = 0; g < kWordGroups; ++g) {
    const int size = (n - next) / (kWordGroups - g);
    variant.wordGroups.emplace_back(longWords.begin() + next, longWords.begin() + next + size);
    next += size;
  }
  return true;
}

float ScoreWordGroups(int item, float factor) {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  VariantState& variant = Variant();
  const EngineState& engine = Engine();
  std::fill(std::begin(variant.groupPoints), std::end(variant.groupPoints), 0.0f);
  const int best = variant.bestItem;
  if (variant.wordGroups.empty() || item < 0 || item >= static_cast<int>(engine.items.size()) ||
      best < 0 || best >= static_cast<int>(engine.items.size()) ||
      engine.items[best].words.empty()) {
    return 0;
  }
  const std::vector<WordResult>& results = engine.wordResults;
  int allHits = 0;
  int allWords = 0;
  for (size_t g = 0; g < variant.wordGroups.size(); ++g) {
    int hits = 0;
    for (int w : variant.wordGroups[g]) {
      const bool hit = w >= static_cast<int>(results.size()) ||
                       results[w].meanScore > engine.wordThreshold ||
                       (results[w].goodPhonePercent == 0 && results[w].phoneCount <= kFewPhones);
      hits += hit ? 1 : 0;
    }
    const int size = static_cast<int>(variant.wordGroups[g].size());
    variant.groupPoints[g] = PointsFromPercent(kWordGroupTable, Percent(hits, size), factor);
    allHits += hits;
    allWords += size;
  }
  return PointsFromPercent(kOverallInfoTable, Percent(allHits, allWords), factor);
}

void SetEvaluationSeam(EvaluationSeam seam) {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  Seam() = std::move(seam);
}

}  // namespace SPEECH_ENGINE_NAMESPACE
