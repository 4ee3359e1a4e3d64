#pragma once
// CheckVersionHandler: "JsExt.CheckVersion" asks the second server for the version offered to
// the current user and hands it to the main window, which decides about an update; the page
// learns only whether the request succeeded. The name test runs on UI, the request on FILE.
// No state.

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace handlers {

class CheckVersionHandler : public RoutedDelegate<CheckVersionHandler> {
 public:
  // Asks with the user's city id and name. When the server answered "result" true and the
  // engine has a main window, sends it kVersionInfoMessage with the VersionInfo read (an empty
  // versionNo when the reply lacked a text) and waits until the window has handled it.
  // Answers [ok, "", "", "", "", "", false]. Reads no argument.
  void onCheckVersion(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                      CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr MessageRoute<CheckVersionHandler> kRoutes[] = {
      {sql::kMsgCheckVersion, &CheckVersionHandler::onCheckVersion},
  };
};

void RegisterCheckVersionHandler(ProcessMessageDelegateSet& set);

}  // namespace handlers
