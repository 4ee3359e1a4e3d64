#pragma once
// SyncEvaluationHandler: takes "JsExt.SyncEvaluation" but answers nothing yet; its work arrives
// later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace handlers {

class SyncEvaluationHandler : public PendingHandler {
 public:
  SyncEvaluationHandler() : PendingHandler({sql::kMsgSyncEvaluation}) {}
};

inline void RegisterSyncEvaluationHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<SyncEvaluationHandler>(set);
}

}  // namespace handlers
