#pragma once
// GetActivityHomeRequest: the current contests of one kind (belongType) into ovt_activitylist.
// Created by the contest list handler for one send; one thread.

#include <string>

#include "core/running_engine.h"
#include "webapi/escaped_array_reply.h"
#include "webapi/gzip_api_request.h"

namespace webapi {

class GetActivityHomeRequest : public GzipApiRequest {
 public:
  // baseUrl: the second server base URL. Time-outs 6 s to connect, 20 s in all; external, so
  // the reply is kept as received.
  explicit GetActivityHomeRequest(std::string baseUrl,
                                  core::RunningEngine& engine = core::RunningEngine::instance());

  void setParams(int userId, int belongType);

  // base URL + "ovtInterface/action/getActivityHome.do?userId=" + id + "&belongType=" + kind.
  std::string url() override;

  // The reply parses as a JSON array (see EscapedArrayReply); parsed once.
  bool parseReply();

  // Writes the array into ovt_activitylist from its last element to its first, each matched by
  // its stageId: a new contest is not joined; an update keeps stageId and isJoined. With
  // clearFirst, ovt_activitylist and ovt_activitystageinfo are emptied inside the same
  // transaction. False, writing and emptying nothing, when the reply is no array, the user
  // database is not open or a statement fails; otherwise the commit's result.
  bool saveActivityList(bool clearFirst);

 private:
  int userId_ = 0;
  int belongType_ = 0;
  EscapedArrayReply reply_;
};

}  // namespace webapi
