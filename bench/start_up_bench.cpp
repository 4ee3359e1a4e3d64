// Engine start-up against a server that refuses connections and against a black hole (a
// listening socket that never answers), next to a start-up whose requests fail without any
// network; and the unit package scan of 20 types x 1,000 unit folders next to
// `find <root> -name __ovt__` on the same tree. Prints the ratios.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/engine_services.h"
#include "core/running_engine.h"
#include "core/unit_packages.h"
#include "run_program.h"
#include "shell/program_services.h"

namespace {

constexpr int kTypes = 20;
constexpr int kUnitsPerType = 1000;
// The longest a start-up may wait on a server that never answers: three clock requests and one
// changed-units request, each until its total time-out.
constexpr double kBlackHoleFloorSeconds = 3 * 16 + 4;

struct Setup {
  std::string root;
  std::string program;   // a program folder with an empty "unit_zip_dl"
  std::string unitRoot;  // the 20 x 1,000 tree
  std::string refusedUrl;
  std::string blackHoleUrl;
};

Setup& Files() {
  static Setup setup;
  return setup;
}

// A socket bound on a loopback port: listening but never accepting (a black hole: connections
// complete and requests are never answered), or not listening (connections are refused).
// Answers its base URL; the socket stays open for the run.
std::string LoopbackUrl(bool listening) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      (listening && ::listen(fd, 16) != 0) ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::fprintf(stderr, "cannot make a loopback socket\n");
    std::exit(1);
  }
  return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
}

// Each unit folder holds its marker and two package files, as a downloaded package does.
void MakeUnitTree(const std::string& root) {
  const int types[kTypes] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 91, 92};
  for (const int type : types) {
    for (int unit = 1; unit <= kUnitsPerType; ++unit) {
      const std::string folder = root + "/" + std::to_string(type) + "/" + std::to_string(unit);
      std::filesystem::create_directories(folder);
      std::ofstream(folder + "/__ovt__");
      std::ofstream(folder + "/list.xml") << "<xml/>";
      std::ofstream(folder + "/a.mp3") << "mp3";
    }
  }
}

// Requests that fail at once, without touching the network.
class NoNetwork : public core::EngineServices {
 public:
  explicit NoNetwork(core::RunningEngine&) {}
  bool pingServer() override { return false; }
  bool fetchModifiedUnits(const std::string&, std::vector<int>&, std::string&) override {
    return false;
  }
  void releaseEvalEngine() override {}
};

// One start-up per iteration on a fresh engine; shutdown is not timed.
template <typename Services>
void StartUpAgainst(benchmark::State& state, const std::string& serverUrl) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      core::RunningEngine engine;
      engine.configure(Files().program, serverUrl, serverUrl, "1.0.0");
      Services services(engine);
      state.ResumeTiming();
      engine.startUp("", services);
      state.PauseTiming();
      if (engine.isNetOnLine()) state.SkipWithError("the server answered");
      engine.shutDown();
    }
    state.ResumeTiming();
  }
}

void BM_StartUpWithoutNetwork(benchmark::State& state) {
  StartUpAgainst<NoNetwork>(state, Files().refusedUrl);
}

void BM_StartUpRefused(benchmark::State& state) {
  StartUpAgainst<shell::ProgramServices>(state, Files().refusedUrl);
}

void BM_StartUpBlackHole(benchmark::State& state) {
  StartUpAgainst<shell::ProgramServices>(state, Files().blackHoleUrl);
}

void BM_ScanUnitPackages(benchmark::State& state) {
  for (auto _ : state) {
    core::UnitPackageMap packages = core::ScanUnitPackages(Files().unitRoot);
    if (packages.size() != kTypes * kUnitsPerType) state.SkipWithError("scan missed units");
    benchmark::DoNotOptimize(packages);
  }
}

void BM_FindMarkers(benchmark::State& state) {
  for (auto _ : state) {
    if (!bench::RunProgram({"/usr/bin/find", Files().unitRoot, "-name", "__ovt__"})) {
      state.SkipWithError("find failed");
      return;
    }
  }
}

// Console output, keeping each benchmark's real time per iteration in seconds.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      seconds_[run.run_name.function_name] =
          run.real_accumulated_time / static_cast<double>(run.iterations);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double seconds(const std::string& name) const {
    auto it = seconds_.find(name);
    return it == seconds_.end() ? 0 : it->second;
  }
  void printRatio(const std::string& ours, const std::string& reference, double base) const {
    if (seconds(ours) <= 0 || base <= 0) return;
    std::printf("%-22s / %-28s = %.3f\n", ours.c_str(), reference.c_str(), seconds(ours) / base);
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string root = (std::filesystem::temp_directory_path() / "start-up-bench-XXXXXX").string();
  if (::mkdtemp(root.data()) == nullptr) return 1;
  Setup& files = Files();
  files.root = root;
  files.program = root + "/program";
  files.unitRoot = root + "/units";
  std::filesystem::create_directories(files.program + "/unit_zip_dl");
  MakeUnitTree(files.unitRoot);
  files.refusedUrl = LoopbackUrl(false);
  files.blackHoleUrl = LoopbackUrl(true);

  for (auto* bm : {benchmark::RegisterBenchmark("StartUpWithoutNetwork", BM_StartUpWithoutNetwork),
                   benchmark::RegisterBenchmark("StartUpRefused", BM_StartUpRefused),
                   benchmark::RegisterBenchmark("ScanUnitPackages", BM_ScanUnitPackages),
                   benchmark::RegisterBenchmark("find -name __ovt__", BM_FindMarkers)}) {
    bm->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
  }
  // One start-up against the black hole takes the whole time-out floor.
  benchmark::RegisterBenchmark("StartUpBlackHole", BM_StartUpBlackHole)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nratios (lower is better):\n");
  reporter.printRatio("StartUpRefused", "StartUpWithoutNetwork",
                      reporter.seconds("StartUpWithoutNetwork"));
  reporter.printRatio("StartUpBlackHole", "time-out floor (52 s)", kBlackHoleFloorSeconds);
  reporter.printRatio("ScanUnitPackages", "find -name __ovt__",
                      reporter.seconds("find -name __ovt__"));
  benchmark::Shutdown();
  std::filesystem::remove_all(root);
  return 0;
}
