#pragma once
// SyncBookListHandler: takes "JsExt.SyncBookList" but answers nothing yet; its work arrives later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace handlers {

class SyncBookListHandler : public PendingHandler {
 public:
  SyncBookListHandler() : PendingHandler({sql::kMsgSyncBookList}) {}
};

inline void RegisterSyncBookListHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<SyncBookListHandler>(set);
}

}  // namespace handlers
