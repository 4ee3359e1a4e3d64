#pragma once
// CheckLexiconLibHandler: "JsExt.CheckLexiconLib" (and "#"-suffixed names) clears, once per run,
// the recorded paths of the lexicon library items whose files are gone from disk, then answers
// [false]. The body runs on FILE.

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace handlers {

class CheckLexiconLibHandler : public RoutedDelegate<CheckLexiconLibHandler> {
 public:
  // Checks unless the engine's lexiconLibChecked is set, which a check that ends without a
  // database failure sets. Answers [false] on every path.
  void onCheckLexiconLib(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                         CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr MessageRoute<CheckLexiconLibHandler> kRoutes[] = {
      {sql::kMsgCheckLexiconLib, &CheckLexiconLibHandler::onCheckLexiconLib},
  };
};

inline void RegisterCheckLexiconLibHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<CheckLexiconLibHandler>(set);
}

}  // namespace handlers
