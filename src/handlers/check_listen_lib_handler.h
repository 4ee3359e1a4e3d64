#pragma once
// CheckListenLibHandler: "JsExt.CheckListenLib" (and "#"-suffixed names) clears, once per run, the
// recorded paths of the listen library items whose files are gone from disk, then answers [false].
// The body runs on FILE.

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace handlers {

class CheckListenLibHandler : public RoutedDelegate<CheckListenLibHandler> {
 public:
  // Checks unless the engine's listenLibChecked is set, which a check that ends without a
  // database failure sets. Answers [false] on every path.
  void onCheckListenLib(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                        CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr MessageRoute<CheckListenLibHandler> kRoutes[] = {
      {sql::kMsgCheckListenLib, &CheckListenLibHandler::onCheckListenLib},
  };
};

inline void RegisterCheckListenLibHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<CheckListenLibHandler>(set);
}

}  // namespace handlers
