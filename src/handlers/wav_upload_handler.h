#pragma once
// WavUploadHandler: takes "JsExt.WavUpload" but answers nothing yet; its work arrives later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace handlers {

class WavUploadHandler : public PendingHandler {
 public:
  WavUploadHandler() : PendingHandler({sql::kMsgWavUpload}) {}
};

inline void RegisterWavUploadHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<WavUploadHandler>(set);
}

}  // namespace handlers
