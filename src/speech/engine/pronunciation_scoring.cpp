#include "speech/engine/pronunciation_scoring.h"

#include <cassert>
#include <memory>
#include <mutex>
#include <optional>

#include "speech/engine/engine_state.h"
#include "speech/engine/front_end.h"
#include "speech/engine/recording_conditioning.h"

namespace SPEECH_ENGINE_NAMESPACE {

namespace {

constexpr int kShortestGoodVowel = 4;  // frames; a shorter vowel is too clipped to count

}  // namespace

float ScoreRecording(int16_t* samples, int count, int i) {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  EngineState& engine = Engine();
  engine.wordResults.clear();
  engine.wordsPassedRatio = engine.meanWordScore = engine.meanPhoneScore =
      engine.goodPhoneFraction = 0;
  engine.decoderFailed = false;
  if (count < kMinScoredSamples) return 0;
  if (i < 0 || i >= static_cast<int>(engine.items.size())) return 0;
  // Not started, or started from a file that did not load: nothing to score with.
  if (!engine.model || engine.model->modelCount() == 0 || !engine.decoder) return 0;
  AcousticModel& model = *engine.model;
  ExerciseItem& item = engine.items[i];

  EvalNormalizePeak(count, samples);  // a quiet recording is scored as it is
  std::unique_ptr<FeatureMatrix> features = ExtractFeatures(AudioBuffer(samples, count), true);
  if (!features) return 0;

  // The phone loop first, so that the item path's start and end are the nodes at position 1.
  engine.network = std::make_unique<DecodingNetwork>();
  DecodingNetwork& network = *engine.network;
  network.addPhoneLoop(engine.phones, model.shortPauseModel(), model.shortPauseModel());
  if (engine.tagged) {
    network.addPronunciationPath(item, engine.pronunciations, model.silenceModel(),
                                 model.shortPauseModel(), model.modelCount());
  } else {
    network.addItemPath(item.modelIndices, model.shortPauseModel(), model.modelCount());
  }
  if (network.startNodes().size() < 2 || network.endNodes().size() < 2) return 0;

  ViterbiDecoder& decoder = *engine.decoder;
  decoder.setNetwork(&network);
  decoder.setModel(&model);
  decoder.prepare(features->rows());
  decoder.decodeFrames(*features, 0, features->rows());
  features.reset();
  const std::optional<Alignment> alignment = decoder.backTrace(1, 1);
  // A trellis lost with a cache block leaves no path to trace: its 0 is no score.
  engine.decoderFailed = decoder.failed();
  decoder.reset();
  if (!alignment) return 0;

  const float score = static_cast<float>(ComputeScores(*alignment, item));
  item.score = score * 100.0f;
  return item.score;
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

  int phones = 0;
  int goodPhones = 0;
  double phoneScoreSum = 0;
  int wordsPassed = 0;
  double wordMeanSum = 0;
  WordResult word;  // the running word
  int wordGoodPhones = 0;
  double wordWeightedSum = 0;

  // A phone is a run of frames f aligned with one model other than silence and short pause. Its
  // score compares the aligned state with the frame's best and mean state:
  //   u = (Σ_f emission − Σ_f mean) ÷ (Σ_f best − Σ_f mean),  u = 0 when best and mean agree.
  // A word is a run of phones; its mean is Σ (frames × u) ÷ Σ frames, and it ends at a pause,
  // where the word tag changes between runs, or with the last phone.
  for (int start = 0; start < frames;) {
    const int m = alignment.models[start];
    int end = start + 1;
    while (end < frames && alignment.models[end] == m) ++end;
    if (m != model.silenceModel() && m != model.shortPauseModel()) {
      assert(m >= 0 && m < model.modelCount());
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
      const int length = end - start;
      const bool good =
          u > engine.phoneThreshold && (!model.model(m).vowel || length >= kShortestGoodVowel);
      ++phones;
      goodPhones += good ? 1 : 0;
      phoneScoreSum += u;
      ++word.phoneCount;
      wordGoodPhones += good ? 1 : 0;
      word.frameCount += length;
      wordWeightedSum += length * u;

      const bool wordEnds = end == frames || alignment.models[end] == model.silenceModel() ||
                            alignment.models[end] == model.shortPauseModel() ||
                            alignment.wordTags[end] != alignment.wordTags[end - 1];
      if (wordEnds) {
        word.startFrame = end - word.frameCount;
        word.meanScore = wordWeightedSum / word.frameCount;
        word.goodPhonePercent = (wordGoodPhones * 100 + 1) / word.phoneCount;
        if (word.meanScore > engine.wordThreshold && word.goodPhonePercent >= 50) ++wordsPassed;
        wordMeanSum += word.meanScore;
        engine.wordResults.push_back(word);
        word = WordResult();
        wordGoodPhones = 0;
        wordWeightedSum = 0;
      }
    }
    start = end;
  }

  // Over the P phones, G of them good, and the W words the item declares (not those found):
  //   good-phone fraction = G ÷ P, mean phone score = Σ u ÷ P (both 0 when P = 0);
  //   mean word score = Σ word means ÷ W, words-passed ratio = passed ÷ W (both 0 when W = 0);
  //   a one-word item takes the larger of mean phone score and mean word score;
  //   score = (good-phone fraction + mean phone score) ÷ 2, then for W > 4 averaged with the
  //   words-passed ratio.
  const int declared = item.wordCount;
  engine.goodPhoneFraction =
      phones > 0 ? static_cast<float>(static_cast<double>(goodPhones) / phones) : 0.0f;
  engine.meanPhoneScore = phones > 0 ? static_cast<float>(phoneScoreSum / phones) : 0.0f;
  engine.meanWordScore = declared > 0 ? static_cast<float>(wordMeanSum / declared) : 0.0f;
  engine.wordsPassedRatio =
      declared > 0 ? static_cast<float>(static_cast<double>(wordsPassed) / declared) : 0.0f;
  if (declared == 1 && engine.meanWordScore >= engine.meanPhoneScore) {
    engine.meanPhoneScore = engine.meanWordScore;
  }
  float score = static_cast<float>(
      (static_cast<double>(engine.goodPhoneFraction) + engine.meanPhoneScore) * 0.5);
  if (declared > 4) {
    score = static_cast<float>((static_cast<double>(score) + engine.wordsPassedRatio) * 0.5);
  }
  return score;
}

}  // namespace SPEECH_ENGINE_NAMESPACE
