#pragma once
// MixedMp3ToMp4Handler: "JsExt.MixedMp3ToMp4" composes a dubbing video from a recording. The
// arguments are checked on UI; a well-formed request runs RunningEngine::mixDubbingVideo on FILE
// and is answered there under its own name. No state.

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace speech {

class MixedMp3ToMp4Handler : public handlers::RoutedDelegate<MixedMp3ToMp4Handler> {
 public:
  // Integer unit id, integer unit type, text recording, text audio address, text video address.
  // Answers one text, the work's answer ("../temp/<UUID>.webm" or ""); "" at once when the
  // arguments do not fit.
  void onMixedMp3ToMp4(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                       CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr handlers::MessageRoute<MixedMp3ToMp4Handler> kRoutes[] = {
      {sql::kMsgMixedMp3ToMp4, &MixedMp3ToMp4Handler::onMixedMp3ToMp4},
  };
};

inline void RegisterMixedMp3ToMp4Handler(handlers::ProcessMessageDelegateSet& set) {
  handlers::RegisterDelegate<MixedMp3ToMp4Handler>(set);
}

}  // namespace speech
