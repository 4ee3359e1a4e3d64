#pragma once
// GorvaneHandler: "JsExt.Gorvane" scores an oral-test answer set with the outside evaluator
// (GorvaneRunner). The arguments are checked on UI; a well-formed request runs on FILE, where
// the evaluator's run blocks the thread, and is answered there under its own name. No state.

#include <string>

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"
#include "speech/gorvane_runner.h"

namespace speech {

class GorvaneHandler : public handlers::RoutedDelegate<GorvaneHandler> {
 public:
  // Integers time-out in seconds (0: no limit), unit id and unit type; texts extra task file
  // and evaluation task file (relative to the unit's package folder); ten texts, the answer
  // recordings' ids in "temp" ("" for none). Answers a bool, true when the evaluator ran and
  // printed a complete evaluation, and the JSON of GorvaneResultJson. False with every value
  // empty at once when the arguments do not fit; false as well, with nothing copied or run,
  // when a task path leads out of the package folder or an answer id is not a UUID.
  void onGorvane(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                 CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr handlers::MessageRoute<GorvaneHandler> kRoutes[] = {
      {sql::kMsgGorvane, &GorvaneHandler::onGorvane},
  };
};

// The result as one compact JSON object of the 46 result keys in order, each a string, in the
// ANSI code page. Written from the texts' UTF-8 form so that a double-byte character whose
// second byte is "\" stays one character.
std::string GorvaneResultJson(const GorvaneResult& result);

inline void RegisterGorvaneHandler(handlers::ProcessMessageDelegateSet& set) {
  handlers::RegisterDelegate<GorvaneHandler>(set);
}

}  // namespace speech
