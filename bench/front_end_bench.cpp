// ExtractFeatures next to Debian's sphinx_fe on the same 600 s WAV file (16 kHz, seeded noise and
// tones), each as a process of its own that reads the file and writes its coefficients. Ours
// takes the file as ten 60 s recordings, since one recording holds at most 49999 frames, and
// computes 39 mean-normalised features per frame; sphinx_fe computes 13 cepstra. Prints the
// time per frame of both and their ratio. Build it in the release tree.

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "run_program.h"
#include "speech/engine/front_end.h"

namespace {

constexpr int kRate = 16000;
constexpr int kSeconds = 600;
constexpr int kPieceSeconds = 60;
constexpr char kSphinxFe[] = "/usr/bin/sphinx_fe";

struct BenchFiles {
  std::string root;
  std::string wav;
  std::string self;
};

BenchFiles& Files() {
  static BenchFiles f;
  return f;
}

// Tones that change every second over a noise floor; the work per frame does not depend on it.
bool WriteSignal(const std::string& path) {
  std::mt19937 random(42);
  std::normal_distribution<double> noise(0.0, 300.0);
  std::uniform_real_distribution<double> pitch(100.0, 4000.0);
  std::vector<int16_t> samples(static_cast<size_t>(kRate) * kSeconds);
  double a = 0, b = 0;
  for (size_t n = 0; n < samples.size(); ++n) {
    if (n % kRate == 0) {
      a = pitch(random);
      b = pitch(random);
    }
    const double t = static_cast<double>(n) / kRate;
    const double v =
        6000 * std::sin(2 * M_PI * a * t) + 3000 * std::sin(2 * M_PI * b * t) + noise(random);
    samples[n] = static_cast<int16_t>(std::lround(std::max(-32768.0, std::min(32767.0, v))));
  }
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  const sf_count_t written = sf_write_short(file, samples.data(), samples.size());
  sf_close(file);
  return written == static_cast<sf_count_t>(samples.size());
}

// The child: reads the WAV file a piece at a time, extracts the features of each piece and writes
// them as floats.
int ExtractToFile(const std::string& wav, const std::string& out) {
  SF_INFO info{};
  SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
  if (file == nullptr) return 1;
  std::FILE* output = std::fopen(out.c_str(), "wb");
  bool ok = output != nullptr && info.channels == 1 && info.samplerate == kRate;
  const int piece = kRate * kPieceSeconds;
  SPEECH_ENGINE_NAMESPACE::AudioBuffer audio;
  audio.samples.reset(new int16_t[piece]);
  audio.count = piece;
  while (ok && sf_read_short(file, audio.samples.get(), piece) == piece) {
    auto features = SPEECH_ENGINE_NAMESPACE::ExtractFeatures(audio, true);
    ok = features != nullptr;
    if (ok) {
      std::fwrite(features->row(0), sizeof(float),
                  static_cast<size_t>(features->rows()) * features->columns(), output);
    }
  }
  sf_close(file);
  if (output != nullptr && std::fclose(output) != 0) ok = false;
  return ok ? 0 : 1;
}

std::map<std::string, double>& FramesOf() {
  static std::map<std::string, double> frames;
  return frames;
}

void RunTool(benchmark::State& state, const std::vector<std::string>& argv) {
  for (auto _ : state) {
    if (!bench::RunProgram(argv)) {
      state.SkipWithError(("failed: " + argv[0]).c_str());
      return;
    }
  }
}

void BM_ExtractFeatures(benchmark::State& state) {
  const std::string out = Files().root + "/ours.bin";
  RunTool(state, {Files().self, "--extract", Files().wav, out});
  FramesOf()["ExtractFeatures"] = static_cast<double>(std::filesystem::file_size(out)) /
                                  (sizeof(float) * SPEECH_ENGINE_NAMESPACE::kFeatureColumns);
}

void BM_SphinxFe(benchmark::State& state) {
  if (!std::filesystem::exists(kSphinxFe)) {
    state.SkipWithError("sphinx_fe is missing (Debian package sphinxbase-utils)");
    return;
  }
  const std::string out = Files().root + "/sphinx.mfc";
  const std::pair<const char*, std::string> options[] = {
      {"-i", Files().wav},      {"-o", out},      {"-mswav", "yes"}, {"-samprate", "16000"},
      {"-wlen", "0.025"},       {"-nfft", "512"}, {"-nfilt", "26"},  {"-lowerf", "0"},
      {"-upperf", "8000"},      {"-ncep", "13"},  {"-lifter", "22"}, {"-remove_noise", "no"},
      {"-remove_silence", "no"}};
  std::vector<std::string> argv = {kSphinxFe};
  for (const auto& [flag, value] : options) {
    argv.push_back(flag);
    argv.push_back(value);
  }
  RunTool(state, argv);
  // A 4-byte count of floats, then 13 floats per frame.
  FramesOf()["sphinx_fe"] =
      static_cast<double>(std::filesystem::file_size(out) - 4) / (sizeof(float) * 13);
}

// Remembers each benchmark's real time per iteration while printing as usual.
class PerFrameReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (!run.error_occurred) times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Microseconds per frame of a benchmark timed in milliseconds, or 0 when it did not run.
  double perFrame(const std::string& name) const {
    auto time = times_.find(name);
    auto frames = FramesOf().find(name);
    if (time == times_.end() || frames == FramesOf().end() || frames->second <= 0) return 0;
    return time->second * 1000.0 / frames->second;
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--extract") return ExtractToFile(argv[2], argv[3]);

  std::string root = (std::filesystem::temp_directory_path() / "front-end-bench-XXXXXX").string();
  if (::mkdtemp(root.data()) == nullptr) return 1;
  Files() = {root, root + "/in.wav", std::filesystem::read_symlink("/proc/self/exe").string()};
  if (!WriteSignal(Files().wav)) return 1;
  std::printf("input: %d s at %d Hz, %lld bytes\n", kSeconds, kRate,
              static_cast<long long>(std::filesystem::file_size(Files().wav)));

  for (auto* bm : {benchmark::RegisterBenchmark("ExtractFeatures", BM_ExtractFeatures),
                   benchmark::RegisterBenchmark("sphinx_fe", BM_SphinxFe)}) {
    bm->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
  }
  benchmark::Initialize(&argc, argv);
  PerFrameReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.perFrame("ExtractFeatures");
  const double reference = reporter.perFrame("sphinx_fe");
  std::printf("\nper frame: ExtractFeatures %.2f us (39 features), sphinx_fe %.2f us (13)\n", ours,
              reference);
  if (ours > 0 && reference > 0) {
    std::printf("ratio ExtractFeatures / sphinx_fe = %.2fx (goal <= 2.00x)\n", ours / reference);
  }
  benchmark::Shutdown();
  std::filesystem::remove_all(root);
  return 0;
}
