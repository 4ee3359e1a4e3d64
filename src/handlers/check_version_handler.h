#pragma once
// CheckVersionHandler: takes "JsExt.CheckVersion" but answers nothing yet; its work arrives later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace handlers {

class CheckVersionHandler : public PendingHandler {
 public:
  CheckVersionHandler() : PendingHandler({sql::kMsgCheckVersion}) {}
};

inline void RegisterCheckVersionHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<CheckVersionHandler>(set);
}

}  // namespace handlers
