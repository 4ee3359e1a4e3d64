// Scores the held-out speech with the engine against the compiled held-out sentences and prints
// the figures beside their targets, for each kind of voice (synthesiser) apart: each WAV against
// its own sentence and every other one, and with one word of its sentence replaced, the verdicts
// of the words. Exit status 0 whatever the figures: a miss is reported, not hidden.
//   heldout_report <model> <heldout.tsv> <exercise> <exercise with one word replaced per item>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "speech/engine/eval_engine.h"
#include "speech_model_files.h"

namespace {

namespace engine = ::SPEECH_ENGINE_NAMESPACE;

// Score targets for the correct sentence and for its lead over the best wrong one, then the shares
// of replaced words caught and of other words judged right.
constexpr float kCorrectTarget = 60;
constexpr float kGapTarget = 30;
constexpr double kReplacedFoundTarget = 0.8;
constexpr double kOtherWordsRightTarget = 0.8;

// The figures of one kind of voice.
struct Figures {
  // Starting values that the first recording's min and max replace, as long as its scores lie
  // inside them.
  float lowestCorrect = 1000;
  float highestWrong = -1000;
  float smallestGap = 1000;
  // Counts of replaced words (caught and seen) and of the other words (right and seen), over every
  // recording of the kind.
  int replacedFound = 0;
  int replaced = 0;
  int otherRight = 0;
  int others = 0;
};

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// The kind is the synthesiser's name, so all voices of one synthesiser are pooled in one set of
// figures.
std::string KindOf(const std::string& voiceLine) {
  speech_model::Voice voice;
  speech_model::ParseVoice(voiceLine, &voice);
  return speech_model::SynthesizerName(voice.synthesizer);
}

// The samples are taken by value, so trimming works on a copy and the caller's vector is left as
// it was; count is the trimmed length.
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
  // WAV names in the TSV are resolved against the TSV's own folder.
  const std::filesystem::path folder = std::filesystem::path(argv[2]).parent_path();
  std::printf(
      "target, for each kind of voice: correct >= %.0f and gap to the best wrong sentence >= %.0f "
      "for every recording; replaced word not right in >= %.0f%% of cases, other words right >= "
      "%.0f%%\n",
      kCorrectTarget, kGapTarget, 100 * kReplacedFoundTarget, 100 * kOtherWordsRightTarget);
  std::map<std::string, Figures> kinds;
  const int items = engine::EvalLoadExercise(argv[3]);
  std::vector<std::vector<float>> scores;
  for (const speech_model::Utterance& u : utterances) {
    std::vector<int16_t> samples;
    if (!speech_model::ReadWav((folder / u.wav).string(), &samples)) {
      std::fprintf(stderr, "heldout_report: cannot read %s\n", u.wav.c_str());
      return 1;
    }
    int own = -1;
    // With two items of the same text, the later one is taken.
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
    // The best score among the other items; with a single item it stays -1000, so the gap comes
    // out large.
    for (int i = 0; i < items; ++i) {
      if (i != own) wrong = std::max(wrong, row[i]);
    }
    Figures& f = kinds[KindOf(u.voice)];
    f.lowestCorrect = std::min(f.lowestCorrect, row[own]);
    f.highestWrong = std::max(f.highestWrong, wrong);
    // For example, correct 72 and best wrong 40 give a gap of 32, which meets the target of 30.
    f.smallestGap = std::min(f.smallestGap, row[own] - wrong);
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
      // The partner item has the same word count and a different text, and exactly one word key
      // differs: "the cat sat" against "the dog sat" gives differing 1, but texts that differ only
      // in keys-equal spelling give 0 and are skipped.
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
    // Recordings without such a partner add nothing to the word figures.
    if (own < 0) continue;
    // The score itself is discarded; this call makes the following verdicts refer to this item's
    // words.
    Score(samples, own);
    Figures& f = kinds[KindOf(u.voice)];
    const auto words = speech_model::SplitSentence(engine::EvalItemText(own));
    const auto spoken = speech_model::SplitSentence(u.text);
    for (size_t w = 0; w < words.size(); ++w) {
      const bool replaced = words[w].key != spoken[w].key;
      // Only verdict 0 counts as right; any other value counts as not right.
      const bool right = engine::EvalWordVerdict(static_cast<int>(w)) == 0;
      if (replaced) {
        std::printf("%-10s %-16s \"%s\" read for \"%s\": verdict %d\n", u.wav.c_str(),
                    u.voice.c_str(), spoken[w].key.c_str(), words[w].key.c_str(),
                    engine::EvalWordVerdict(static_cast<int>(w)));
        f.replaced++;
        // A replaced word counts as caught when the engine does not call it right.
        f.replacedFound += !right;
      } else {
        f.others++;
        f.otherRight += right;
      }
    }
  }
  engine::EvalEngineRelease();
  bool all = true;
  for (const auto& [kind, f] : kinds) {
    // A kind with no replaced or no other words gets a share of 0 and so misses that target.
    const double found = f.replaced > 0 ? static_cast<double>(f.replacedFound) / f.replaced : 0;
    const double share = f.others > 0 ? static_cast<double>(f.otherRight) / f.others : 0;
    const bool correct = f.lowestCorrect >= kCorrectTarget;
    const bool gap = f.smallestGap >= kGapTarget;
    const bool replaced = found >= kReplacedFoundTarget;
    const bool others = share >= kOtherWordsRightTarget;
    // Every target of every kind must be met for the final line to say so.
    all = all && correct && gap && replaced && others;
    std::printf("%s: lowest correct %.1f (target >= %.0f) %s\n", kind.c_str(), f.lowestCorrect,
                kCorrectTarget, Verdict(correct));
    std::printf("%s: smallest gap %.1f (target >= %.0f) %s\n", kind.c_str(), f.smallestGap,
                kGapTarget, Verdict(gap));
    std::printf("%s: highest wrong %.1f (no target)\n", kind.c_str(), f.highestWrong);
    std::printf("%s: replaced words found %d of %d (target >= %.0f%%) %s\n", kind.c_str(),
                f.replacedFound, f.replaced, 100 * kReplacedFoundTarget, Verdict(replaced));
    std::printf("%s: other words right %.0f%% (target >= %.0f%%) %s\n", kind.c_str(), 100 * share,
                100 * kOtherWordsRightTarget, Verdict(others));
  }
  std::printf("%s\n", all ? "every target met" : "a target MISSED");
  // The exit status stays 0 even on a miss, since the report, not the status, carries the verdict.
  return 0;
}
