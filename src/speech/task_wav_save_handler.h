#pragma once
// TaskWavSaveHandler: takes "JsExt.TaskWavSave" but answers nothing yet; its work arrives later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace speech {

class TaskWavSaveHandler : public handlers::PendingHandler {
 public:
  TaskWavSaveHandler() : PendingHandler({sql::kMsgTaskWavSave}) {}
};

inline void RegisterTaskWavSaveHandler(handlers::ProcessMessageDelegateSet& set) {
  handlers::RegisterDelegate<TaskWavSaveHandler>(set);
}

}  // namespace speech
