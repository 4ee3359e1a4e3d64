// A 100 MB recording posted as a form to the loopback server by FormUploadJob, beside Debian's
// curl program (`curl -s -F file=@<file>` with the same fields and headers) on the same file and
// server. Prints the ours/curl time ratio after the runs.

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "best_time_reporter.h"
#include "core/running_engine.h"
#include "handlers/wav_upload_handler.h"
#include "run_program.h"
#include "temp_folder.h"
#include "tests/support/test_server.h"

namespace {

constexpr size_t kFileBytes = size_t{100} << 20;
constexpr char kCurl[] = "/usr/bin/curl";
constexpr char kUuid[] = "0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d";

using bench::Folder;

// The server, which counts the posts whose file part arrived whole, the recording and an
// engine with its upload pool; shared by both benchmarks.
struct UploadSetup {
  UploadSetup() {
    std::string body(kFileBytes, '\0');
    // Each byte is bits 24 to 31 of the index times a fixed multiplier, computed in size_t, so the
    // 104,857,600-byte file has fixed contents that still vary from byte to byte.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 2654435761u >> 24);
    const std::string item = std::string(kUuid) + "@42@a@r1@c@d@e";
    std::filesystem::create_directories(folder.file("task_wav_up/") + kUuid);
    recording = folder.file("task_wav_up/") + kUuid + "/" + item + ".mp3";
    std::ofstream(recording, std::ios::binary) << body;
    // The handler runs on the server side while a benchmark thread reads whole, hence the atomic;
    // it counts only posts whose file part is exactly kFileBytes, and it replies with a true
    // result either way.
    server.route("POST", "/index.do?action=sendData",
                 [this](const testsupport::RecordedRequest& request) {
                   const testsupport::FormPart* file = request.part("file");
                   if (file != nullptr && file->content.size() == kFileBytes) ++whole;
                   return testsupport::Reply::json(R"({"result":true})");
                 });
    engine.configure(folder.path(), server.baseUrl(), server.baseUrl(), "1.0.0");
    engine.createWorkerPools();
  }
  // Stopping the pools in the destructor body happens before any member is destroyed, so upload
  // workers end while the server and the recording still exist.
  ~UploadSetup() { engine.destroyPools(); }

  std::string url() const { return server.baseUrl() + "index.do?action=sendData"; }

  testsupport::TestServer server;
  Folder folder;
  std::string recording;
  core::RunningEngine engine;
  std::atomic<int> whole{0};
};

UploadSetup& Setup() {
  static UploadSetup setup;
  return setup;
}

// Queues one job per iteration and blocks until the job has returned from FormUploadJob; the wait
// also keeps done and the captured references alive for as long as the job uses them.
void BM_FormUploadJob(benchmark::State& state) {
  UploadSetup& setup = Setup();
  for (auto _ : state) {
    const int before = setup.whole.load();
    std::promise<void> done;
    core::JobFunction job = [&](int jobId) {
      handlers::FormUploadJob(setup.engine, jobId, handlers::UploadRow());  // no row to write
      done.set_value();
    };
    if (!setup.engine.addUploadJob("JsExt.WavUpload", nullptr, job, 42, kUuid, setup.recording,
                                   0)) {
      state.SkipWithError("job refused");
      break;
    }
    done.get_future().wait();
    // The server must have counted exactly one more whole file part; otherwise the run is marked
    // failed and the loop stops.
    if (setup.whole.load() != before + 1) {
      state.SkipWithError("file incomplete");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void BM_CurlProgram(benchmark::State& state) {
  UploadSetup& setup = Setup();
  for (auto _ : state) {
    const int before = setup.whole.load();
    // An empty Expect header keeps curl from waiting for a 100-continue reply before it sends the
    // body; success needs both RunProgram reporting success and one more whole file on the server.
    if (!bench::RunProgram({kCurl, "-s", "-H", "Expect:", "-F", "userId=42", "-F",
                            std::string("UUID=") + kUuid, "-F", "file=@" + setup.recording, "-F",
                            "submit=OK", setup.url()}) ||
        setup.whole.load() != before + 1) {
      state.SkipWithError("curl failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

// Real time, because the work runs on pool threads or in a child process that the benchmark
// thread's CPU time would not include; each repetition is a single upload.
BENCHMARK(BM_FormUploadJob)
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
    reporter.printRatio("100 MB form post", "ours/curl", "BM_FormUploadJob", "BM_CurlProgram", 1.2);
  });
}
