// A 200 MB file from the loopback server, fetched as a dubbing track by UzfDownloadWorker (into
// "temp", then moved into "film_wav_dl") beside Debian's curl program (`curl -s -o <file>`) on
// the same URL. Prints the ours/curl time ratio after the runs.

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
#include "temp_folder.h"
#include "tests/support/test_server.h"

namespace {

// 200 MiB, that is 200 × 1,048,576 = 209,715,200 bytes; both benchmarks check their saved file
// against this exact size.
constexpr size_t kFileBytes = size_t{200} << 20;
constexpr char kCurl[] = "/usr/bin/curl";

using bench::Folder;

// The server and the program folder, shared by both benchmarks.
struct DownloadSetup {
  DownloadSetup() {
    std::string body(kFileBytes, '\0');
    // Each byte is bits 24 to 31 of its index times a fixed odd number, so the body varies along
    // its length instead of being all zeros.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 2654435761u >> 24);
    server.route("GET", "/media/track.mp3", testsupport::Reply::text(std::move(body)));
    // The worker downloads into "temp" before moving the file, so that folder must exist first.
    std::filesystem::create_directories(folder.file("temp"));
    engine.configure(folder.path(), server.baseUrl(), server.baseUrl(), "1.0.0");
    engine.createWorkerPools();
  }
  // Pools are stopped here, before the members go; members are destroyed in reverse order, so the
  // server outlives the engine's workers.
  ~DownloadSetup() { engine.destroyPools(); }

  std::string url() const { return server.baseUrl() + "media/track.mp3"; }

  testsupport::TestServer server;
  Folder folder;
  core::RunningEngine engine;
};

// Built once, on the first call before any timed loop, so the 200 MB body and the server are
// shared and never timed.
DownloadSetup& Setup() {
  static DownloadSetup setup;
  return setup;
}

void BM_UzfDownloadWorker(benchmark::State& state) {
  DownloadSetup& setup = Setup();
  const std::string target = setup.folder.file("film_wav_dl/track.mp3");
  for (auto _ : state) {
    std::promise<void> done;
    // The promise lives for one iteration; the wait below returns only after the worker has
    // finished.
    core::JobFunction job = [&](int jobId) {
      handlers::UzfDownloadWorker(setup.engine, jobId);
      done.set_value();
    };
    if (!setup.engine.addDownloadJob("JsExt.UzfDownload", nullptr, job, 13, -1, setup.url(), "")) {
      state.SkipWithError("job refused");
      break;
    }
    done.get_future().wait();
    // A short or missing file stops the runs instead of being counted as a download.
    if (core::GetFileSize64(target) != static_cast<int64_t>(kFileBytes)) {
      state.SkipWithError("file incomplete");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void BM_CurlProgram(benchmark::State& state) {
  DownloadSetup& setup = Setup();
  const std::string target = setup.folder.file("curl_track.mp3");
  for (auto _ : state) {
    if (!bench::RunProgram({kCurl, "-s", "-o", target, setup.url()}) ||
        core::GetFileSize64(target) != static_cast<int64_t>(kFileBytes)) {
      state.SkipWithError("curl failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

// Real time, because the work runs on pool threads or in another process, which the main thread's
// CPU time would miss.
BENCHMARK(BM_UzfDownloadWorker)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(BM_CurlProgram)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::BestTimeReporter& reporter) {
    reporter.printRatio("200 MB download", "ours/curl", "BM_UzfDownloadWorker", "BM_CurlProgram",
                        1.2);
  });
}
