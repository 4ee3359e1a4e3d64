#pragma once
// The scorers of the oral test's Part A, Part B and information points: each sets the engine's
// thresholds and index list, runs one evaluation of the recording over the template items and
// turns its measures into points through fixed step tables, answering a result text in code page
// 936. Works on the engine's state under EngineMutex(); one caller at a time.

#include <cstdint>
#include <functional>
#include <string>

#include "speech/engine/engine_namespace.h"

namespace SPEECH_ENGINE_NAMESPACE {

// Points for a percentage: the maximum, the step and the thresholds in ascending order.
struct StepTable {
  float maximum;
  float step;
  int count;  // of thresholds
  float thresholds[13];
};

extern const StepTable kPartAPronunciationTable;  // 12 points
extern const StepTable kPartAInformationTable;    // 8
extern const StepTable kPartBPronunciationTable;  // 1
extern const StepTable kPartBInformationTable;    // 1
extern const StepTable kWordGroupTable;           // 1.5 for each of the ten groups
extern const StepTable kOverallInfoTable;         // 9

struct ScorerThresholds {
  float phone;
  float word;
};
constexpr ScorerThresholds kPartAThresholds = {0.6f, 0.5f};
constexpr ScorerThresholds kPartBThresholds = {0.65f, 0.6f};
constexpr ScorerThresholds kInfoPointsThresholds = {0.65f, 0.6f};

// x = percent × factor rounded to a float: minus one step below the first threshold, else one
// step for each further threshold at or below x, at most maximum ÷ step of them.
float PointsFromPercent(const StepTable& table, float percent, float factor);

// The items an evaluation may match: items[0 … count − 1], in that order.
void SetTemplateIndexList(const int* items, int count);

// "语音语调得分: %.1f 信息得分: %.1f 总分: %.1f" for the recording matched against the item.
std::string ScorePartA(int16_t* samples, int count, int item, float factor);
// "发音: %.1f 信息: %.1f 总分: %.1f" for the best match among items[0 … entries − 1].
std::string ScorePartB(int16_t* samples, int count, const int* items, int entries, float factor);
// "信息点得分: %.1f 综合得分: %.1f 总分: %.1f": the item's long words in ten groups.
std::string ScoreInfoPoints(int16_t* samples, int count, int item, float factor);

// Deals the item's words longer than two bytes, in order, into ten groups of word positions
// (sizes as even as the order allows, the smaller first). False, with no groups, for an item
// that names no item or has fewer than 20 such words.
bool GroupInfoWords(int item);
// The overall information points of the last evaluation over the groups, also leaving each
// group's points; 0 when there are no groups or no item was matched. A word is a hit when the
// evaluation has no result at its position, its mean is above the word threshold, or it has at
// most 2 phones of which none was good.
float ScoreWordGroups(int item, float factor);

// Test seam, inside the library only: replace runs instead of each evaluation (it may set the
// measures, word results and best item, or throw); observe runs after each evaluation. An empty
// seam restores the real evaluation.
struct EvaluationSeam {
  std::function<void()> replace;
  std::function<void()> observe;
};
void SetEvaluationSeam(EvaluationSeam seam);

}  // namespace SPEECH_ENGINE_NAMESPACE
