/*
 * Fetches the newest version from the engine's server url on the FILE thread and answers the page
 * with five values: ok, version number, remark, update url and the forcing flag.
 */
#include "handlers/get_version_handler.h"

#include <string>

#include "core/running_engine.h"
#include "core/text.h"
#include "handlers/engine_of.h"
#include "platform/cef_thread.h"
#include "webapi/get_version_request.h"

namespace handlers {

void GetVersionHandler::onGetVersion(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                     CefProcessId sourceProcess,
                                     CefRefPtr<CefProcessMessage> message) {
  if (PostUnlessOn(TID_FILE, this, &GetVersionHandler::onGetVersion, client, browser, sourceProcess,
                   CreateAnswer(message))) {
    return;
  }
  core::RunningEngine& engine = EngineOf(client);
  bool ok = false;
  std::string versionNo;
  std::string remark;
  std::string updateUrl;
  // These defaults are what the page gets on failure; parseVersion replaces them only after the
  // request succeeded and its result was true.
  int isForcibly = 0;
  webapi::GetVersionRequest request(engine.getServerUrl(), engine);
  // ok follows the transfer and the result alone; the version text parseVersion returns may still
  // be empty.
  if (request.get() && request.isResultOk()) {
    ok = true;
    versionNo = request.parseVersion(remark, updateUrl, isForcibly);
  }
  CefRefPtr<CefProcessMessage> answer = CreateAnswer(message);
  CefRefPtr<CefListValue> arguments = answer->GetArgumentList();
  arguments->SetBool(0, ok);
  arguments->SetString(1, core::AnsiToWide(versionNo));
  arguments->SetString(2, core::AnsiToWide(remark));
  arguments->SetString(3, core::AnsiToWide(updateUrl));
  arguments->SetInt(4, isForcibly);
  SendAnswer(browser, answer);
}

void RegisterGetVersionHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<GetVersionHandler>(set);
}

}  // namespace handlers
