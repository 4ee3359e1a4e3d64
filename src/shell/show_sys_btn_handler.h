#pragma once
// "JsExt.ShowSysBtn" (and its "#" names): the page shows or hides the main window's three
// title-bar buttons. The work runs on the FILE thread; it posts the main window a command and
// answers [posted] under the request's name.

#include <cstdint>

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"
#include "shell/main_window.h"

namespace shell {

class ShowSysBtnHandler : public handlers::RoutedDelegate<ShowSysBtnHandler> {
 public:
  // With exactly one boolean argument show: posts WM_COMMAND with kShowSysButtonsCommand (show
  // true) or kHideSysButtonsCommand to the main window of client (a BrowserClient) and answers
  // [true] when it was posted, [false] when there is no such window. With other arguments
  // nothing is done and nothing answered; without a browser nothing is answered.
  void onShowSysBtn(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                    CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  // Takes "JsExt.ShowSysBtn" and the names beginning with "JsExt.ShowSysBtn#".
  static constexpr handlers::MessageRoute<ShowSysBtnHandler> kRoutes[] = {
      {sql::kMsgShowSysBtn, &ShowSysBtnHandler::onShowSysBtn},
  };
};

void RegisterShowSysBtnHandler(handlers::ProcessMessageDelegateSet& set);

}  // namespace shell
