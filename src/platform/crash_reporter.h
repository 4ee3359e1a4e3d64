#pragma once
// The crash reporter stand-in: it records installation, removal and the files and screenshots
// added to a report. A test control plays a crash: it runs the installed callback and
// answers what the callback added. Any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/call_log.h"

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

// Test controls. Every call so far, oldest first: texts as UTF-8 (file texts as given),
// numbers in decimal (flags in hexadecimal with "0x"), the callback as "set" or "null".
std::vector<RecordedCall> CrashReporterCalls();
// Uninstalls and forgets the calls.
void ResetCrashReporterForTesting();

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
struct CrashReport {
  bool callbackAnswer = false;
  std::vector<CrashFile> files;              // added while the callback ran, in order
  std::vector<CrashScreenshot> screenshots;  // likewise
};
// Plays a crash: runs the installed callback on a thread of its own and answers what it
// added; nullopt when crash reporting is not installed or has no callback.
std::optional<CrashReport> RunCrashCallbackForTesting();

}  // namespace platform
