#pragma once
// "JsExt.NoticeList" and "JsExt.ReadNotice" (and their "#" names): the user's notices and the
// read mark of one. The work runs on the FILE thread and answers under the request's name.

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace handlers {

class NoticeListHandler : public RoutedDelegate<NoticeListHandler> {
 public:
  // No arguments read. On FILE: fetches the notices (GetNoticeListRequest on the API server)
  // and answers [true, unread count, the notices as compact JSON] once the server accepted the
  // request (count 0 and "" when the reply held no list or the save failed); [false, 0, ""]
  // when the transfer failed or the server refused.
  void onNoticeList(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                    CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);
  // Argument: msgId (integer); other arguments are dropped unanswered. On FILE: answers [true]
  // when the server accepted the read mark (ReadNoticeRequest), else [false]. The local notice
  // row is not touched.
  void onReadNotice(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                    CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  static constexpr MessageRoute<NoticeListHandler> kRoutes[] = {
      {sql::kMsgNoticeList, &NoticeListHandler::onNoticeList},
      {sql::kMsgReadNotice, &NoticeListHandler::onReadNotice},
  };
};

inline void RegisterNoticeListHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<NoticeListHandler>(set);
}

}  // namespace handlers
