#pragma once
// CheckGrammarLibHandler: "JsExt.CheckGrammarLib" (and "#"-suffixed names) clears, once per run,
// the recorded paths of the grammar library items whose files are gone from disk, then answers
// [false]. The body runs on FILE.

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace handlers {

class CheckGrammarLibHandler : public RoutedDelegate<CheckGrammarLibHandler> {
 public:
  // Checks unless the engine's grammarLibChecked is set, which a check that ends without a
  // database failure sets. Answers [false] on every path.
  void onCheckGrammarLib(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                         CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr MessageRoute<CheckGrammarLibHandler> kRoutes[] = {
      {sql::kMsgCheckGrammarLib, &CheckGrammarLibHandler::onCheckGrammarLib},
  };
};

inline void RegisterCheckGrammarLibHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<CheckGrammarLibHandler>(set);
}

}  // namespace handlers
