/*
 * Answers the page's version check by asking the API server, on FILE, for the version info for the
 * current user's city and name. When the reply is ok, the parsed version number, remark, update
 * url and force flag go to the main window through a synchronous window message that points at a
 * stack record. The answer always has seven arguments: ok, five empty texts and false.
 */
#include "handlers/check_version_handler.h"

#include "core/running_engine.h"
#include "handlers/engine_of.h"
#include "handlers/version_info.h"
#include "platform/cef_thread.h"
#include "platform/window.h"
#include "webapi/teacher_get_version_request.h"

namespace handlers {

void CheckVersionHandler::onCheckVersion(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                         CefProcessId sourceProcess,
                                         CefRefPtr<CefProcessMessage> message) {
  if (PostUnlessOn(TID_FILE, this, &CheckVersionHandler::onCheckVersion, client, browser,
                   sourceProcess, CreateAnswer(message))) {
    return;
  }
  core::RunningEngine& engine = EngineOf(client);
  bool ok = false;
  webapi::TeacherGetVersionRequest request(engine.getApiUrl(), engine);
  request.setParams(engine.getCurUserCityId(), engine.getCurUserName());
  // If get fails or the result is not ok, no window message is sent and the page receives ok
  // false.
  if (request.get() && request.isResultOk()) {
    ok = true;
    VersionInfo info;
    info.versionNo = request.parseVersion(info.remark, info.updateUrl, info.forceUpdate);
    // UI never waits for FILE, so this synchronous send cannot lock up; the record lives on
    // this stack until the window has read it.
    if (void* window = engine.mainWindow) {
      // The record's size travels in the lParam next to its address.
      platform::SendMessage(static_cast<platform::HWND>(window), kVersionInfoMessage,
                            reinterpret_cast<platform::WPARAM>(&info),
                            static_cast<platform::LPARAM>(sizeof(VersionInfo)));
    }
  }
  CefRefPtr<CefProcessMessage> answer = CreateAnswer(message);
  CefRefPtr<CefListValue> arguments = answer->GetArgumentList();
  arguments->SetBool(0, ok);
  // Indexes 1 to 5 are always empty texts and index 6 is always false, whatever the server
  // returned.
  for (int i = 1; i <= 5; ++i) arguments->SetString(i, u"");
  arguments->SetBool(6, false);
  SendAnswer(browser, answer);
}

void RegisterCheckVersionHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<CheckVersionHandler>(set);
}

}  // namespace handlers
