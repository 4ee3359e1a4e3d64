#pragma once
// SyncPartListHandler: takes "JsExt.SyncPartList" but answers nothing yet; its work arrives later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace handlers {

class SyncPartListHandler : public PendingHandler {
 public:
  SyncPartListHandler() : PendingHandler({sql::kMsgSyncPartList}) {}
};

inline void RegisterSyncPartListHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<SyncPartListHandler>(set);
}

}  // namespace handlers
