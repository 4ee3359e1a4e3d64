#pragma once
// GzipApiRequest: the request base of the large list downloads. It writes the reply into a
// file in the program's "temp" folder and reads it back inflated when it is gzip data, raw
// otherwise. The file stays until the next start empties "temp". Owned by its caller; one
// thread.

#include <string>

#include "core/running_engine.h"
#include "webapi/request_base.h"

namespace webapi {

class GzipApiRequest : public RequestBase {
 public:
  // As ApiRequest: time-outs of 0 or less become 6 and 20 seconds.
  GzipApiRequest(std::string baseUrl, int connectTimeoutSec, int timeoutSec, bool external,
                 core::RunningEngine& engine = core::RunningEngine::instance());

  // As ApiRequest::get, offering only gzip, with the reply going through "temp/<uuid>.gz".
  // False, with an empty reply, also when that file cannot be created, and when bytes arrived
  // but could not be read back (broken gzip data, or more than kMaxReplyBytes inflated).
  bool get() override;
  // As ApiRequest::post, offering only gzip, with the reply going through "temp/<uuid>".
  bool post() override;

 private:
  // One transfer of address (a POST of *body when body is set) into a new file of "temp"
  // named by a new UUID and fileSuffix.
  bool send(std::string address, const std::string* body, const char* fileSuffix);
};

}  // namespace webapi
