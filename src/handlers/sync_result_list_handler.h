#pragma once
// SyncResultListHandler: takes "JsExt.SyncResultList" but answers nothing yet; its work arrives
// later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace handlers {

class SyncResultListHandler : public PendingHandler {
 public:
  SyncResultListHandler() : PendingHandler({sql::kMsgSyncResultList}) {}
};

inline void RegisterSyncResultListHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<SyncResultListHandler>(set);
}

}  // namespace handlers
