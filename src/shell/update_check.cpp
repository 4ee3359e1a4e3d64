/*
 * Decides from the server's version answer whether an update exists and, when it does, stores it
 * in the engine and hands its feed to the update tool. CheckVersionAtStart asks through
 * GetVersionRequest, applies UpdateRuleHolds and then StartUpdateToolCheck. SetUpUpdateTool, run
 * earlier, registers CanShutdown and UpdateShutdownRequest as the tool's callbacks.
 */
#include "shell/update_check.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/crash_reporter.h"
#include "platform/process_exit.h"
#include "platform/update_tool.h"
#include "webapi/get_version_request.h"

namespace shell {

namespace {

constexpr char16_t kCompanyName[] = u"Quillane";
constexpr char16_t kProductName[] = u"Orvinta教师端";
constexpr char16_t kProductVersion[] = u"1.0";
// The program's own version: the version text "v1.1" without its letter.
constexpr double kOwnVersion = 1.1;
constexpr double kVersionEpsilon = 1.1920928955078125e-07;

// The update tool may always shut the program down.
int CanShutdown() { return 1; }

}  // namespace

bool UpdateRuleHolds(const std::string& versionNo, const std::string& updateUrl) {
  // The exact own version is refused before any number is read.
  if (versionNo == "v1.1" || versionNo == "V1.1") return false;
  if (updateUrl.empty() || versionNo.size() < 3) return false;
  // The first character is skipped whatever it is.
  const double version = std::atof(versionNo.c_str() + 1);
  // The epsilon keeps near-equal readings out: "v1.1000001" lies within it of 1.1, and
  // "v1.1000002" lies beyond it.
  return version > kOwnVersion && std::fabs(version - kOwnVersion) > kVersionEpsilon;
}

void SetUpUpdateTool() {
  platform::UpdaterSetAppDetails(kCompanyName, kProductName, kProductVersion);
  platform::UpdaterSetAutomaticCheckForUpdates(0);
  platform::UpdaterSetCanShutdownCallback(CanShutdown);
  platform::UpdaterSetShutdownRequestCallback(UpdateShutdownRequest);
}

void StartUpdateToolCheck(const std::string& feedUrl) {
  platform::UpdaterSetFeedUrl(feedUrl);
  platform::UpdaterInit();
  platform::UpdaterCheckUpdateWithoutUi();
}

void SleepFor(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool CheckVersionAtStart(core::RunningEngine& engine, const Sleeper& sleep) {
  if (!engine.isNetOnLine()) return false;
  std::string versionNo;
  std::string remark;
  std::string updateUrl;
  int isForcibly = 0;
  bool answered = false;
  for (int attempt = 1; attempt <= kVersionTries; ++attempt) {
    if (attempt > 1) sleep(kVersionPauseMs);
    if (answered) continue;  // the pauses are kept after an early answer
    webapi::GetVersionRequest request(engine.getServerUrl(), engine);
    if (request.get() && request.isResultOk()) {
      answered = true;
      // parseVersion fills remark, updateUrl and isForcibly as it returns the version text.
      versionNo = request.parseVersion(remark, updateUrl, isForcibly);
    }
  }
  // With no answer versionNo and updateUrl stay empty, so the rule fails.
  if (!UpdateRuleHolds(versionNo, updateUrl)) return false;
  engine.setUpdateInfo(isForcibly == 0, versionNo, remark);
  StartUpdateToolCheck(updateUrl);
  return true;
}

void UpdateShutdownRequest() {
  platform::CrashReporterUninstall();
  platform::TerminateCurrentProcess(0);
}

}  // namespace shell
