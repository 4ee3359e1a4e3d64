#pragma once
// TaskWavSaveHandler: "JsExt.TaskWavSave" prepares the recordings of one saved result for upload
// (RunningEngine::saveTaskWav). The arguments are checked on UI; a well-formed request runs on
// FILE and is answered there under its own name. No state.

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace speech {

class TaskWavSaveHandler : public handlers::RoutedDelegate<TaskWavSaveHandler> {
 public:
  // Text result id, integer check (0 saves nothing), text piece list. Answers one bool, the
  // work's answer; false at once when the arguments do not fit.
  void onTaskWavSave(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                     CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr handlers::MessageRoute<TaskWavSaveHandler> kRoutes[] = {
      {sql::kMsgTaskWavSave, &TaskWavSaveHandler::onTaskWavSave},
  };
};

inline void RegisterTaskWavSaveHandler(handlers::ProcessMessageDelegateSet& set) {
  handlers::RegisterDelegate<TaskWavSaveHandler>(set);
}

}  // namespace speech
