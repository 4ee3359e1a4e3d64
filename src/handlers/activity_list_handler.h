#pragma once
// ActivityListHandler: takes "JsExt.ActivityList" but answers nothing yet; its work arrives later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace handlers {

class ActivityListHandler : public PendingHandler {
 public:
  ActivityListHandler() : PendingHandler({sql::kMsgActivityList}) {}
};

inline void RegisterActivityListHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<ActivityListHandler>(set);
}

}  // namespace handlers
