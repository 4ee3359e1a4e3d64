#pragma once
// ReadNoticeRequest: tells the server that the user read a notice; the local row is left to the
// caller. Created by the notice handler for one send; one thread.

#include <cstdint>
#include <string>

#include "core/running_engine.h"
#include "webapi/api_request.h"

namespace webapi {

class ReadNoticeRequest : public ApiRequest {
 public:
  // baseUrl: the API server base URL. Time-outs 6 s to connect, 20 s in all. The server's
  // acceptance is isResultOk().
  explicit ReadNoticeRequest(std::string baseUrl,
                             core::RunningEngine& engine = core::RunningEngine::instance());

  void setParams(int64_t sessionKey, int msgId);

  // base URL + "index.do?action=readNotice&sessionKey=" + key + "&msgId=" + id.
  std::string url() override;

 private:
  int64_t sessionKey_ = 0;
  int msgId_ = 0;
};

}  // namespace webapi
