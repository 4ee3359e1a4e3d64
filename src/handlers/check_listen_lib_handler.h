#pragma once
// CheckListenLibHandler: takes "JsExt.CheckListenLib" but answers nothing yet; its work arrives
// later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace handlers {

class CheckListenLibHandler : public PendingHandler {
 public:
  CheckListenLibHandler() : PendingHandler({sql::kMsgCheckListenLib}) {}
};

inline void RegisterCheckListenLibHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<CheckListenLibHandler>(set);
}

}  // namespace handlers
