#pragma once
// The crash reporter stand-in: it records installation, removal and the files and screenshots
// added to a report. A test control (crash_reporter_test_controls.h) plays a crash: it runs
// the installed callback and answers what the callback added. Any thread.

#include <cstdint>
#include <string>

namespace platform {

// Called while a report is built; answers true to go on with the report.
using CrashCallback = bool (*)(void* state);

struct CrashInstallInfo {
  std::u16string applicationName;
  std::u16string applicationVersion;
  std::u16string reportUrl;  // where reports are sent
  CrashCallback callback = nullptr;
  uint32_t flags = 0;  // which handlers to install and how to send
};

// Installs crash reporting: 0, or -1 when it is already installed.
int CrashReporterInstall(const CrashInstallInfo& info);
// 0, or -1 when it is not installed.
int CrashReporterUninstall();
// Adds a file (path in the ANSI code page) to the report under destinationName (empty: its
// own name). 0, or -1 when crash reporting is not installed or path is empty.
int CrashReporterAddFile(const std::string& path, const std::string& destinationName,
                         const std::string& description, uint32_t flags);
// Adds a screenshot to the report. 0, or -1 when crash reporting is not installed.
int CrashReporterAddScreenshot(uint32_t flags, int jpegQuality);

}  // namespace platform
