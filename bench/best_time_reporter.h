#pragma once
// A console reporter that keeps each benchmark's best real time per iteration, so that a
// benchmark program can print its side-by-side ratios after the runs.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

class BestTimeReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const double time = run.GetAdjustedRealTime();
      auto [entry, added] = times_.emplace(run.run_name.function_name, time);
      if (!added && time < entry->second) entry->second = time;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The best real time of the benchmark named name in ms; 0 when it did not run.
  double best(const std::string& name) const {
    auto it = times_.find(name);
    return it == times_.end() ? 0.0 : it->second;
  }

  // Prints "<what>: <label> = <ratio> (best <ours> ms / <reference> ms; goal <= <goal>: met)";
  // nothing when either benchmark did not run. label names the ratio, e.g. "ours/sqlite3".
  void printRatio(const char* what, const char* label, const std::string& ours,
                  const std::string& reference, double goal) const {
    auto a = times_.find(ours);
    auto b = times_.find(reference);
    if (a == times_.end() || b == times_.end() || b->second <= 0) return;
    const double ratio = a->second / b->second;
    std::printf("%s: %s = %.2f (best %.2f ms / %.2f ms; goal <= %g: %s)\n", what, label, ratio,
                a->second, b->second, goal, ratio <= goal ? "met" : "missed");
  }

 private:
  std::map<std::string, double> times_;
};

// The main of a side-by-side benchmark program: runs the benchmarks asked for on the command line,
// then lets report print its ratios from the best times.
inline int RunAndReport(int argc, char** argv,
                        const std::function<void(const BestTimeReporter&)>& report) {
  benchmark::Initialize(&argc, argv);
  BestTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  report(reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
