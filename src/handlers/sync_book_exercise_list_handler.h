#pragma once
// SyncBookExerciseListHandler: takes "JsExt.SyncBookExerciseList" but answers nothing yet; its work
// arrives later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace handlers {

class SyncBookExerciseListHandler : public PendingHandler {
 public:
  SyncBookExerciseListHandler() : PendingHandler({sql::kMsgSyncBookExerciseList}) {}
};

inline void RegisterSyncBookExerciseListHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<SyncBookExerciseListHandler>(set);
}

}  // namespace handlers
