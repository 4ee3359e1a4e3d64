#pragma once
// "JsExt.SyncTestHistoryList" (and its "#" names): the results of the user's scheduled tests, page
// by page, into ovt_evaluationScore. The work runs on the FILE thread and answers [done] under the
// request's name.

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace handlers {

class SyncTestHistoryListHandler : public RoutedDelegate<SyncTestHistoryListHandler> {
 public:
  // On FILE: synchronises the test results (GetPaperResultListRequest, the test history stamp) and
  // answers [true] when the last page was saved and the stamp stored; else [false]. The message's
  // arguments are not read; without a browser nothing is answered.
  void onSyncTestHistoryList(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                             CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr MessageRoute<SyncTestHistoryListHandler> kRoutes[] = {
      {sql::kMsgSyncTestHistoryList, &SyncTestHistoryListHandler::onSyncTestHistoryList},
  };
};

inline void RegisterSyncTestHistoryListHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<SyncTestHistoryListHandler>(set);
}

}  // namespace handlers
