#pragma once
// PingRequest: proves that the API server answers and learns the server clock from its reply.
// Created by its caller for one send; one thread.

#include <string>

#include "core/running_engine.h"
#include "webapi/api_request.h"

namespace webapi {

class PingRequest : public ApiRequest {
 public:
  // baseUrl: the API server base URL. Time-outs 6 s to connect, 16 s in all.
  explicit PingRequest(std::string baseUrl,
                       core::RunningEngine& engine = core::RunningEngine::instance());

  // base URL + "index.do?action=ping&hashcode=" + a new UUID, made at every call; the reply is
  // checked against the UUID of the last call.
  std::string url() override;

  // The reply, split at "@" with empty pieces dropped, begins with the lower-case hex MD5
  // digest of the last hashcode. With exactly two pieces the second is the server time in
  // milliseconds and is handed to the engine's server clock (in seconds). False for an empty
  // reply or another first piece.
  bool checkReply();

 private:
  std::string hashcode_;
};

}  // namespace webapi
