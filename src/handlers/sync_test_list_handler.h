#pragma once
// SyncTestListHandler: takes "JsExt.SyncTestList" but answers nothing yet; its work arrives later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace handlers {

class SyncTestListHandler : public PendingHandler {
 public:
  SyncTestListHandler() : PendingHandler({sql::kMsgSyncTestList}) {}
};

inline void RegisterSyncTestListHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<SyncTestListHandler>(set);
}

}  // namespace handlers
