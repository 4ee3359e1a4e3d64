#pragma once
// SyncTestHistoryListHandler: takes "JsExt.SyncTestHistoryList" but answers nothing yet; its work
// arrives later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace handlers {

class SyncTestHistoryListHandler : public PendingHandler {
 public:
  SyncTestHistoryListHandler() : PendingHandler({sql::kMsgSyncTestHistoryList}) {}
};

inline void RegisterSyncTestHistoryListHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<SyncTestHistoryListHandler>(set);
}

}  // namespace handlers
