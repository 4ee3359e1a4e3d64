#pragma once
// NoticeListHandler: takes "JsExt.NoticeList" and "JsExt.ReadNotice" but answers nothing yet; its
// work arrives later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace handlers {

class NoticeListHandler : public PendingHandler {
 public:
  NoticeListHandler() : PendingHandler({sql::kMsgNoticeList, sql::kMsgReadNotice}) {}
};

inline void RegisterNoticeListHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<NoticeListHandler>(set);
}

}  // namespace handlers
