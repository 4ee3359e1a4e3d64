#pragma once
// "JsExt.SyncBookList" (and its "#" names): the student's textbook catalogue page by page into
// the four book tables, then, once per run, the refresh of the word-exercise catalogue and the
// item libraries. The work runs on the FILE thread and answers [done] under the request's name.

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace handlers {

class SyncBookListHandler : public RoutedDelegate<SyncBookListHandler> {
 public:
  // On FILE: synchronises the book list (BookListNewRequest, the book catalogue stamp), then
  // runs RefreshCatalogsOnce; answers [true] when the list reached its last page and its stamp
  // was stored, else [false]; the refresh never changes the answer. The message's arguments
  // are not read; without a browser nothing is answered.
  void onSyncBookList(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                      CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr MessageRoute<SyncBookListHandler> kRoutes[] = {
      {sql::kMsgSyncBookList, &SyncBookListHandler::onSyncBookList},
  };
};

inline void RegisterSyncBookListHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<SyncBookListHandler>(set);
}

}  // namespace handlers
