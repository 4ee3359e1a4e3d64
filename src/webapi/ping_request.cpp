/*
 * Pings the server with a fresh UUID as the hashcode. A reply is accepted when its first
 * '@'-separated piece equals the hashcode's MD5 hex digest. A second piece is taken as the server
 * time in milliseconds and handed to the engine in seconds.
 */
#include "webapi/ping_request.h"

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/codecs.h"
#include "core/text.h"
#include "db/text_constants.h"
#include "platform/uuid.h"
#include "webapi/request_transfer.h"

namespace webapi {

PingRequest::PingRequest(std::string baseUrl, core::RunningEngine& engine)
    : ApiRequest(std::move(baseUrl), 6, 16, false, engine) {}

std::string PingRequest::url() {
  // A new hashcode is made on each url() call, so checkReply tests against the most recent URL
  // built.
  hashcode_ = platform::NewUuidText();
  return baseUrl() + sql::kActionPing + "&hashcode=" + hashcode_;
}

bool PingRequest::checkReply() {
  core::Md5 md5;
  md5.update(hashcode_);
  const std::string digest = md5.hexdigest();
  if (replyText().empty()) return false;
  std::vector<std::string> pieces;
  core::SplitString(pieces, replyText(), "@", false);
  if (pieces.empty() || pieces[0] != digest) return false;
  if (pieces.size() == 2) {
    // Example: 1700000000123 gives 1700000000 seconds. Unparsable text reads as 0. Three or more
    // pieces set no time.
    const int64_t millis = std::strtoll(pieces[1].c_str(), nullptr, 10);
    engine().setServerTime(millis / 1000);
  }
  return true;
}

}  // namespace webapi
