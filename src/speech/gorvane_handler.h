#pragma once
// GorvaneHandler: takes "JsExt.Gorvane" but answers nothing yet; its work arrives later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace speech {

class GorvaneHandler : public handlers::PendingHandler {
 public:
  GorvaneHandler() : PendingHandler({sql::kMsgGorvane}) {}
};

inline void RegisterGorvaneHandler(handlers::ProcessMessageDelegateSet& set) {
  handlers::RegisterDelegate<GorvaneHandler>(set);
}

}  // namespace speech
