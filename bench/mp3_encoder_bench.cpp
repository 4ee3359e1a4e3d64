// Encoding a 60 s two-channel 16 kHz recording with Mp3Encoder and the recordings' settings, next
// to Debian's lame command-line tool (package "lame", not needed by the build) with the same
// settings on the same file, and the time ratio of the two.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/mp3_encoder.h"
#include "run_program.h"

namespace {

// Writes a synthetic 60 s stereo 16 kHz WAV into a fresh temporary folder, then times
// Mp3Encoder::encodeFile and the lame program encoding it, each by wall-clock time. BenchFiles
// holds the three paths. main fills them before any benchmark runs, and both benchmark functions
// read them. Mp3RatioReporter records the time of each successful run by function name, so that
// main can print the output sizes and the ours/lame ratio afterwards.
constexpr int kRate = 16000;
constexpr int kSeconds = 60;
constexpr char kLame[] = "/usr/bin/lame";

struct Files {
  std::string wav;
  std::string ours;
  std::string reference;
};

// A function-local static, shared by main and both benchmarks; main must assign it before
// RunSpecifiedBenchmarks.
Files& BenchFiles() {
  static Files files;
  return files;
}

// Appends the low `bytes` bytes of value, least significant first: 0x12345678 with bytes 2 appends
// 0x78, then 0x56.
void PutLittleEndian(std::string* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}

// A canonical 44-byte-header WAV as the recording saver writes: a voice-like mix of a gliding
// tone, its overtones and some noise, the same on both channels.
void WriteRecording(const std::string& path) {
  const uint32_t frames = kRate * kSeconds;
  std::string wav = "RIFF";
  // 960,000 frames of 4 bytes (two 16-bit channels) give 3,840,000 data bytes, so the RIFF size is
  // 3,840,036.
  PutLittleEndian(&wav, 36 + frames * 4, 4);
  wav += "WAVEfmt ";
  PutLittleEndian(&wav, 16, 4);
  PutLittleEndian(&wav, 1, 2);  // PCM
  PutLittleEndian(&wav, 2, 2);
  PutLittleEndian(&wav, kRate, 4);
  // The byte rate is 16000 × 4 = 64,000, and the next field, the block align, is 4 bytes per
  // frame.
  PutLittleEndian(&wav, kRate * 4, 4);
  PutLittleEndian(&wav, 4, 2);
  PutLittleEndian(&wav, 16, 2);
  wav += "data";
  PutLittleEndian(&wav, frames * 4, 4);
  // A fixed seed makes every run write the same file.
  std::mt19937 random(3);
  std::normal_distribution<double> noise(0, 300);
  double phase = 0;
  for (uint32_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The phase is accumulated, so the pitch glides smoothly between 120 and 240 Hz, swinging 0.7
    // times a second.
    phase += 2 * M_PI * (180 + 60 * std::sin(2 * M_PI * 0.7 * t)) / kRate;
    const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 3 * t);
    const double sample = envelope * (6000 * std::sin(phase) + 2500 * std::sin(2 * phase) +
                                      1200 * std::sin(3 * phase)) +
                          noise(random);
    // The tones peak near 9,700, so only noise tails reach the clamp, which keeps the conversion
    // to int16_t in range.
    const auto value = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, sample)));
    // The same sample goes to the left and then the right channel.
    PutLittleEndian(&wav, static_cast<uint16_t>(value), 2);
    PutLittleEndian(&wav, static_cast<uint16_t>(value), 2);
  }
  std::FILE* out = std::fopen(path.c_str(), "wb");
  std::fwrite(wav.data(), 1, wav.size(), out);
  std::fclose(out);
}

void BM_Mp3Encoder(benchmark::State& state) {
  for (auto _ : state) {
    // Each iteration builds a new encoder and overwrites the same output file.
    if (core::Mp3Encoder().encodeFile(BenchFiles().wav, BenchFiles().ours,
                                      core::Mp3EncodeSettings::forRecordings()) != 0) {
      state.SkipWithError("encoding failed");
      return;
    }
  }
}

void BM_Lame(benchmark::State& state) {
  // A skipped lame run leaves no time recorded, so printRatio prints nothing.
  if (!std::filesystem::exists(kLame)) {
    state.SkipWithError("no /usr/bin/lame: apt-get install lame");
    return;
  }
  // lame reads the WAV header; -m j -b 32 -q 5 --resample 16 are the recordings' settings.
  std::vector<std::string> argv = {kLame, "--quiet", "-m", "j", "-b", "32", "-q", "5"};
  for (const std::string& arg :
       {std::string("--resample"), std::string("16"), BenchFiles().wav, BenchFiles().reference}) {
    argv.push_back(arg);
  }
  for (auto _ : state) {
    if (!bench::RunProgram(argv)) {
      state.SkipWithError("lame failed");
      return;
    }
  }
}

// Remembers each benchmark's real time per iteration while printing as usual.
class Mp3RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Keyed by function name, so each later repetition replaces the earlier one; times are in
      // the benchmark's unit, milliseconds here.
      if (!run.error_occurred) times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void printRatio(const std::string& ours, const std::string& reference) const {
    auto a = times_.find(ours);
    auto b = times_.find(reference);
    // Prints nothing when either time is missing or the reference is not positive, which avoids
    // dividing by zero.
    if (a == times_.end() || b == times_.end() || b->second <= 0) return;
    std::printf("%-12s / %-12s = %.2fx\n", a->first.c_str(), b->first.c_str(),
                a->second / b->second);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string root = (std::filesystem::temp_directory_path() / "mp3-bench-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the string's own buffer, so root becomes the created folder's
  // path.
  if (::mkdtemp(root.data()) == nullptr) return 1;
  BenchFiles() = {root + "/recording.wav", root + "/ours.mp3", root + "/lame.mp3"};
  WriteRecording(BenchFiles().wav);

  for (auto* bm : {benchmark::RegisterBenchmark("Mp3Encoder", BM_Mp3Encoder),
                   benchmark::RegisterBenchmark("lame", BM_Lame)}) {
    // Real time is used because lame runs as a child process, whose CPU time this process's CPU
    // timer does not count.
    bm->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
  }
  benchmark::Initialize(&argc, argv);
  Mp3RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\noutput sizes: ours %lld bytes, lame %lld bytes\n",
              static_cast<long long>(std::filesystem::file_size(BenchFiles().ours)),
              std::filesystem::exists(BenchFiles().reference)
                  ? static_cast<long long>(std::filesystem::file_size(BenchFiles().reference))
                  : -1LL);
  std::printf("ratio (ours / reference, lower is better; target <= 1.20x):\n");
  reporter.printRatio("Mp3Encoder", "lame");
  benchmark::Shutdown();
  std::filesystem::remove_all(root);
  return 0;
}
