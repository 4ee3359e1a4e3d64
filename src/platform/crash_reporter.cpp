#include "platform/crash_reporter.h"

#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/code_page.h"

namespace platform {

namespace {

struct Reporter {
  CallLog log;
  std::mutex mutex;
  bool installed = false;                 // guarded by mutex
  CrashCallback callback = nullptr;       // guarded by mutex
  std::optional<CrashReport> collecting;  // guarded by mutex; while a callback runs
};

Reporter& reporter() {
  static Reporter* r = new Reporter;
  return *r;
}

std::string Utf8(const std::u16string& text) { return WideToMultiByte(CodePage::kUtf8, text); }

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

}  // namespace

int CrashReporterInstall(const CrashInstallInfo& info) {
  reporter().log.add(
      "install", {Utf8(info.applicationName), Utf8(info.applicationVersion), Utf8(info.reportUrl),
                  info.callback ? "set" : "null", Hex(info.flags)});
  std::lock_guard<std::mutex> lock(reporter().mutex);
  if (reporter().installed) return -1;
  reporter().installed = true;
  reporter().callback = info.callback;
  return 0;
}

int CrashReporterUninstall() {
  reporter().log.add("uninstall");
  std::lock_guard<std::mutex> lock(reporter().mutex);
  if (!reporter().installed) return -1;
  reporter().installed = false;
  reporter().callback = nullptr;
  return 0;
}

int CrashReporterAddFile(const std::string& path, const std::string& destinationName,
                         const std::string& description, uint32_t flags) {
  reporter().log.add("add_file", {path, destinationName, description, Hex(flags)});
  std::lock_guard<std::mutex> lock(reporter().mutex);
  if (!reporter().installed || path.empty()) return -1;
  if (reporter().collecting) {
    reporter().collecting->files.push_back({path, destinationName, description, flags});
  }
  return 0;
}

int CrashReporterAddScreenshot(uint32_t flags, int jpegQuality) {
  reporter().log.add("add_screenshot", {Hex(flags), std::to_string(jpegQuality)});
  std::lock_guard<std::mutex> lock(reporter().mutex);
  if (!reporter().installed) return -1;
  if (reporter().collecting) reporter().collecting->screenshots.push_back({flags, jpegQuality});
  return 0;
}

std::vector<RecordedCall> CrashReporterCalls() { return reporter().log.calls(); }

void ResetCrashReporterForTesting() {
  std::lock_guard<std::mutex> lock(reporter().mutex);
  reporter().installed = false;
  reporter().callback = nullptr;
  reporter().collecting.reset();
  reporter().log.clear();
}

std::optional<CrashReport> RunCrashCallbackForTesting() {
  CrashCallback callback = nullptr;
  {
    std::lock_guard<std::mutex> lock(reporter().mutex);
    if (!reporter().installed || reporter().callback == nullptr) return std::nullopt;
    callback = reporter().callback;
    reporter().collecting = CrashReport();
  }
  bool answer = false;
  std::thread builder([&] { answer = callback(nullptr); });
  builder.join();
  std::lock_guard<std::mutex> lock(reporter().mutex);
  CrashReport report = reporter().collecting.value_or(CrashReport());
  reporter().collecting.reset();
  report.callbackAnswer = answer;
  return report;
}

}  // namespace platform
