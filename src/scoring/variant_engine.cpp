#include "scoring/variant_engine.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "speech/engine/binary_io.h"
#include "speech/engine/eval_engine.h"
#include "speech/engine/recording_conditioning.h"

namespace SPEECH_ENGINE_NAMESPACE {

namespace {

constexpr int kMinTrimSamples = 1600;
constexpr int kTrimFrameSamples = 160;   // 10 ms
constexpr int kQuietRunFrames = 30;      // a run this long is cut out
constexpr double kStartReference = 300;  // a stretch's quiet floor before it has seen one
constexpr double kFloorLevel = 100;      // frames at or below it do not lower the floor
constexpr double kQuietRatio = 3;        // a frame under 3 × the floor is quiet

// The three counts at the start of the file at path, when it has them.
bool ReadModelCounts(const std::string& path, ModelCounts* counts) {
  std::ifstream in(path, std::ios::binary);
  char bytes[12];
  if (!in.read(bytes, sizeof bytes)) return false;
  ByteReader reader(bytes, sizeof bytes);
  return reader.readInt32(&counts->models) && reader.readInt32(&counts->states) &&
         reader.readInt32(&counts->transitions);
}

bool SameCounts(const ModelCounts& a, const ModelCounts& b) {
  return a.models == b.models && a.states == b.states && a.transitions == b.transitions;
}

std::function<void(int step)>& StartSeam() {
  static std::function<void(int step)> seam;  // guarded by EngineMutex()
  return seam;
}

void AfterStartStep(int step) {
  if (StartSeam()) StartSeam()(step);
}

}  // namespace

VariantState& Variant() {
  static VariantState state;  // guarded by EngineMutex()
  return state;
}

int EvalEngineInit(const std::string& modelPath, const std::string& cacheDirectory) {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  EngineState& engine = Engine();
  if (engine.model) return 2;
  // Only the model the library ships with is accepted; a failed start leaves nothing behind.
  ModelCounts counts;
  if (!ReadModelCounts(modelPath, &counts) || !SameCounts(counts, ExpectedModelCounts())) {
    return 1;
  }
  // Model, decoder and phone set are built aside and taken over only when all of them stand,
  // by steps that cannot throw: a start that throws part-way leaves the engine not started.
  auto model = std::make_unique<AcousticModel>();
  if (!model->load(modelPath)) return 1;
  AfterStartStep(1);
  auto decoder = std::make_unique<ViterbiDecoder>();
  decoder->setCacheDirectory(cacheDirectory);
  AfterStartStep(2);
  std::vector<int> phones;
  BuildPhoneSet(*model, &phones);
  AfterStartStep(3);

  engine.decoder = std::move(decoder);
  engine.model = std::move(model);
  engine.phones = std::move(phones);
  engine.tagged = false;
  engine.items.clear();
  engine.wordResults.clear();
  engine.phoneThreshold = kVariantPhoneThreshold;
  engine.wordThreshold = kVariantWordThreshold;
  engine.currentItem = -1;
  engine.wordsPassedRatio = engine.meanWordScore = engine.meanPhoneScore =
      engine.goodPhoneFraction = 0;
  Variant() = VariantState();
  return 0;
}

void ReleaseScoringEngine() {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  EvalEngineRelease();
  Variant() = VariantState();
}

void SetEngineStartSeam(std::function<void(int step)> seam) {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  StartSeam() = std::move(seam);
}

// A stretch is scanned from index in 10 ms frames (frame boundaries at multiples of 160 samples;
// the sample that opens a new frame ends the old one and is counted in neither). A frame's level
// is L = sqrt(Σ x² ÷ 160); the stretch's floor starts at 300 and falls to any L in (100, floor);
// the frame is quiet when L ÷ floor < 3. Once 30 frames in a row were quiet, their 4800 samples
// are cut out and the stretch ends there. A stretch of RMS at least the quiet level is kept and
// raised to a normal peak (EvalNormalizePeak); a quieter one is cut out whole.
int TrimQuietRuns(int16_t* samples, int count) {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  if (count < kMinTrimSamples) return 0;
  const double quietLevel = Variant().quietLevel;
  int index = 0;
  while (index < count) {
    int quietRun = 0;
    double reference = kStartReference;
    int frame = index / kTrimFrameSamples;
    double energy = 0;
    int j = index;
    for (; j < count; ++j) {
      if (quietRun >= kQuietRunFrames) {
        constexpr int kRun = kQuietRunFrames * kTrimFrameSamples;
        std::memmove(samples + j - kRun, samples + j, sizeof(int16_t) * (count - j));
        count -= kRun;
        j -= kRun;
        break;
      }
      if (j / kTrimFrameSamples == frame) {
        energy += static_cast<double>(samples[j]) * samples[j];
        continue;
      }
      const double level = std::sqrt(energy / kTrimFrameSamples);
      if (level < reference && level > kFloorLevel) reference = level;
      quietRun = level / reference < kQuietRatio ? quietRun + 1 : 0;
      energy = 0;
      ++frame;
    }

    // A cut run may end just before index when the stretch began inside a frame: then there is
    // nothing left of the stretch to judge.
    const int length = j - index;
    if (length <= 0) continue;
    double squares = 0;
    for (int i = index; i < j; ++i) squares += static_cast<double>(samples[i]) * samples[i];
    const double level = std::sqrt(squares / length);
    if (length > 1 && level >= quietLevel) {
      EvalNormalizePeak(length, samples + index);
      index = j;
    } else {
      std::memmove(samples + index, samples + j, sizeof(int16_t) * (count - j));
      count -= length;
    }
  }
  return count > kMinTrimSamples ? count : 0;
}

}  // namespace SPEECH_ENGINE_NAMESPACE
