#include "shell/shutdown_watchdog.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/crash_reporter.h"
#include "platform/process_exit.h"

namespace shell {

namespace {

struct Watch {
  std::mutex mutex;
  std::condition_variable stoodDown;
  uint64_t generation = 0;  // guarded by mutex; raised by each stand-down
};

// Never destroyed: a watchdog may still wait on it while the process exits.
Watch& watch() {
  static Watch* w = new Watch;
  return *w;
}

}  // namespace

void StartShutdownWatchdog(int delayMs) {
  uint64_t generation;
  {
    std::lock_guard<std::mutex> lock(watch().mutex);
    generation = watch().generation;
  }
  std::thread([generation, delayMs] {
    Watch& w = watch();
    {
      std::unique_lock<std::mutex> lock(w.mutex);
      if (w.stoodDown.wait_for(lock, std::chrono::milliseconds(delayMs),
                               [&] { return w.generation != generation; })) {
        return;
      }
    }
    platform::CrashReporterUninstall();
    platform::TerminateCurrentProcess(-1);
  }).detach();
}

void StandDownShutdownWatchdogsForTesting() {
  {
    std::lock_guard<std::mutex> lock(watch().mutex);
    ++watch().generation;
  }
  watch().stoodDown.notify_all();
}

}  // namespace shell
