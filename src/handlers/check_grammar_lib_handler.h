#pragma once
// CheckGrammarLibHandler: takes "JsExt.CheckGrammarLib" but answers nothing yet; its work arrives
// later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace handlers {

class CheckGrammarLibHandler : public PendingHandler {
 public:
  CheckGrammarLibHandler() : PendingHandler({sql::kMsgCheckGrammarLib}) {}
};

inline void RegisterCheckGrammarLibHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<CheckGrammarLibHandler>(set);
}

}  // namespace handlers
