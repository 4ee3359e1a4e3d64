#pragma once
// "JsExt.SyncBookListTeacher" (and its "#" names): as "JsExt.SyncBookList" over the teacher's
// textbook catalogue. The work runs on the FILE thread and answers [done] under the request's
// name.

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace handlers {

class SyncBookListTeacherHandler : public RoutedDelegate<SyncBookListTeacherHandler> {
 public:
  // As SyncBookListHandler::onSyncBookList with BookListTeacherRequest.
  void onSyncBookListTeacher(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                             CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr MessageRoute<SyncBookListTeacherHandler> kRoutes[] = {
      {sql::kMsgSyncBookListTeacher, &SyncBookListTeacherHandler::onSyncBookListTeacher},
  };
};

inline void RegisterSyncBookListTeacherHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<SyncBookListTeacherHandler>(set);
}

}  // namespace handlers
