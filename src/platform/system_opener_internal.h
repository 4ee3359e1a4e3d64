#pragma once
// The system opener's launcher hook, shared with its test controls; not for the program's
// code.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// Runs the opener's argument vector in place of starting a process; answers whether it
// started.
using SystemLauncher = std::function<bool(const std::vector<std::string>& argv)>;

}  // namespace platform

namespace platform::detail {

struct LauncherHook {
  std::mutex mutex;
  SystemLauncher launcher;  // guarded by mutex; null: start the process
};
// Never destroyed.
LauncherHook& launcherHook();

}  // namespace platform::detail
