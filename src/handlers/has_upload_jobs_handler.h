#pragma once
// HasUploadJobsHandler: takes "JsExt.HasUploadJobs" and "JsExt.HasUploadJobsJson" but answers
// nothing yet; its work arrives later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace handlers {

class HasUploadJobsHandler : public PendingHandler {
 public:
  HasUploadJobsHandler() : PendingHandler({sql::kMsgHasUploadJobs, sql::kMsgHasUploadJobsJson}) {}
};

inline void RegisterHasUploadJobsHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<HasUploadJobsHandler>(set);
}

}  // namespace handlers
