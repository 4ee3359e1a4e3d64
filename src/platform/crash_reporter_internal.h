#pragma once
// The crash reporter's state, shared with its test controls; not for the program's code.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/call_log.h"
#include "platform/crash_reporter.h"

namespace platform {

struct CrashFile {
  std::string path;
  std::string destinationName;
  std::string description;
  uint32_t flags = 0;
};
struct CrashScreenshot {
  uint32_t flags = 0;
  int jpegQuality = 0;
};
// What a crash callback added to the report, and its answer.
struct CrashReport {
  bool callbackAnswer = false;
  std::vector<CrashFile> files;              // added while the callback ran, in order
  std::vector<CrashScreenshot> screenshots;  // likewise
};

}  // namespace platform

namespace platform::detail {

struct CrashReporterState {
  CallLog log;
  std::mutex mutex;
  bool installed = false;                 // guarded by mutex
  CrashCallback callback = nullptr;       // guarded by mutex
  std::optional<CrashReport> collecting;  // guarded by mutex; while a callback runs
};
// Never destroyed.
CrashReporterState& crashReporter();

}  // namespace platform::detail
