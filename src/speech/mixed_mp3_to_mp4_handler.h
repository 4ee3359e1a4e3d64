#pragma once
// MixedMp3ToMp4Handler: takes "JsExt.MixedMp3ToMp4" but answers nothing yet. Waiting for the
// browser-side speech handlers, which will run RunningEngine::mixDubbingVideo on FILE with the
// message's five arguments and answer the page with its text.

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
