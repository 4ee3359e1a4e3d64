// The variant's scoring pass: the answer items compete in one search and the best-ending one is
// scored. Replaces the program's pronunciation_scoring.cpp under the same declarations.

#include <algorithm>
#include <cassert>
#include <memory>
#include <mutex>
#include <optional>

#include "scoring/variant_engine.h"
#include "speech/engine/engine_state.h"
#include "speech/engine/front_end.h"
#include "speech/engine/pronunciation_scoring.h"

namespace SPEECH_ENGINE_NAMESPACE {

namespace {

constexpr int kMinWordGoodPercent = 50;  // a passing word has more than 49 % good phones

bool IsItem(const EngineState& engine, int i) {
  return i >= 0 && i < static_cast<int>(engine.items.size());
}

// The network of one evaluation: the phone loop over the phone set, whose end node is 0, then
// the dictionary path of each competing item, whose end nodes follow in that order. Null when
// the model gives no phone loop: without its hub the item paths would take its numbers.
std::unique_ptr<DecodingNetwork> BuildScoringNetwork(const EngineState& engine,
                                                     const std::vector<int>& competing) {
  const AcousticModel& model = *engine.model;
  auto network = std::make_unique<DecodingNetwork>();
  network->addPhoneLoop(engine.phones, model.shortPauseModel(), model.shortPauseModel());
  if (network->endNodes().size() != 1) return nullptr;
  for (int k : competing) {
    network->addTemplatePath(engine.items[k], engine.pronunciations, model.silenceModel(),
                             model.shortPauseModel(), model.modelCount());
  }
  return network;
}

}  // namespace

size_t ScoringNetworkNodes() {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  const EngineState& engine = Engine();
  if (!engine.model || engine.model->modelCount() == 0) return 0;
  std::vector<int> all;
  for (int k = 0; k < static_cast<int>(engine.items.size()); ++k) all.push_back(k);
  const std::unique_ptr<DecodingNetwork> network = BuildScoringNetwork(engine, all);
  return network ? network->nodes().size() : 0;
}

float ScoreRecording(int16_t* samples, int count, int i) {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  EngineState& engine = Engine();
  VariantState& variant = Variant();
  engine.wordResults.clear();
  engine.wordsPassedRatio = engine.meanWordScore = engine.meanPhoneScore =
      engine.goodPhoneFraction = 0;
  engine.currentItem = -1;
  variant.decoderFailed = false;

  if (count > kUntrimmedSamples) count = TrimQuietRuns(samples, count);
  if (count < kMinScoredSamples) return 0;
  if (!engine.model || engine.model->modelCount() == 0 || !engine.decoder) return 0;

  // The items whose paths compete, in end-node order after the phone loop's end node 0.
  std::vector<int> competing;
  if (i != -1) {
    competing.push_back(i);
  } else if (!variant.indexList.empty()) {
    competing = variant.indexList;
  } else {
    for (int k = 0; k < static_cast<int>(engine.items.size()); ++k) competing.push_back(k);
  }
  if (competing.empty()) return 0;
  for (int k : competing) {
    if (!IsItem(engine, k)) return 0;
  }

  AcousticModel& model = *engine.model;
  std::unique_ptr<FeatureMatrix> features = ExtractFeatures(AudioBuffer(samples, count), true);
  if (!features) {
    // Past the front end's frame limit nothing was scored: no 0 to answer as a score.
    variant.decoderFailed = true;
    return 0;
  }
  engine.network = BuildScoringNetwork(engine, competing);
  if (!engine.network) return 0;
  DecodingNetwork& network = *engine.network;

  ViterbiDecoder& decoder = *engine.decoder;
  decoder.setNetwork(&network);
  decoder.setModel(&model);
  decoder.prepare(features->rows());
  decoder.decodeFrames(*features, 0, features->rows());
  features.reset();

  // A decoder that lost its trellis leaves no path to find: that is a failure, not a recording
  // that reached no end. So is a path that was found but cannot be traced back.
  const int best = decoder.bestEndNode(1);
  const int end = i == -1 ? best : 1;
  if (decoder.failed()) {
    variant.decoderFailed = true;
    decoder.reset();
    return 0;
  }
  if (end < 1) {
    decoder.reset();
    return 0;
  }
  const std::optional<Alignment> alignment = decoder.backTrace(end, end);
  decoder.reset();
  const int matched = competing[end - 1];
  if (i == -1) variant.bestItem = matched;
  if (!alignment) {
    variant.decoderFailed = best >= 1;
    return 0;
  }

  const ExerciseItem item = engine.items[matched];
  const float score = ComputeScores(*alignment, item);
  engine.items[matched].score = score * 100.0f;
  engine.currentItem = matched;
  return engine.items[matched].score;
}

float ComputeScores(const Alignment& alignment, const ExerciseItem& item) {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  EngineState& engine = Engine();
  assert(engine.model != nullptr);
  const AcousticModel& model = *engine.model;
  const int frames = static_cast<int>(alignment.models.size());
  assert(alignment.wordTags.size() == alignment.models.size());
  assert(alignment.emissions.size() == alignment.models.size());
  assert(alignment.frameBest.size() == alignment.models.size());
  assert(alignment.frameMean.size() == alignment.models.size());
  engine.wordResults.clear();

  const auto isPause = [&model](int m) {
    return m == model.silenceModel() || m == model.shortPauseModel();
  };
  int phones = 0;
  int goodPhones = 0;
  double phoneScoreSum = 0;
  int wordsPassed = 0;
  double wordMeanSum = 0;
  WordResult word;  // the running word
  int wordGoodPhones = 0;
  double wordScoreSum = 0;

  // A phone is a run of frames f aligned with one model other than silence and short pause:
  //   u = (Σ_f emission − Σ_f mean) ÷ (Σ_f best − Σ_f mean),  u = 0 when best and mean agree;
  // it is good when u is above the phone threshold. A word is a run of phones ending at a pause,
  // where the word tag changes, or with the last frame; its mean is the plain mean of its u, and
  // it passes with a mean above the word threshold and more than 49 % of its phones good.
  for (int start = 0; start < frames;) {
    const int m = alignment.models[start];
    int end = start + 1;
    while (end < frames && alignment.models[end] == m) ++end;
    if (!isPause(m)) {
      double emission = 0;
      double best = 0;
      double mean = 0;
      for (int f = start; f < end; ++f) {
        emission += alignment.emissions[f];
        best += alignment.frameBest[f];
        mean += alignment.frameMean[f];
      }
      const double spread = best - mean;
      const double u = spread != 0 ? (emission - mean) / spread : 0;
      const bool good = u > engine.phoneThreshold;
      ++phones;
      goodPhones += good ? 1 : 0;
      phoneScoreSum += u;
      ++word.phoneCount;
      wordGoodPhones += good ? 1 : 0;
      word.frameCount += end - start;
      wordScoreSum += u;

      const bool wordEnds = end == frames || isPause(alignment.models[end]) ||
                            alignment.wordTags[end] != alignment.wordTags[end - 1];
      if (wordEnds) {
        word.startFrame = end - word.frameCount;
        word.meanScore = wordScoreSum / word.phoneCount;
        word.goodPhonePercent = wordGoodPhones * 100 / word.phoneCount;
        if (word.meanScore > engine.wordThreshold && word.goodPhonePercent >= kMinWordGoodPercent) {
          ++wordsPassed;
        }
        wordMeanSum += word.meanScore;
        engine.wordResults.push_back(word);
        word = WordResult();
        wordGoodPhones = 0;
        wordScoreSum = 0;
      }
    }
    start = end;
  }

  // Over the P phones, G of them good, and the W words of the item (not those found):
  //   good fraction = G ÷ P, mean phone score = Σ u ÷ P (both 0 when P = 0);
  //   mean word score = Σ word means ÷ W, words-passed ratio = passed ÷ W (both 0 when W = 0);
  //   score = 0.4 × min(mean word score, words-passed ratio)
  //         + 0.6 × min(mean phone score, good fraction).
  const int declared = item.wordCount;
  engine.goodPhoneFraction =
      phones > 0 ? static_cast<float>(static_cast<double>(goodPhones) / phones) : 0.0f;
  engine.meanPhoneScore = phones > 0 ? static_cast<float>(phoneScoreSum / phones) : 0.0f;
  engine.meanWordScore = declared > 0 ? static_cast<float>(wordMeanSum / declared) : 0.0f;
  engine.wordsPassedRatio =
      declared > 0 ? static_cast<float>(static_cast<double>(wordsPassed) / declared) : 0.0f;
  return static_cast<float>(0.4 * std::min(engine.meanWordScore, engine.wordsPassedRatio) +
                            0.6 * std::min(engine.meanPhoneScore, engine.goodPhoneFraction));
}

}  // namespace SPEECH_ENGINE_NAMESPACE
