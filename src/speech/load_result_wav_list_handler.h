#pragma once
// LoadResultWavListHandler: takes "JsExt.LoadResultWavList" but answers nothing yet; its work
// arrives later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace speech {

class LoadResultWavListHandler : public handlers::PendingHandler {
 public:
  LoadResultWavListHandler() : PendingHandler({sql::kMsgLoadResultWavList}) {}
};

inline void RegisterLoadResultWavListHandler(handlers::ProcessMessageDelegateSet& set) {
  handlers::RegisterDelegate<LoadResultWavListHandler>(set);
}

}  // namespace speech
