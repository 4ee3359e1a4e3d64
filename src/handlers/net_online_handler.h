#pragma once
// NetOnlineHandler: takes "JsExt.NetOnline" but answers nothing yet; its work arrives later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace handlers {

class NetOnlineHandler : public PendingHandler {
 public:
  NetOnlineHandler() : PendingHandler({sql::kMsgNetOnline}) {}
};

inline void RegisterNetOnlineHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<NetOnlineHandler>(set);
}

}  // namespace handlers
