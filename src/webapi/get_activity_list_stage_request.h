#pragma once
// GetActivityListStageRequest: the stages of the contests into ovt_activitystageinfo. Created by
// the contest list handler for one send; one thread.

#include <string>

#include "core/running_engine.h"
#include "webapi/escaped_array_reply.h"
#include "webapi/gzip_api_request.h"

namespace webapi {

class GetActivityListStageRequest : public GzipApiRequest {
 public:
  // baseUrl: the second server base URL. Time-outs 6 s to connect, 20 s in all; external, so
  // the reply is kept as received.
  explicit GetActivityListStageRequest(
      std::string baseUrl, core::RunningEngine& engine = core::RunningEngine::instance());

  // The stage asked for; empty asks for every stage.
  void setStageId(std::string stageId);

  // base URL + "ovtInterface/action/getActivityListStage.do?stageId=" + the stage id encoded as
  // a query value.
  std::string url() override;

  // The reply parses as a JSON array (see EscapedArrayReply); parsed once.
  bool parseReply();

  // Writes the array into ovt_activitystageinfo from its last element to its first, each
  // matched by its stageId: "stageId" (integer) and the texts "name", "actionOneTitle",
  // "actionOneUrl", "actionTwoTitle", "actionTwoUrl", "areaTips" and "noneAreaTips" are
  // required (stored as UTF-8); "resGroupList" is stored as compact UTF-8 JSON text, empty when
  // it is missing or no array. With clearFirst the table is emptied inside the same
  // transaction. Failures as GetActivityHomeRequest::saveActivityList.
  bool saveStageInfo(bool clearFirst);

 private:
  std::string stageId_;
  EscapedArrayReply reply_;
};

}  // namespace webapi
