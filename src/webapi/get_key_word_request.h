#pragma once
// GetKeyWordRequest: loads the scoring parameters of the user's keywords into the engine's two
// keyword maps. Created by the login handler for one send; one thread.

#include <string>

#include "core/running_engine.h"
#include "webapi/api_request.h"

namespace webapi {

class GetKeyWordRequest : public ApiRequest {
 public:
  // baseUrl: the API server base URL. Time-outs 6 s to connect, 20 s in all.
  explicit GetKeyWordRequest(std::string baseUrl,
                             core::RunningEngine& engine = core::RunningEngine::instance());

  void setUserId(int userId);

  // base URL + "index.do?action=getKeyWord&userId=" + the user id in decimal.
  std::string url() override;

  // When isResultOk() and "resultList" is an array: empties both keyword maps, then stores
  // each element whose "keyType" is exactly "V" under its word, and each whose "keyType" is
  // exactly "N" under the leading decimal number of its word when that is above 0. An element
  // needs "kid" (integer), "keyType", "word" and "formula" (strings) and "pvValue", "wvValue"
  // and "wcValue" (numbers), a word that is not empty and pvValue and wvValue not below 0;
  // any other element is skipped. False, leaving the maps as they were, for any other reply.
  bool saveKeyWords();

 private:
  int userId_ = 0;
};

}  // namespace webapi
