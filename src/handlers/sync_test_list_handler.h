#pragma once
// "JsExt.SyncTestList" (and its "#" names): the user's scheduled tests with their papers, page by
// page, into ovt_testTimeInfo and ovt_evaluation. The work runs on the FILE thread and answers
// [done] under the request's name.

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace handlers {

class SyncTestListHandler : public RoutedDelegate<SyncTestListHandler> {
 public:
  // On FILE: synchronises the test list (TestListRequest, the test catalogue stamp) and answers
  // [true] when the last page was saved and the stamp stored; else [false]. The message's arguments
  // are not read; without a browser nothing is answered.
  void onSyncTestList(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                      CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr MessageRoute<SyncTestListHandler> kRoutes[] = {
      {sql::kMsgSyncTestList, &SyncTestListHandler::onSyncTestList},
  };
};

inline void RegisterSyncTestListHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<SyncTestListHandler>(set);
}

}  // namespace handlers
