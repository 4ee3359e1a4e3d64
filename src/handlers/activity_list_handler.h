#pragma once
// "JsExt.ActivityList" (and its "#" names): the contest lists (current and past, both kinds)
// and the contest stages into the user database. The work runs on the FILE thread and answers
// [done] under the request's name.

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace handlers {

class ActivityListHandler : public RoutedDelegate<ActivityListHandler> {
 public:
  // No arguments read. On FILE, on the second server and in this order: the current contests
  // of kind 0 (replacing the contests and the stages) and of kind 1, the past contests of kind
  // 0 (replacing them) and of kind 1, then every stage. An exchange that fails or whose reply
  // is no array is skipped and the next one runs. Answers [true] after the five; [false] only
  // when something threw on the way.
  void onActivityList(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                      CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr MessageRoute<ActivityListHandler> kRoutes[] = {
      {sql::kMsgActivityList, &ActivityListHandler::onActivityList},
  };
};

inline void RegisterActivityListHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<ActivityListHandler>(set);
}

}  // namespace handlers
