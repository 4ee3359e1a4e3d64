/*
 * Raises the generation under the watchdogs' mutex and wakes every waiting watchdog, whose
 * predicate then sees the change.
 */
#include "shell/shutdown_watchdog_test_controls.h"

#include <mutex>

#include "shell/shutdown_watchdog_internal.h"

namespace shell {

void StandDownShutdownWatchdogsForTesting() {
  detail::Watchdogs& w = detail::watchdogs();
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    ++w.generation;
  }
  w.stoodDown.notify_all();
}

}  // namespace shell
