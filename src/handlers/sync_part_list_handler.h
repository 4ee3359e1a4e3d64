#pragma once
// "JsExt.SyncPartList" (and its "#" names): the catalogue of oral-test units, page by page,
// replacing ovt_partabccatalog. The work runs on the FILE thread and answers [done] under the
// request's name.

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace handlers {

class SyncPartListHandler : public RoutedDelegate<SyncPartListHandler> {
 public:
  // On FILE: synchronises the oral-test unit catalogue (PartListRequest, the part catalogue stamp;
  // emptied with the first page) and answers [true] when the last page was saved and the stamp
  // stored; else [false]. The message's arguments are not read; without a browser nothing is
  // answered.
  void onSyncPartList(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                      CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr MessageRoute<SyncPartListHandler> kRoutes[] = {
      {sql::kMsgSyncPartList, &SyncPartListHandler::onSyncPartList},
  };
};

inline void RegisterSyncPartListHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<SyncPartListHandler>(set);
}

}  // namespace handlers
