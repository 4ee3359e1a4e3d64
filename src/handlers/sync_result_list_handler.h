#pragma once
// "JsExt.SyncResultList" (and its "#" names): sends what the user produced offline to the
// server (results, homework batches, published dubbing tracks, test-paper scores, points),
// marks the accepted rows and, when asked, pages the server's result and shared-track lists
// back in. The work runs on the FILE thread.

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace handlers {

class SyncResultListHandler : public RoutedDelegate<SyncResultListHandler> {
 public:
  // Any thread. Answers [true] at once under the request's name (when a browser was given),
  // then carries the work to FILE, where it answers [true] again on entry. The request holds
  // one integer, downloadFlag; a request without exactly one integer argument counts as 0.
  // The work runs the five uploads, each to its end: a refused result (free practice, contest
  // or a homework batch) is marked isUploaded -1 and stays local while the upload goes on; a
  // failed transfer, or any refusal of a track, score or points row, stops only its own
  // upload; a database error skips the uploads not yet run. With downloadFlag 1 both lists
  // are then paged in. The final answer is [true] when every upload succeeded and, with
  // downloadFlag 1, both lists reached their last page; else [false].
  void onSyncResultList(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                        CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr MessageRoute<SyncResultListHandler> kRoutes[] = {
      {sql::kMsgSyncResultList, &SyncResultListHandler::onSyncResultList},
  };
};

inline void RegisterSyncResultListHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<SyncResultListHandler>(set);
}

}  // namespace handlers
