// A 100 MB unit-folder package (type 10) of 200 MP3 files from the loopback server, installed by
// UzfDownloadWorker (fetch, unpack, decode every MP3 to WAV, marker) beside Debian's programs
// doing the same work: `curl -s -o`, `unzip -q`, then `mpg123 -q -w` on each file. Prints the
// ours/reference ratio, then five packages at once against one, to show what the engine's MP3
// lock costs when decodings queue behind each other.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "best_time_reporter.h"
#include "core/files.h"
#include "core/running_engine.h"
#include "handlers/uzf_download_handler.h"
#include "run_program.h"
#include "tests/support/archive_fixtures.h"
#include "tests/support/test_server.h"

namespace {

constexpr int kMp3Files = 200;
constexpr size_t kMp3Bytes = (size_t{100} << 20) / kMp3Files;
constexpr int kParallelPackages = 5;

class PackageFolder {
 public:
  PackageFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "brevalle-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~PackageFolder() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// MPEG-1 layer III frames (128 kbit/s, 44100 Hz, mono) of silence, kMp3Bytes long.
std::string SilentMp3() {
  std::string frame(417, '\0');
  frame[0] = '\xFF';
  frame[1] = '\xFB';
  frame[2] = '\x90';
  frame[3] = '\xC0';
  std::string bytes;
  while (bytes.size() + frame.size() <= kMp3Bytes) bytes += frame;
  return bytes;
}

// Stored, not deflated, so the archive is as large as its MP3s.
std::string PackageZip(const PackageFolder& folder, int unitId) {
  const std::string mp3 = SilentMp3();
  std::vector<testsupport::ZipEntry> entries;
  for (int i = 0; i < kMp3Files; ++i) {
    entries.push_back({std::to_string(unitId) + "/m" + std::to_string(i) + ".mp3", mp3});
  }
  const std::string path = folder.file("package.zip");
  if (!testsupport::WriteZip(path, entries, 0)) std::abort();
  std::string bytes;
  core::ReadWholeFile(path, &bytes);
  core::DeleteTree(path);
  return bytes;
}

struct PackageSetup {
  PackageSetup() {
    for (int unitId = 1; unitId <= kParallelPackages; ++unitId) {
      server.route("GET", "/u/" + std::to_string(unitId) + ".zip",
                   testsupport::Reply::text(PackageZip(folder, unitId)));
    }
    std::filesystem::create_directories(folder.file("temp"));
    engine.configure(folder.path(), server.baseUrl(), server.baseUrl(), "1.0.0");
    engine.createWorkerPools();
  }
  ~PackageSetup() { engine.destroyPools(); }

  std::string url(int unitId) const {
    return server.baseUrl() + "u/" + std::to_string(unitId) + ".zip";
  }

  testsupport::TestServer server;
  PackageFolder folder;
  core::RunningEngine engine;
};

PackageSetup& Setup() {
  static PackageSetup setup;
  return setup;
}

// Installs units 1..count at once; false unless each ends with its marker and its last WAV.
bool InstallPackages(int count) {
  PackageSetup& setup = Setup();
  std::vector<std::promise<void>> done(count);
  for (int unitId = 1; unitId <= count; ++unitId) {
    std::promise<void>* finished = &done[unitId - 1];
    core::JobFunction job = [&setup, finished](int jobId) {
      handlers::UzfDownloadWorker(setup.engine, jobId);
      finished->set_value();
    };
    if (!setup.engine.addDownloadJob("JsExt.UzfDownload", nullptr, job, 10, unitId,
                                     setup.url(unitId), "")) {
      return false;
    }
  }
  bool complete = true;
  for (int unitId = 1; unitId <= count; ++unitId) {
    done[unitId - 1].get_future().wait();
    const std::string unit = setup.folder.file("unit_zip_dl/10/" + std::to_string(unitId));
    complete = complete && core::PathExists(unit + "/__ovt__") &&
               core::PathExists(unit + "/m" + std::to_string(kMp3Files - 1) + ".wav");
  }
  return complete;
}

void BM_UzfPackageWorker(benchmark::State& state) {
  for (auto _ : state) {
    if (!InstallPackages(1)) state.SkipWithError("package incomplete");
  }
}

void BM_FivePackagesAtOnce(benchmark::State& state) {
  for (auto _ : state) {
    if (!InstallPackages(kParallelPackages)) state.SkipWithError("package incomplete");
  }
}

void BM_CurlUnzipMpg123(benchmark::State& state) {
  PackageSetup& setup = Setup();
  const std::string archive = setup.folder.file("reference.zip");
  const std::string out = setup.folder.file("reference");
  for (auto _ : state) {
    core::DeleteTree(out);
    bool ok = bench::RunProgram({"/usr/bin/curl", "-s", "-o", archive, setup.url(1)}) &&
              bench::RunProgram({"/usr/bin/unzip", "-q", "-o", archive, "-d", out});
    for (int i = 0; ok && i < kMp3Files; ++i) {
      const std::string base = out + "/1/m" + std::to_string(i);
      ok = bench::RunProgram({"/usr/bin/mpg123", "-q", "-w", base + ".wav", base + ".mp3"});
      core::DeleteTree(base + ".mp3");
    }
    core::DeleteTree(archive);
    if (!ok) state.SkipWithError("reference programs failed");
  }
}

BENCHMARK(BM_UzfPackageWorker)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_CurlUnzipMpg123)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_FivePackagesAtOnce)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::BestTimeReporter& reporter) {
    const double ours = reporter.best("BM_UzfPackageWorker");
    const double reference = reporter.best("BM_CurlUnzipMpg123");
    const double five = reporter.best("BM_FivePackagesAtOnce");
    if (ours > 0 && reference > 0) {
      const double ratio = ours / reference;
      std::printf(
          "100 MB package: ours/reference = %.2f (best %.1f ms / %.1f ms; goal <= 1.3: %s)\n",
          ratio, ours, reference, ratio <= 1.3 ? "met" : "missed");
    }
    if (ours > 0 && five > 0) {
      // Decodings of different jobs never overlap, so what five packages take beyond one is
      // mostly time their jobs spend queued for the MP3 lock.
      std::printf(
          "%d packages at once: %.1f ms, %.2fx one package; about %.1f ms beyond one "
          "package per extra job\n",
          kParallelPackages, five, five / ours, (five - ours) / (kParallelPackages - 1));
    }
  });
}
