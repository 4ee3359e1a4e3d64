#pragma once
// GetNoticeListRequest: the user's notices into ovt_noticelist, with the number of unread ones.
// Created by the notice handler for one send; one thread.

#include <cstdint>
#include <string>

#include "core/running_engine.h"
#include "webapi/api_request.h"

namespace webapi {

class GetNoticeListRequest : public ApiRequest {
 public:
  // baseUrl: the API server base URL. Time-outs 6 s to connect, 20 s in all.
  explicit GetNoticeListRequest(std::string baseUrl,
                                core::RunningEngine& engine = core::RunningEngine::instance());

  void setParams(int64_t sessionKey);

  // base URL + "index.do?action=getNoticeList&sessionKey=" + key.
  std::string url() override;

  // When the reply isResultOk() and holds a "noticeList" array: writes each element ("msgId"
  // and "type" integers, "title", "content" and "sendTime" texts; elements lacking one are
  // skipped) into ovt_noticelist matched by msgId, the texts kept in the ANSI code page as the
  // message centre reads them; a new notice is unread and not deleted, an update keeps both
  // flags. Then makes out the array as compact JSON text (ANSI code page) and answers the
  // number of unread, undeleted rows of the whole table. Without a user database nothing is
  // written and 0 counted, out still filled. 0 with out untouched when the reply is not such a
  // list or a statement fails.
  int saveNoticeList(std::string& out);

 private:
  int64_t sessionKey_ = 0;
};

}  // namespace webapi
