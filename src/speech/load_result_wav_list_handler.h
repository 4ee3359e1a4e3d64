#pragma once
// LoadResultWavListHandler: "JsExt.LoadResultWavList" rebuilds the queue of recordings waiting
// for upload (RunningEngine::loadResultWavList) on FILE and answers there under the request's
// own name. No state.

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace speech {

class LoadResultWavListHandler : public handlers::RoutedDelegate<LoadResultWavListHandler> {
 public:
  // Arguments are ignored. Answers one bool, the work's answer; nothing without a browser.
  void onLoadResultWavList(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                           CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr handlers::MessageRoute<LoadResultWavListHandler> kRoutes[] = {
      {sql::kMsgLoadResultWavList, &LoadResultWavListHandler::onLoadResultWavList},
  };
};

inline void RegisterLoadResultWavListHandler(handlers::ProcessMessageDelegateSet& set) {
  handlers::RegisterDelegate<LoadResultWavListHandler>(set);
}

}  // namespace speech
