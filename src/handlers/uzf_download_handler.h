#pragma once
// UzfDownloadHandler: takes "JsExt.UzfDownload" (exact name only) but answers nothing yet; its work
// arrives later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace handlers {

class UzfDownloadHandler : public PendingHandler {
 public:
  UzfDownloadHandler() : PendingHandler({sql::kMsgUzfDownload}) {}
};

inline void RegisterUzfDownloadHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<UzfDownloadHandler>(set);
}

}  // namespace handlers
