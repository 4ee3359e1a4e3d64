#pragma once
// SyncBookListTeacherHandler: takes "JsExt.SyncBookListTeacher" but answers nothing yet; its work
// arrives later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace handlers {

class SyncBookListTeacherHandler : public PendingHandler {
 public:
  SyncBookListTeacherHandler() : PendingHandler({sql::kMsgSyncBookListTeacher}) {}
};

inline void RegisterSyncBookListTeacherHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<SyncBookListTeacherHandler>(set);
}

}  // namespace handlers
