#pragma once
// Crash reporting of the program: installed by the program entry before the browser engine
// starts and uninstalled on every way out of the process (orderly shutdown, the shutdown
// watchdog, the update tool's shutdown request).

namespace shell {

// The address crash reports are sent to: the API server's "index.do?action=sendErr".
extern const char16_t kCrashReportUrl[];

// Installs crash reporting with the program's name, version, report address and CrashCallback,
// every handler on and the report sent in binary. The crash reporter's answer is not used.
void InstallCrashReporting();

// Called by the crash reporter, on its own thread, while it builds a report: adds a JPEG
// screenshot of the main window and every "*.db" file of the program folder except "utf.db".
// Always answers true, so the report goes on.
bool CrashCallback(void* state);

}  // namespace shell
