#pragma once
// A model the engine can score real sound with, for the engine's tests: "sil" and "sp" trained
// on faint noise and two "phones" trained on two tones, all from the front end's own features of
// a synthetic recording "silence, tone A, tone B, silence". Any thread; builds files only.

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "speech/engine/acoustic_model.h"
#include "speech/engine/exercise_file.h"
#include "speech/engine/exercise_file_writer.h"
#include "speech/engine/front_end.h"
#include "speech/engine/model_file_writer.h"

namespace SPEECH_ENGINE_NAMESPACE {

// Model indices in the tone model's file: "aa" (a vowel) is tone A, "sh" (a consonant) tone B.
enum ToneModel { kToneSil = 0, kToneSp, kToneAa, kToneSh };

constexpr int kToneSegmentSamples = 8000;  // 0.5 s per segment
constexpr double kToneAHz = 300;
constexpr double kToneBHz = 2500;

// silence, A, B, silence when aFirst, else silence, B, A, silence; every segment over faint
// noise, so that no band is empty.
inline std::vector<int16_t> ToneRecording(bool aFirst = true) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> noise(-30, 30);
  const double first = aFirst ? kToneAHz : kToneBHz;
  const double second = aFirst ? kToneBHz : kToneAHz;
  std::vector<int16_t> x(4 * kToneSegmentSamples);
  for (int n = 0; n < static_cast<int>(x.size()); ++n) {
    const int segment = n / kToneSegmentSamples;
    double v = noise(random);
    if (segment == 1 || segment == 2) {
      const double hz = segment == 1 ? first : second;
      v += 8000 * std::sin(2 * 3.14159265358979323846 * hz * n / kFrontEndSampleRate);
    }
    x[n] = static_cast<int16_t>(std::lround(v));
  }
  return x;
}

// One Gaussian per segment of ToneRecording(), from the frames well inside it.
inline HmmState ToneState(const FeatureMatrix& features, int segment) {
  const int framesPerSegment = kToneSegmentSamples / kFrameHop;
  const int first = segment * framesPerSegment + 6;
  const int end = (segment + 1) * framesPerSegment - 8;
  GaussianMixture g;
  g.weight = 1.0f;
  double constant = 0;
  for (int d = 0; d < kFeatureColumns; ++d) {
    double sum = 0;
    double squares = 0;
    for (int t = first; t < end; ++t) {
      sum += features.row(t)[d];
      squares += features.row(t)[d] * features.row(t)[d];
    }
    const double mean = sum / (end - first);
    // Steady tones leave some columns nearly constant: a floor keeps them from dominating.
    const double variance = squares / (end - first) - mean * mean + 0.1;
    g.mean[d] = static_cast<float>(mean);
    g.variance[d] = static_cast<float>(variance);
    constant += std::log(2 * 3.14159265358979323846 * variance);
  }
  g.constant = static_cast<float>(constant);
  HmmState s;
  s.mixtures.push_back(g);
  return s;
}

// Writes the tone model to path; false when it could not be written. The unnamed layout gives the
// engine no phones to loop over.
inline bool WriteToneModel(const std::string& path,
                           ModelFileLayout layout = ModelFileLayout::kNamed) {
  const std::vector<int16_t> x = ToneRecording();
  const std::unique_ptr<FeatureMatrix> features =
      ExtractFeatures(AudioBuffer(x.data(), static_cast<int>(x.size())), true);
  if (!features) return false;
  ModelFileWriter w;
  ModelFileWriter::Probabilities leftToRight{};
  leftToRight[0][1] = 1.0f;
  leftToRight[1][1] = leftToRight[1][2] = 0.5f;
  leftToRight[2][2] = leftToRight[2][3] = 0.5f;
  leftToRight[3][3] = leftToRight[3][4] = 0.5f;
  ModelFileWriter::Probabilities tee{};
  tee[0][1] = 0.6f;
  tee[0][4] = 0.4f;
  tee[1][1] = tee[1][4] = 0.5f;
  const int straight = w.addTransitionMatrix(leftToRight);
  const int skippable = w.addTransitionMatrix(tee);
  const int silence = w.addState(ToneState(*features, 0));
  const int a = w.addState(ToneState(*features, 1));
  const int b = w.addState(ToneState(*features, 2));
  w.addModel(kSilenceModelName, {{silence, silence, silence}}, straight);
  w.addModel(kShortPauseModelName, {{silence, silence, silence}}, skippable);
  w.addModel("\"aa\"", {{a, a, a}}, straight);
  w.addModel("\"sh\"", {{b, b, b}}, straight);
  w.setUnnamedIndices(kToneSil, kToneSp, -1);
  return w.write(path, layout);
}

// A plain-layout item of the tone words named in order ("A" or "B"), each followed by a short
// pause, between silences.
inline ExerciseItem ToneItem(const std::string& text, const std::vector<std::string>& words) {
  ExerciseItem item;
  item.text = text;
  item.words = words;
  item.wordCount = static_cast<int>(words.size());
  item.wordValues.assign(words.size(), 0);
  item.modelIndices.push_back(kToneSil);
  for (const std::string& word : words) {
    item.modelIndices.push_back(word == "A" ? kToneAa : kToneSh);
    item.modelIndices.push_back(kToneSp);
  }
  item.modelIndices.push_back(kToneSil);
  return item;
}

}  // namespace SPEECH_ENGINE_NAMESPACE
