#pragma once
// GetVersionHandler: takes "JsExt.GetVersion" but answers nothing yet; its work arrives later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace handlers {

class GetVersionHandler : public PendingHandler {
 public:
  GetVersionHandler() : PendingHandler({sql::kMsgGetVersion}) {}
};

inline void RegisterGetVersionHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<GetVersionHandler>(set);
}

}  // namespace handlers
