#pragma once
// ModifyUnitListRequest: asks which unit packages changed since a stored time stamp.
// Created by start-up for one send; one thread.

#include <string>
#include <vector>

#include "core/running_engine.h"
#include "webapi/api_request.h"

namespace webapi {

class ModifyUnitListRequest : public ApiRequest {
 public:
  // baseUrl: the API server base URL. Time-outs 2 s to connect, 4 s in all.
  explicit ModifyUnitListRequest(std::string baseUrl,
                                 core::RunningEngine& engine = core::RunningEngine::instance());

  void setTimestamp(const std::string& timestamp);

  // base URL + "index.do?action=modifyUnitList&timestamp=" + the time stamp encoded as a query
  // value (digits and letters pass unchanged).
  std::string url() override;

  // The reply's string "timestamp" when isResultOk(); else the empty text.
  std::string replyTimestamp();
  // The integer "unitId" of each element of the reply's array "updateList", in order, when
  // isResultOk(); elements without one are skipped. Else an empty list.
  std::vector<int> updatedUnitIds();

 private:
  std::string timestamp_;
};

}  // namespace webapi
