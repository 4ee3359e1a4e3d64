#pragma once
// "JsExt.SyncTaskList" (and its "#" names): the user's homework tasks and then the teachers'
// remarks on them, each list page by page with its own time stamp, into ovt_tasklist and
// ovt_taskremark. The work runs on the FILE thread and answers [done] under the request's name.

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace handlers {

class SyncTaskListHandler : public RoutedDelegate<SyncTaskListHandler> {
 public:
  // On FILE: synchronises the task list (TaskListRequest, the task list stamp) and then,
  // whatever became of it, the remark list (TaskRemarkRequest, the task remark stamp); answers
  // [true] when both reached their last page and stored their stamps; else [false]. The
  // message's arguments are not read; without a browser nothing is answered.
  void onSyncTaskList(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                      CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr MessageRoute<SyncTaskListHandler> kRoutes[] = {
      {sql::kMsgSyncTaskList, &SyncTaskListHandler::onSyncTaskList},
  };
};

inline void RegisterSyncTaskListHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<SyncTaskListHandler>(set);
}

}  // namespace handlers
