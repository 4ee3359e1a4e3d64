#pragma once
// GetVersionHandler: "JsExt.GetVersion" asks the API server for the newest client version. The
// name test runs on UI, the request on FILE. No state.

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace handlers {

class GetVersionHandler : public RoutedDelegate<GetVersionHandler> {
 public:
  // Answers [ok, versionNo, remark, updateUrl, isForcibly]: ok when the server answered
  // "result" true (the texts then as it gave them, empty when it gave none; isForcibly 0
  // unless it gave an integer); [false, "", "", "", 0] otherwise. Reads no argument.
  void onGetVersion(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                    CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr MessageRoute<GetVersionHandler> kRoutes[] = {
      {sql::kMsgGetVersion, &GetVersionHandler::onGetVersion},
  };
};

void RegisterGetVersionHandler(ProcessMessageDelegateSet& set);

}  // namespace handlers
