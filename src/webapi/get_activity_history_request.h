#pragma once
// GetActivityHistoryRequest: the past contests of one kind (belongType) into
// ovt_activityhistorylist, each new row taking its joined flag from ovt_activitylist. Created by
// the contest list handler for one send; one thread.

#include <string>

#include "core/running_engine.h"
#include "webapi/escaped_array_reply.h"
#include "webapi/gzip_api_request.h"

namespace webapi {

class GetActivityHistoryRequest : public GzipApiRequest {
 public:
  // baseUrl: the second server base URL. Time-outs 6 s to connect, 20 s in all; external, so
  // the reply is kept as received.
  explicit GetActivityHistoryRequest(std::string baseUrl,
                                     core::RunningEngine& engine = core::RunningEngine::instance());

  void setParams(int userId, int belongType);

  // base URL + "ovtInterface/action/getActivityHistory.do?userId=" + id + "&belongType=" + kind.
  std::string url() override;

  // The reply parses as a JSON array (see EscapedArrayReply); parsed once.
  bool parseReply();

  // As GetActivityHomeRequest::saveActivityList on ovt_activityhistorylist (clearFirst empties
  // only that table), except that a new row's isJoined is isJoined(stageId); an update keeps it.
  bool saveHistoryList(bool clearFirst);

  // The isJoined column of the first row of ovt_activitylist with stageId; false when there is
  // none, the user database is not open or the statement fails.
  bool isJoined(int stageId);

 private:
  int userId_ = 0;
  int belongType_ = 0;
  EscapedArrayReply reply_;
};

}  // namespace webapi
