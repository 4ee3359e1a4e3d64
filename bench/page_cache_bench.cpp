// A 20 MB page from the loopback server, fetched into the remote-page cache by PageCacheJob
// (scrambled, into its cache folder, then renamed) beside Debian's curl program
// (`curl -s -o <file>`) on the same URL. Prints the ours/curl time ratio after the runs.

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
#include "run_program.h"
#include "shell/page_cache.h"
#include "temp_folder.h"
#include "tests/support/test_server.h"

namespace {

constexpr size_t kFileBytes = size_t{20} << 20;
constexpr char kCurl[] = "/usr/bin/curl";
using bench::Folder;

// The server and the program folder, shared by both benchmarks.
struct DownloadSetup {
  DownloadSetup() {
    std::string body(kFileBytes, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 2654435761u >> 24);
    server.route("GET", "/big/page.html", testsupport::Reply::html(std::move(body)));
    engine.configure(folder.path(), server.baseUrl(), server.baseUrl(), "1.0.0");
    engine.createWorkerPools();
  }
  ~DownloadSetup() { engine.destroyPools(); }

  std::string url() const { return server.baseUrl() + "big/page.html"; }

  testsupport::TestServer server;
  Folder folder;
  core::RunningEngine engine;
};

DownloadSetup& Setup() {
  static DownloadSetup setup;
  return setup;
}

void BM_PageCacheJob(benchmark::State& state) {
  DownloadSetup& setup = Setup();
  static int run = 0;  // across repetitions too
  for (auto _ : state) {
    // Each run a new address: a stored one would not be fetched again.
    const std::string url = setup.url() + "?run=" + std::to_string(++run);
    std::promise<void> done;
    core::JobFunction job = [&](int jobId) {
      shell::PageCacheJob(setup.engine, jobId);
      done.set_value();
    };
    if (!setup.engine.addCacheJob(job, 1, url)) {
      state.SkipWithError("job refused");
      break;
    }
    done.get_future().wait();
    const std::string file = shell::PageCacheFile(setup.folder.path(), 1,
                                                  shell::EscapedKeyOf(shell::PageKeyOf(url, -1)));
    if (core::GetFileSize64(file) != static_cast<int64_t>(kFileBytes)) {
      state.SkipWithError("file incomplete");
      break;
    }
    state.PauseTiming();
    std::remove(file.c_str());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void BM_CurlProgram(benchmark::State& state) {
  DownloadSetup& setup = Setup();
  const std::string target = setup.folder.file("curl_page.html");
  for (auto _ : state) {
    if (!bench::RunProgram({kCurl, "-s", "-o", target, setup.url()}) ||
        core::GetFileSize64(target) != static_cast<int64_t>(kFileBytes)) {
      state.SkipWithError("curl failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

BENCHMARK(BM_PageCacheJob)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(10);
BENCHMARK(BM_CurlProgram)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(10);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::BestTimeReporter& reporter) {
    reporter.printRatio("20 MB page", "ours/curl", "BM_PageCacheJob", "BM_CurlProgram", 1.5);
  });
}
