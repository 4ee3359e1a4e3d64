#include "platform/crash_reporter.h"

#include <cstdio>
#include <mutex>

#include "platform/code_page.h"
#include "platform/crash_reporter_internal.h"

namespace platform {

using detail::crashReporter;

namespace {

std::string Utf8(const std::u16string& text) { return WideToMultiByte(CodePage::kUtf8, text); }

// Upper-case hex with "0x", e.g. 0x5FFF for 24575; 16 chars hold "0x", the eight digits of any
// uint32_t and the terminating zero.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

}  // namespace

int CrashReporterInstall(const CrashInstallInfo& info) {
  crashReporter().log.add(
      "install", {Utf8(info.applicationName), Utf8(info.applicationVersion), Utf8(info.reportUrl),
                  info.callback ? "set" : "null", Hex(info.flags)});
  std::lock_guard<std::mutex> lock(crashReporter().mutex);
  // A second install is refused and keeps the first callback.
  if (crashReporter().installed) return -1;
  crashReporter().installed = true;
  crashReporter().callback = info.callback;
  return 0;
}

int CrashReporterUninstall() {
  crashReporter().log.add("uninstall");
  std::lock_guard<std::mutex> lock(crashReporter().mutex);
  if (!crashReporter().installed) return -1;
  crashReporter().installed = false;
  crashReporter().callback = nullptr;
  return 0;
}

int CrashReporterAddFile(const std::string& path, const std::string& destinationName,
                         const std::string& description, uint32_t flags) {
  crashReporter().log.add("add_file", {path, destinationName, description, Hex(flags)});
  std::lock_guard<std::mutex> lock(crashReporter().mutex);
  if (!crashReporter().installed || path.empty()) return -1;
  // `collecting` holds a report only while a crash callback runs; outside that time the call
  // answers 0 but nothing is kept.
  if (crashReporter().collecting) {
    crashReporter().collecting->files.push_back({path, destinationName, description, flags});
  }
  return 0;
}

int CrashReporterAddScreenshot(uint32_t flags, int jpegQuality) {
  crashReporter().log.add("add_screenshot", {Hex(flags), std::to_string(jpegQuality)});
  std::lock_guard<std::mutex> lock(crashReporter().mutex);
  if (!crashReporter().installed) return -1;
  if (crashReporter().collecting)
    crashReporter().collecting->screenshots.push_back({flags, jpegQuality});
  return 0;
}

namespace detail {

CrashReporterState& crashReporter() {
  // Allocated once and never freed, so it stays usable during static destruction; the
  // function-local static is initialised exactly once even when threads make the first call
  // together.
  static CrashReporterState* r = new CrashReporterState;
  return *r;
}

}  // namespace detail

}  // namespace platform
