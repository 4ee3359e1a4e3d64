#pragma once
// "JsExt.GetMenu" (and its "#" names): the user's menu, fetched from the server and kept, or
// the kept one when the server cannot give it. The work runs on the FILE thread and answers
// [ok, menu] under the request's name.

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace handlers {

class GetMenuHandler : public RoutedDelegate<GetMenuHandler> {
 public:
  // No arguments read. On FILE: answers [true, menu] when GetPCMenuRequest brought a menu (it
  // is then kept); otherwise [true, the kept menu], or [false, ""] when none is kept.
  void onGetMenu(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                 CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr MessageRoute<GetMenuHandler> kRoutes[] = {
      {sql::kMsgGetMenu, &GetMenuHandler::onGetMenu},
  };
};

inline void RegisterGetMenuHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<GetMenuHandler>(set);
}

}  // namespace handlers
