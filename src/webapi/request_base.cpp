/*
 * Holds the state every request shares: non-positive time-outs become the defaults, clearReply
 * forgets the last reply and its parsed document, and storeReply keeps new bytes as received or
 * converted to ANSI.
 */
#include "webapi/request_base.h"

#include <utility>

#include "core/text.h"

namespace webapi {

// Example: arguments 0 and -3 give 6 s and 20 s.
RequestBase::RequestBase(std::string baseUrl, int connectTimeoutSec, int timeoutSec, bool external,
                         core::RunningEngine& engine)
    : engine_(engine),
      baseUrl_(std::move(baseUrl)),
      connectTimeoutSec_(connectTimeoutSec > 0 ? connectTimeoutSec : kDefaultConnectTimeoutSec),
      timeoutSec_(timeoutSec > 0 ? timeoutSec : kDefaultTimeoutSec),
      external_(external) {}

RequestBase::~RequestBase() = default;

std::string RequestBase::reply() const { return reply_; }

std::string RequestBase::url() { return baseUrl_; }

std::string RequestBase::postBody() const { return std::string(); }

void RequestBase::clearReply() {
  reply_.clear();
  // Resetting the document makes replyDocument parse the next reply instead of returning the old
  // one.
  json_.reset();
}

void RequestBase::storeReply(const std::string& bytes, bool keepAsReceived) {
  reply_ = keepAsReceived ? bytes : core::Utf8ToAnsi(bytes);
}

}  // namespace webapi
