/*
 * Each watchdog thread takes the stand-down generation at its start and waits on the shared
 * condition variable for up to delayMs. It stands down if the generation changes within that time,
 * and otherwise ends the process.
 */
#include "shell/shutdown_watchdog.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/crash_reporter.h"
#include "platform/process_exit.h"
#include "shell/shutdown_watchdog_internal.h"

namespace shell {

void StartShutdownWatchdog(int delayMs) {
  uint64_t generation;
  {
    std::lock_guard<std::mutex> lock(detail::watchdogs().mutex);
    // A stand-down after this read still stops the new thread, since its predicate compares
    // against this value.
    generation = detail::watchdogs().generation;
  }
  std::thread([generation, delayMs] {
    detail::Watchdogs& w = detail::watchdogs();
    {
      std::unique_lock<std::mutex> lock(w.mutex);
      // The predicate form ignores spurious wake-ups, and wait_for answers true only when the
      // generation moved.
      if (w.stoodDown.wait_for(lock, std::chrono::milliseconds(delayMs),
                               [&] { return w.generation != generation; })) {
        return;
      }
    }
    platform::CrashReporterUninstall();
    platform::TerminateCurrentProcess(-1);
  }).detach();
}

namespace detail {

Watchdogs& watchdogs() {
  static Watchdogs* w = new Watchdogs;
  return *w;
}

}  // namespace detail

}  // namespace shell
