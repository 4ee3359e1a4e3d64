#pragma once
// "JsExt.GetIntegrationValue" (and its "#" names): the user's points per relation of an action
// kind; every name beginning with "JsExt.GetSpecialTrainList": the special-training list of a
// book. The work runs on the FILE thread and answers [ok, text] under the request's name.

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace handlers {

class GetIntegrationValueHandler : public RoutedDelegate<GetIntegrationValueHandler> {
 public:
  // Arguments: actionType (integer), relationIds (text, ids joined by "@"); a request with
  // other arguments is dropped unanswered. On FILE: fetches the points
  // (GetIntegrationValueRequest on the second server) and answers [true, "<id>:<value>;..."]
  // once they were saved; [false, ""] when the transfer failed, the reply's code was not 0 or
  // the save failed.
  void onGetIntegrationValue(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                             CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);
  // Argument: bookId (integer); other arguments are dropped unanswered. On FILE: answers
  // [true, the whole reply as compact JSON] when the server's list arrived with code 0 and a
  // "data" array; [false, ""] otherwise.
  void onGetSpecialTrainList(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                             CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr MessageRoute<GetIntegrationValueHandler> kRoutes[] = {
      {sql::kMsgGetIntegrationValue, &GetIntegrationValueHandler::onGetIntegrationValue},
      {PlainPrefix(sql::kMsgGetSpecialTrainList),
       &GetIntegrationValueHandler::onGetSpecialTrainList},
  };
};

inline void RegisterGetIntegrationValueHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<GetIntegrationValueHandler>(set);
}

}  // namespace handlers
