// Aligns each WAV of a truth list with our engine and writes per phone its frames and u, per word
// its frames, the CPU time of front end, decoding and scoring (model load apart), the peak RSS and
// the trellis-cache traffic. Each utterance is first scored by EvalScoreItem; the run stops when
// the stepwise pass below does not give the same item score. No trimming: the frames stay on the
// WAV's time scale.
//   engine_align <model> <lexicon.txt> <truth.tsv> <cache-folder> <out> [<item.txt>]
// With item.txt, every WAV is scored against its one line instead of its own text.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "speech/engine/decoding_network.h"
#include "speech/engine/engine_state.h"
#include "speech/engine/eval_engine.h"
#include "speech/engine/exercise_file_writer.h"
#include "speech/engine/front_end.h"
#include "speech/engine/pronunciation_scoring.h"
#include "speech/engine/viterbi_decoder.h"
#include "speech_bench.h"
#include "speech_model_files.h"

namespace {

namespace engine = ::SPEECH_ENGINE_NAMESPACE;
using speech_bench::AlignedUtterance;
using speech_bench::Span;

double CpuSeconds() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Bytes this process has passed to read and write calls so far ("rchar", "wchar"). Reading
// /proc/self/io is a read too: a later "rchar" includes the *textBytes this call read.
double IoBytes(const char* key, double* textBytes) {
  std::ifstream in("/proc/self/io", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  *textBytes = static_cast<double>(text.size());
  std::istringstream fields(text);
  std::string name;
  double value = 0;
  while (fields >> name >> value) {
    if (name == std::string(key) + ":") return value;
  }
  return 0;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "engine_align: %s\n", message.c_str());
  return 1;
}

// The plain item of a sentence: sil, per word its lexicon phones and sp, sil.
bool BuildItem(const std::string& text,
               const std::map<std::string, std::vector<std::string>>& lexicon,
               const engine::AcousticModel& model, engine::ExerciseItem* item, std::string* error) {
  std::map<std::string, int> modelIndex;
  for (int m = 0; m < model.modelCount(); ++m) {
    modelIndex[engine::AcousticModel::centrePhone(model.model(m).name)] = m;
  }
  item->text = text;
  item->modelIndices = {model.silenceModel()};
  for (const speech_model::SentenceWord& w : speech_model::SplitSentence(text)) {
    const auto entry = lexicon.find(w.key);
    if (entry == lexicon.end()) {
      *error = "the lexicon has no word \"" + w.key + "\"";
      return false;
    }
    for (const std::string& phone : entry->second) {
      const auto m = modelIndex.find(phone);
      if (m == modelIndex.end()) {
        *error = "the model has no phone \"" + phone + "\"";
        return false;
      }
      item->modelIndices.push_back(m->second);
    }
    item->modelIndices.push_back(model.shortPauseModel());
    item->words.push_back(text.substr(w.begin, w.end - w.begin));
    item->wordValues.push_back(0);
  }
  item->modelIndices.push_back(model.silenceModel());
  item->wordCount = static_cast<int>(item->words.size());
  return true;
}

// Phones of an alignment: a new phone starts where the model or the word changes or the state
// falls back (the same model again, its short pause skipped). Silence and short pause are left
// out. u is the engine's phone score:
//   u = (Σ_f emission − Σ_f mean) ÷ (Σ_f best − Σ_f mean),  0 when best and mean agree.
void PhonesOf(const engine::Alignment& a, const engine::AcousticModel& model,
              AlignedUtterance* out) {
  const int frames = static_cast<int>(a.models.size());
  for (int start = 0; start < frames;) {
    int end = start + 1;
    while (end < frames && a.models[end] == a.models[start] &&
           a.wordTags[end] == a.wordTags[start] && a.modelStates[end] >= a.modelStates[end - 1]) {
      ++end;
    }
    const int m = a.models[start];
    if (m != model.silenceModel() && m != model.shortPauseModel()) {
      double emission = 0, best = 0, mean = 0;
      for (int f = start; f < end; ++f) {
        emission += a.emissions[f];
        best += a.frameBest[f];
        mean += a.frameMean[f];
      }
      const double u = best != mean ? (emission - mean) / (best - mean) : 0;
      out->phones.push_back({engine::AcousticModel::centrePhone(model.model(m).name), start, end,
                             a.wordTags[start], u});
      if (out->words.empty() || out->words.back().word != a.wordTags[start]) {
        out->words.push_back({"", start, end, a.wordTags[start], 0});
      } else {
        out->words.back().end = end;
      }
    }
    start = end;
  }
}

bool FolderIsEmpty(const std::string& folder) {
  std::error_code error;
  return std::filesystem::is_empty(folder, error) && !error;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 && argc != 7) {
    std::fprintf(stderr,
                 "usage: engine_align <model> <lexicon.txt> <truth.tsv> <cache-folder> <out> "
                 "[<item.txt>]\n");
    return 2;
  }
  const std::string modelPath = argv[1];
  const std::string truthPath = argv[3];
  const std::string cacheFolder = argv[4];
  const std::string outPath = argv[5];
  std::map<std::string, std::vector<std::string>> lexicon;
  if (!speech_model::ReadLexicon(argv[2], &lexicon)) {
    return Fail("cannot read " + std::string(argv[2]));
  }
  std::vector<speech_model::Utterance> utterances;
  if (!speech_model::ReadUtterances(truthPath, &utterances) || utterances.empty()) {
    return Fail("cannot read " + truthPath);
  }
  std::string fixedItem;
  if (argc == 7) {
    std::vector<std::string> lines;
    if (!speech_model::ReadLines(argv[6], &lines) || lines.size() != 1) {
      return Fail("cannot read one item from " + std::string(argv[6]));
    }
    fixedItem = lines[0];
  }
  std::error_code error;
  std::filesystem::create_directories(cacheFolder, error);
  if (!FolderIsEmpty(cacheFolder)) return Fail("the cache folder " + cacheFolder + " is not empty");

  engine::EngineSession session;
  if (engine::EvalEngineInit(modelPath, cacheFolder) != 0) {
    return Fail("the model " + modelPath + " does not load");
  }
  engine::EngineState& state = engine::Engine();
  engine::AcousticModel& model = *state.model;

  // One item per distinct text, compiled into an exercise file and loaded as the program would.
  engine::ExerciseFileWriter writer;
  std::map<std::string, int> itemOf;
  for (const speech_model::Utterance& u : utterances) {
    const std::string text = fixedItem.empty() ? u.text : fixedItem;
    if (itemOf.count(text)) continue;
    engine::ExerciseItem item;
    std::string message;
    if (!BuildItem(text, lexicon, model, &item, &message)) return Fail(message);
    writer.addItem(item);
    const int index = static_cast<int>(itemOf.size());
    itemOf[text] = index;
  }
  const std::string exercisePath = outPath + ".exercise";
  if (!writer.write(exercisePath, engine::ExerciseLayout::kPlain) ||
      engine::EvalLoadExercise(exercisePath) != static_cast<int>(itemOf.size())) {
    return Fail("the exercise " + exercisePath + " does not load");
  }

  speech_bench::EngineStats stats;
  double audio = 0, frontEnd = 0, decoding = 0, scoring = 0, bound = 0, nodes = 0;
  double written = 0, read = 0, writeSeconds = 0, readSeconds = 0;
  std::vector<AlignedUtterance> results;
  const std::filesystem::path folder = std::filesystem::path(truthPath).parent_path();
  for (const speech_model::Utterance& u : utterances) {
    std::vector<int16_t> samples;
    if (!speech_model::ReadWav((folder / u.wav).string(), &samples)) {
      return Fail("cannot read " + u.wav);
    }
    const std::string text = fixedItem.empty() ? u.text : fixedItem;
    const int i = itemOf[text];
    const int count = static_cast<int>(samples.size());
    audio += static_cast<double>(count) / engine::kFrontEndSampleRate;

    std::vector<int16_t> checked = samples;
    const float expected = engine::EvalScoreItem(checked.data(), count, i, 0);
    if (!FolderIsEmpty(cacheFolder)) return Fail("EvalScoreItem left files in " + cacheFolder);

    // The scoring pass of EvalScoreItem, step by step.
    double t0 = CpuSeconds();
    engine::EvalNormalizePeak(count, samples.data());
    std::unique_ptr<engine::FeatureMatrix> features =
        engine::ExtractFeatures(engine::AudioBuffer(samples.data(), count), true);
    double t1 = CpuSeconds();
    frontEnd += t1 - t0;
    if (!features) return Fail("the front end refuses " + u.wav);

    engine::ExerciseItem& item = state.items[i];
    engine::DecodingNetwork network;
    network.addPhoneLoop(state.phones, model.shortPauseModel(), model.shortPauseModel());
    network.addItemPath(item.modelIndices, model.shortPauseModel(), model.modelCount());
    engine::ViterbiDecoder& decoder = *state.decoder;
    decoder.setNetwork(&network);
    decoder.setModel(&model);
    const int frames = features->rows();
    decoder.prepare(frames);
    double ioText = 0;
    const double wroteBefore = IoBytes("wchar", &ioText);
    const int ring = decoder.ringSize();
    // A frame that starts a new ring block writes the ring to the cache first: timed apart.
    for (int a = 0; a < frames;) {
      if (a > 0 && a % ring == 0) {
        const double w0 = WallSeconds();
        decoder.decodeFrames(*features, a, a + 1);
        writeSeconds += WallSeconds() - w0;
        ++a;
        continue;
      }
      const int b = std::min(frames, (a / ring + 1) * ring);
      decoder.decodeFrames(*features, a, b);
      a = b;
    }
    written += IoBytes("wchar", &ioText) - wroteBefore;
    features.reset();
    const double readBefore = IoBytes("rchar", &ioText);
    const double firstText = ioText;
    // The back-trace reads the blocks back; its own walk over the frames is small beside them.
    const double r0 = WallSeconds();
    const std::optional<engine::Alignment> alignment = decoder.backTrace(1, 1);
    const double traced = WallSeconds() - r0;
    const double readNow = IoBytes("rchar", &ioText) - readBefore - firstText;
    if (readNow > 0) readSeconds += traced;
    read += readNow;
    decoder.reset();
    double t2 = CpuSeconds();
    decoding += t2 - t1;
    if (!alignment) return Fail("no alignment for " + u.wav);
    const float score = static_cast<float>(engine::ComputeScores(*alignment, item)) * 100.0f;
    scoring += CpuSeconds() - t2;

    if (score != expected) {
      return Fail("the item score " + std::to_string(score) + " of " + u.wav +
                  " differs from EvalScoreItem's " + std::to_string(expected));
    }
    if (!FolderIsEmpty(cacheFolder)) return Fail("the scoring pass left files in " + cacheFolder);
    nodes = std::max(nodes, static_cast<double>(network.nodes().size()));
    bound = std::max(bound, static_cast<double>(std::min(frames, speech_bench::kRingFrames)) *
                                static_cast<double>(network.nodes().size()) *
                                speech_bench::kTrellisNodeBytes);
    AlignedUtterance result;
    result.id = u.wav.substr(0, u.wav.size() - 4);
    result.item = text;
    PhonesOf(*alignment, model, &result);
    results.push_back(std::move(result));
  }
  engine::EvalEngineRelease();

  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  stats.values = {{"audio_s", audio},
                  {"front_end_s", frontEnd},
                  {"decoding_s", decoding},
                  {"scoring_s", scoring},
                  {"peak_rss_bytes", static_cast<double>(usage.ru_maxrss) * 1024},
                  {"model_bytes", static_cast<double>(std::filesystem::file_size(modelPath))},
                  {"nodes", nodes},
                  {"trellis_bound_bytes", bound},
                  {"cache_written_bytes", written},
                  {"cache_read_bytes", read},
                  {"cache_write_s", writeSeconds},
                  {"cache_read_s", readSeconds}};
  std::filesystem::remove(exercisePath, error);
  if (!speech_bench::WriteEngineFile(outPath, stats, results)) {
    return Fail("cannot write " + outPath);
  }
  std::printf(
      "engine_align: %zu utterance(s), %.1f s of audio, %.2f s CPU, scores as EvalScoreItem\n",
      results.size(), audio, frontEnd + decoding + scoring);
  return 0;
}
