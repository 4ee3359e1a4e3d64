#pragma once
// MixedMp3ToMp4Handler: takes "JsExt.MixedMp3ToMp4" but answers nothing yet; its work arrives
// later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace speech {

class MixedMp3ToMp4Handler : public handlers::PendingHandler {
 public:
  MixedMp3ToMp4Handler() : PendingHandler({sql::kMsgMixedMp3ToMp4}) {}
};

inline void RegisterMixedMp3ToMp4Handler(handlers::ProcessMessageDelegateSet& set) {
  handlers::RegisterDelegate<MixedMp3ToMp4Handler>(set);
}

}  // namespace speech
