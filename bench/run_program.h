#pragma once
// Runs a reference tool the way the benchmarks compare against it: an argument vector, no shell.

#include <string>
#include <vector>

#include "platform/child_process.h"

namespace bench {

// Runs argv (argv[0] the program's path) to its end; true when it exited with 0.
inline bool RunProgram(const std::vector<std::string>& argv) {
  platform::ChildProcess child;
  return child.start(argv, "") && child.wait(0) == platform::ChildProcess::WaitResult::kExited &&
         child.exitCode() == 0;
}

}  // namespace bench
