#include "shell/crash_reporting.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/crash_reporter.h"
#include "platform/program_folder.h"

namespace shell {

namespace {

constexpr char16_t kApplicationName[] = u"Orvinta教师端程序";
constexpr char16_t kApplicationVersion[] = u"1.1";
// Every exception and signal handler (0x1FFF) and a binary-encoded upload (0x4000); the
// reporter shows its own dialog.
constexpr uint32_t kInstallFlags = 0x5FFF;
// The main window only (1), as JPEG (8).
constexpr uint32_t kScreenshotFlags = 9;
constexpr int kScreenshotQuality = 95;
// The reporter copies the file when it builds the report.
constexpr uint32_t kCopyFileFlag = 1;
constexpr char kDatabaseSuffix[] = ".db";
// The word list shipped with the program: large and the same on every machine.
constexpr char kSkippedDatabase[] = "utf.db";

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

const char16_t kCrashReportUrl[] = u"" BREVALLE_API_BASE_URL "index.do?action=sendErr";

void InstallCrashReporting() {
  platform::CrashInstallInfo info;
  info.applicationName = kApplicationName;
  info.applicationVersion = kApplicationVersion;
  info.reportUrl = kCrashReportUrl;
  info.callback = CrashCallback;
  info.flags = kInstallFlags;
  platform::CrashReporterInstall(info);
}

bool CrashCallback(void*) {
  platform::CrashReporterAddScreenshot(kScreenshotFlags, kScreenshotQuality);
  const std::string folder = platform::ProgramFolder();
  if (folder.empty()) return true;
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code typeError;
    if (it->is_directory(typeError)) continue;
    const std::string name = it->path().filename().string();
    if (EndsWith(name, kDatabaseSuffix) && name != kSkippedDatabase) names.push_back(name);
  }
  // The folder lists its files in no fixed order; reports list them by name.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    platform::CrashReporterAddFile(folder + "/" + name, "", "db file", kCopyFileFlag);
  }
  return true;
}

}  // namespace shell
