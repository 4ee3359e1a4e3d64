#pragma once
// NetLoginTeacherHandler: takes "JsExt.NetLoginTeacher" but answers nothing yet; its work arrives
// later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace handlers {

class NetLoginTeacherHandler : public PendingHandler {
 public:
  NetLoginTeacherHandler() : PendingHandler({sql::kMsgNetLoginTeacher}) {}
};

inline void RegisterNetLoginTeacherHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<NetLoginTeacherHandler>(set);
}

}  // namespace handlers
