#pragma once
// CheckLexiconLibHandler: takes "JsExt.CheckLexiconLib" but answers nothing yet; its work arrives
// later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace handlers {

class CheckLexiconLibHandler : public PendingHandler {
 public:
  CheckLexiconLibHandler() : PendingHandler({sql::kMsgCheckLexiconLib}) {}
};

inline void RegisterCheckLexiconLibHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<CheckLexiconLibHandler>(set);
}

}  // namespace handlers
