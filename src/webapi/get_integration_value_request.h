#pragma once
// GetIntegrationValueRequest: the user's points per relation of one action kind, saved into
// ovt_integrationvalue together with the points earned here and not yet uploaded. Created by the
// points handler for one send; one thread.

#include <string>

#include "core/running_engine.h"
#include "webapi/api_request.h"

namespace webapi {

class GetIntegrationValueRequest : public ApiRequest {
 public:
  // baseUrl: the second server base URL. Time-outs 2 s to connect, 4 s in all.
  explicit GetIntegrationValueRequest(
      std::string baseUrl, core::RunningEngine& engine = core::RunningEngine::instance());

  // relationIds: the relation ids asked for, joined by "@".
  void setParams(int userId, int actionType, std::string relationIds);

  // base URL + "ovtInterface/data/getIntegrationValue.do?userId=" + id + "&actionType=" + kind
  // + "&relationIds=" + the ids encoded as a query value ("@" passes unchanged).
  std::string url() override;

  // When the reply isCodeOk() with a "data" array and the user database is open, writes each
  // element ("actionType" and "relationId" texts read as atoi does, "actionValue" any number;
  // elements lacking one are skipped) into ovt_integrationvalue matched by (actionType,
  // relationId), its value being the server's plus RunningEngine::getPendingIntegrationLevel,
  // and makes out "<relationId>:<value>" per element joined by ";" (values as a stream writes a
  // double). Then, when relationIds holds "@", each asked id the reply did not name follows in
  // ascending order as "<id>:<pending points without fraction>". Answers true; false when a
  // statement fails (out may then hold the server's entries).
  bool saveIntegrationValues(std::string& out);

 private:
  int userId_ = 0;
  int actionType_ = 0;
  std::string relationIds_;
};

}  // namespace webapi
