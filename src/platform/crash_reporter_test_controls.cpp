/*
 * Gives tests reach into the reporter's shared state: reading the call log, resetting state and
 * log, and playing a crash.
 */
#include "platform/crash_reporter_test_controls.h"

#include <mutex>
#include <thread>

namespace platform {

std::vector<RecordedCall> CrashReporterCalls() { return detail::crashReporter().log.calls(); }

void ResetCrashReporterForTesting() {
  detail::CrashReporterState& r = detail::crashReporter();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.installed = false;
  r.callback = nullptr;
  r.collecting.reset();
  r.log.clear();
}

std::optional<CrashReport> RunCrashCallbackForTesting() {
  detail::CrashReporterState& r = detail::crashReporter();
  // The callback is copied out and the mutex released before it runs, because the callback calls
  // CrashReporterAddFile and CrashReporterAddScreenshot, which take the same mutex; holding it
  // here would deadlock.
  CrashCallback callback = nullptr;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!r.installed || r.callback == nullptr) return std::nullopt;
    callback = r.callback;
    r.collecting = CrashReport();
  }
  bool answer = false;
  // `answer` is written on the builder thread, and join makes that write visible here before it is
  // read.
  std::thread builder([&] { answer = callback(nullptr); });
  builder.join();
  std::lock_guard<std::mutex> lock(r.mutex);
  // If `collecting` was reset while the callback ran, for example by ResetCrashReporterForTesting,
  // an empty report is answered instead of throwing.
  CrashReport report = r.collecting.value_or(CrashReport());
  r.collecting.reset();
  report.callbackAnswer = answer;
  return report;
}

}  // namespace platform
