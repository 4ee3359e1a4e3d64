// Unpacking a generated unit package (about 20 MB, 2,000 entries) with ExtractZipToFolder next
// to miniunzip and unzip, and ReadGzipFile of a 20 MB reply body next to gzip -dc, all on the
// same files in one run. Prints each of our times as a ratio to its reference tool.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../tests/support/archive_fixtures.h"
#include "core/archive.h"
#include "run_program.h"

namespace {

struct Fixture {
  std::string root;
  std::string zip;
  std::string gz;
};

Fixture& Files() {
  static Fixture f;
  return f;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
}

// A package like the server's: per unit folder an XML catalogue entry and a media file that
// does not compress.
void MakePackage(const std::string& path) {
  std::mt19937 random(42);
  std::vector<testsupport::ZipEntry> entries;
  for (int i = 0; i < 1000; ++i) {
    const std::string folder = "unit/" + std::to_string(i / 50) + "/";
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list>\n";
    while (xml.size() < 9000) {
      xml += "  <item id=\"" + std::to_string(random() % 100000) + "\" playUrl=\"audio/" +
             std::to_string(random() % 1000) + ".mp3\">Listen and repeat the sentence.</item>\n";
    }
    std::string media(17000, '\0');
    for (char& c : media) c = static_cast<char>(random());
    entries.push_back({folder + "item" + std::to_string(i) + ".xml", xml + "</list>\n"});
    entries.push_back({folder + "item" + std::to_string(i) + ".mp3", media});
  }
  testsupport::WriteZip(path, entries);
}

// A 20 MB JSON reply body, gzip-compressed.
void MakeGzipBody(const std::string& path) {
  std::mt19937 random(7);
  std::string json = "{\"result\":true,\"list\":[";
  while (json.size() < (20u << 20)) {
    json += "{\"taskId\":" + std::to_string(random() % 1000000) + ",\"taskName\":\"Unit " +
            std::to_string(random() % 40) + " homework\",\"endTime\":\"20240" +
            std::to_string(1 + random() % 9) +
            "15120000\",\"score\":" + std::to_string(random() % 100) + "},";
  }
  json += "{}]}";
  WriteFile(path, testsupport::Gzip(json));
}

// Every extraction starts from an empty folder, as a downloaded package does.
void EmptyFolder(benchmark::State& state, const std::string& folder) {
  state.PauseTiming();
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  state.ResumeTiming();
}

// Runs the tool once per iteration; a non-empty `fresh` folder is emptied before each run.
void RunTool(benchmark::State& state, const std::vector<std::string>& argv,
             const std::string& fresh = "") {
  for (auto _ : state) {
    if (!fresh.empty()) EmptyFolder(state, fresh);
    if (!bench::RunProgram(argv)) {
      state.SkipWithError(("failed: " + argv[0]).c_str());
      return;
    }
  }
}

void BM_ExtractZipToFolder(benchmark::State& state) {
  const std::string dest = Files().root + "/ours";
  for (auto _ : state) {
    EmptyFolder(state, dest);
    if (core::ExtractZipToFolder(Files().zip, dest) != 0) state.SkipWithError("extract failed");
  }
}

void BM_Miniunzip(benchmark::State& state) {
  const std::string dest = Files().root + "/mini";
  RunTool(state, {"/usr/bin/miniunzip", "-x", "-o", Files().zip, "-d", dest}, dest);
}

void BM_Unzip(benchmark::State& state) {
  const std::string dest = Files().root + "/unzip";
  RunTool(state, {"/usr/bin/unzip", "-o", "-q", Files().zip, "-d", dest}, dest);
}

void BM_ReadGzipFile(benchmark::State& state) {
  for (auto _ : state) {
    std::string body = core::ReadGzipFile(Files().gz);
    if (body.size() < (20u << 20)) state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(body);
  }
}

void BM_GzipDc(benchmark::State& state) { RunTool(state, {"/usr/bin/gzip", "-dc", Files().gz}); }

// Remembers each benchmark's real time per iteration while printing as usual.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void printRatio(const std::string& ours, const std::string& reference) const {
    auto a = times_.find(ours);
    auto b = times_.find(reference);
    if (a == times_.end() || b == times_.end() || b->second <= 0) return;
    std::printf("%-34s / %-22s = %.2fx\n", a->first.c_str(), b->first.c_str(),
                a->second / b->second);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string root = (std::filesystem::temp_directory_path() / "archive-bench-XXXXXX").string();
  if (::mkdtemp(root.data()) == nullptr) return 1;
  Files() = {root, root + "/package.zip", root + "/reply.gz"};
  MakePackage(Files().zip);
  MakeGzipBody(Files().gz);
  std::printf("package: %lld bytes; gzip body: %lld bytes\n",
              static_cast<long long>(std::filesystem::file_size(Files().zip)),
              static_cast<long long>(std::filesystem::file_size(Files().gz)));

  for (auto* bm : {benchmark::RegisterBenchmark("ExtractZipToFolder", BM_ExtractZipToFolder),
                   benchmark::RegisterBenchmark("miniunzip", BM_Miniunzip),
                   benchmark::RegisterBenchmark("unzip", BM_Unzip),
                   benchmark::RegisterBenchmark("ReadGzipFile", BM_ReadGzipFile),
                   benchmark::RegisterBenchmark("gzip -dc", BM_GzipDc)}) {
    bm->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratios (ours / reference, lower is better; target <= 1.30x):\n");
  reporter.printRatio("ExtractZipToFolder", "miniunzip");
  reporter.printRatio("ExtractZipToFolder", "unzip");
  reporter.printRatio("ReadGzipFile", "gzip -dc");
  benchmark::Shutdown();
  std::filesystem::remove_all(root);
  return 0;
}
