#pragma once
// Test controls of the crash reporter stand-in; only test binaries link them. Any thread.

#include <optional>
#include <vector>

#include "platform/call_log.h"
#include "platform/crash_reporter_internal.h"

namespace platform {

// Every call so far, oldest first: texts as UTF-8 (file texts as given), numbers in decimal
// (flags in hexadecimal with "0x"), the callback as "set" or "null".
std::vector<RecordedCall> CrashReporterCalls();
// Uninstalls and forgets the calls.
void ResetCrashReporterForTesting();

// Plays a crash: runs the installed callback on a thread of its own and answers what it
// added; nullopt when crash reporting is not installed or has no callback.
std::optional<CrashReport> RunCrashCallbackForTesting();

}  // namespace platform
