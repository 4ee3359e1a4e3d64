#pragma once
// IfcDownloadHandler: takes "JsExt.IfcDownload" (exact name only) but answers nothing yet; its work
// arrives later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace handlers {

class IfcDownloadHandler : public PendingHandler {
 public:
  IfcDownloadHandler() : PendingHandler({sql::kMsgIfcDownload}) {}
};

inline void RegisterIfcDownloadHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<IfcDownloadHandler>(set);
}

}  // namespace handlers
