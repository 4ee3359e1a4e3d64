#pragma once
// SyncTaskListHandler: takes "JsExt.SyncTaskList" but answers nothing yet; its work arrives later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace handlers {

class SyncTaskListHandler : public PendingHandler {
 public:
  SyncTaskListHandler() : PendingHandler({sql::kMsgSyncTaskList}) {}
};

inline void RegisterSyncTaskListHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<SyncTaskListHandler>(set);
}

}  // namespace handlers
