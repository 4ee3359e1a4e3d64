// Scores the held-out speech with the engine against the compiled held-out sentences and prints
// the figures beside their targets: each WAV against its own sentence and every other one, and
// with one word of its sentence replaced, the verdicts of the words. Exit status 0 whatever the
// figures: a miss is reported, not hidden.
//   heldout_report <model> <heldout.tsv> <exercise> <exercise with one word replaced per item>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "speech/engine/eval_engine.h"
#include "speech_model_files.h"

namespace {

namespace engine = ::SPEECH_ENGINE_NAMESPACE;

constexpr float kCorrectTarget = 60;
constexpr float kWrongTarget = 30;
constexpr float kGapTarget = 30;
constexpr double kOtherWordsRightTarget = 0.8;

float Score(std::vector<int16_t> samples, int item) {
  const int count = engine::EvalTrimSilence(samples.data(), static_cast<int>(samples.size()));
  return engine::EvalScoreItem(samples.data(), count, item, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr,
                 "usage: heldout_report <model> <heldout.tsv> <exercise> <replaced exercise>\n");
    return 2;
  }
  std::vector<speech_model::Utterance> utterances;
  if (!speech_model::ReadUtterances(argv[2], &utterances)) {
    std::fprintf(stderr, "heldout_report: cannot read %s\n", argv[2]);
    return 1;
  }
  engine::EngineSession session;
  if (engine::EvalEngineInit(argv[1], "") != 0) {
    std::fprintf(stderr, "heldout_report: the model %s does not load\n", argv[1]);
    return 1;
  }
  const std::filesystem::path folder = std::filesystem::path(argv[2]).parent_path();
  std::printf(
      "target: correct >= %.0f, wrong <= %.0f, gap >= %.0f on every pair; "
      "replaced word not right, other words right >= %.0f%%\n",
      kCorrectTarget, kWrongTarget, kGapTarget, 100 * kOtherWordsRightTarget);
  float lowestCorrect = 1000;
  float highestWrong = -1000;
  float smallestGap = 1000;
  int replacedFound = 0;
  int otherRight = 0;
  int others = 0;
  const int items = engine::EvalLoadExercise(argv[3]);
  std::vector<std::vector<float>> scores;
  for (const speech_model::Utterance& u : utterances) {
    std::vector<int16_t> samples;
    if (!speech_model::ReadWav((folder / u.wav).string(), &samples)) {
      std::fprintf(stderr, "heldout_report: cannot read %s\n", u.wav.c_str());
      return 1;
    }
    int own = -1;
    for (int i = 0; i < items; ++i) {
      if (engine::EvalItemText(i) == u.text) own = i;
    }
    if (own < 0) {
      std::fprintf(stderr, "heldout_report: no item \"%s\"\n", u.text.c_str());
      return 1;
    }
    std::vector<float> row;
    for (int i = 0; i < items; ++i) row.push_back(Score(samples, i));
    float wrong = -1000;
    for (int i = 0; i < items; ++i) {
      if (i != own) wrong = std::max(wrong, row[i]);
    }
    lowestCorrect = std::min(lowestCorrect, row[own]);
    highestWrong = std::max(highestWrong, wrong);
    smallestGap = std::min(smallestGap, row[own] - wrong);
    std::printf("%-10s %-16s correct %6.1f  best wrong %6.1f  gap %6.1f  %s\n", u.wav.c_str(),
                u.voice.c_str(), row[own], wrong, row[own] - wrong, u.text.c_str());
  }
  // The replaced exercise holds the same items in the same order, item i's word i mod n swapped.
  engine::EvalLoadExercise(argv[4]);
  for (const speech_model::Utterance& u : utterances) {
    std::vector<int16_t> samples;
    speech_model::ReadWav((folder / u.wav).string(), &samples);
    int own = -1;
    for (int i = 0; i < items; ++i) {
      if (speech_model::SplitSentence(engine::EvalItemText(i)).size() ==
              speech_model::SplitSentence(u.text).size() &&
          engine::EvalItemText(i) != u.text) {
        // Only one item differs in one word from this text.
        int differing = 0;
        const auto a = speech_model::SplitSentence(engine::EvalItemText(i));
        const auto b = speech_model::SplitSentence(u.text);
        for (size_t w = 0; w < a.size(); ++w) differing += a[w].key != b[w].key;
        if (differing == 1) own = i;
      }
    }
    if (own < 0) continue;
    Score(samples, own);
    const auto words = speech_model::SplitSentence(engine::EvalItemText(own));
    const auto spoken = speech_model::SplitSentence(u.text);
    for (size_t w = 0; w < words.size(); ++w) {
      const bool replaced = words[w].key != spoken[w].key;
      const bool right = engine::EvalWordVerdict(static_cast<int>(w)) == 0;
      if (replaced) {
        std::printf("%-10s %-16s \"%s\" read for \"%s\": verdict %d\n", u.wav.c_str(),
                    u.voice.c_str(), spoken[w].key.c_str(), words[w].key.c_str(),
                    engine::EvalWordVerdict(static_cast<int>(w)));
        replacedFound += !right;
      } else {
        others++;
        otherRight += right;
      }
    }
  }
  engine::EvalEngineRelease();
  const double share = others > 0 ? static_cast<double>(otherRight) / others : 0;
  std::printf("lowest correct %.1f (target >= %.0f) %s\n", lowestCorrect, kCorrectTarget,
              lowestCorrect >= kCorrectTarget ? "met" : "MISSED");
  std::printf("highest wrong %.1f (target <= %.0f) %s\n", highestWrong, kWrongTarget,
              highestWrong <= kWrongTarget ? "met" : "MISSED");
  std::printf("smallest gap %.1f (target >= %.0f) %s\n", smallestGap, kGapTarget,
              smallestGap >= kGapTarget ? "met" : "MISSED");
  std::printf("replaced words found %d of %zu; other words right %.0f%% (target >= %.0f%%) %s\n",
              replacedFound, utterances.size(), 100 * share, 100 * kOtherWordsRightTarget,
              share >= kOtherWordsRightTarget ? "met" : "MISSED");
  return 0;
}
