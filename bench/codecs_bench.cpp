// Base64 decoding of a 5 MB text and MD5 of 5 MB: our codecs side by side with libcrypto on
// the same input, followed by the time ratio (ours / libcrypto) of each pair.

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#define OPENSSL_SUPPRESS_DEPRECATED  // MD5() is the reference here
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/md5.h>

#include "core/codecs.h"

namespace {

constexpr size_t kFiveMegabytes = 5 * 1024 * 1024;

// Keeps one string per requested size in a function-local map and fills it only while it is empty,
// from an mt19937 seeded with 1, so every call for a size returns the same bytes and the same
// reference. The map never erases, so references stay valid as other sizes are added. Each char
// takes the low 8 bits of one 32-bit draw.
const std::string& RandomBytes(size_t size) {
  static std::map<size_t, std::string> cache;
  std::string& bytes = cache[size];
  if (bytes.empty()) {
    std::mt19937 rng(1);
    bytes.resize(size);
    for (char& c : bytes) c = static_cast<char>(rng());
  }
  return bytes;
}

// A Base64 text of exactly 5 MB (no padding, no line breaks).
const std::string& Base64Text() {
  static const std::string text = [] {
    // 5,242,880 / 4 * 3 = 3,932,160 bytes, a multiple of 3, so the encoding is exactly 5,242,880
    // characters with no padding.
    const std::string& bytes = RandomBytes(kFiveMegabytes / 4 * 3);
    std::string out(static_cast<size_t>(core::Base64EncodedLength(static_cast<int>(bytes.size()))),
                    '\0');
    core::Base64Encode(out.data(), bytes.data(), static_cast<int>(bytes.size()));
    // Drops the one character the buffer holds beyond the encoded digits, so the text is exactly
    // 5,242,880 characters.
    out.pop_back();
    return out;
  }();
  return text;
}

void Base64DecodeOurs(benchmark::State& state) {
  const std::string& text = Base64Text();
  // The output buffer is sized once, outside the timed loop, so only decoding is timed;
  // ClobberMemory makes the writes into it count as observed.
  std::vector<char> out(static_cast<size_t>(core::Base64DecodedLength(text.c_str())));
  for (auto _ : state) {
    benchmark::DoNotOptimize(core::Base64Decode(out.data(), text.c_str()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}

void Base64DecodeLibcrypto(benchmark::State& state) {
  const std::string& text = Base64Text();
  // 3 bytes per 4 characters gives 3,932,160 bytes, plus one spare.
  std::vector<unsigned char> out(text.size() / 4 * 3 + 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(EVP_DecodeBlock(out.data(),
                                             reinterpret_cast<const unsigned char*>(text.data()),
                                             static_cast<int>(text.size())));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}

void Md5Ours(benchmark::State& state) {
  const std::string& bytes = RandomBytes(kFiveMegabytes);
  for (auto _ : state) {
    core::Md5 md5;
    md5.update(bytes);
    // A fresh Md5 per iteration digests the 5 MB exactly once. The timing includes hexdigest's
    // formatting, while the MD5() reference yields 16 raw bytes.
    benchmark::DoNotOptimize(md5.hexdigest());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}

void Md5Libcrypto(benchmark::State& state) {
  const std::string& bytes = RandomBytes(kFiveMegabytes);
  unsigned char digest[MD5_DIGEST_LENGTH];
  for (auto _ : state) {
    MD5(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}

// Pairs run one after the other; the median of 5 repetitions evens out a busy machine.
BENCHMARK(Base64DecodeOurs)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly();
BENCHMARK(Base64DecodeLibcrypto)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly();
BENCHMARK(Md5Ours)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly();
BENCHMARK(Md5Libcrypto)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly();

// Console output plus the median real time per iteration of every benchmark, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  // Prints as usual, then keeps the real time of each median aggregate under its function name, in
  // the benchmark's unit (milliseconds for all four). Single repetitions and other aggregates are
  // ignored.
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
  }
  void printRatio(const std::string& ours, const std::string& reference) const {
    auto a = times_.find(ours), b = times_.find(reference);
    // Prints nothing when either benchmark reported no median, for instance when it was filtered
    // out, or when the reference time is not positive, which avoids dividing by zero. Example: 12
    // ms over 8 ms prints 1.50.
    if (a == times_.end() || b == times_.end() || b->second <= 0) return;
    std::printf("%-24s / %-24s = %.2f\n", ours.c_str(), reference.c_str(), a->second / b->second);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nTime ratio, ours / libcrypto (below 1: ours is faster)\n");
  reporter.printRatio("Base64DecodeOurs", "Base64DecodeLibcrypto");
  reporter.printRatio("Md5Ours", "Md5Libcrypto");
  benchmark::Shutdown();
  return 0;
}
