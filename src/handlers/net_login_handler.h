#pragma once
// NetLoginHandler: takes "JsExt.NetLogin" but answers nothing yet; its work arrives later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace handlers {

class NetLoginHandler : public PendingHandler {
 public:
  NetLoginHandler() : PendingHandler({sql::kMsgNetLogin}) {}
};

inline void RegisterNetLoginHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<NetLoginHandler>(set);
}

}  // namespace handlers
