#pragma once
// GetMenuHandler: takes "JsExt.GetMenu" but answers nothing yet; its work arrives later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace handlers {

class GetMenuHandler : public PendingHandler {
 public:
  GetMenuHandler() : PendingHandler({sql::kMsgGetMenu}) {}
};

inline void RegisterGetMenuHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<GetMenuHandler>(set);
}

}  // namespace handlers
