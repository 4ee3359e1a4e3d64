/*
 * Builds the readNotice GET address from the session key and message id that setParams stores.
 */
#include "webapi/read_notice_request.h"

#include <utility>

#include "core/text.h"
#include "db/text_constants.h"

namespace webapi {

ReadNoticeRequest::ReadNoticeRequest(std::string baseUrl, core::RunningEngine& engine)
    : ApiRequest(std::move(baseUrl), 6, 20, false, engine) {}

void ReadNoticeRequest::setParams(int64_t sessionKey, int msgId) {
  sessionKey_ = sessionKey;
  msgId_ = msgId;
}

// Without setParams both fields stay 0 and are sent as 0.
std::string ReadNoticeRequest::url() {
  return baseUrl() + sql::kActionReadNotice + "&sessionKey=" + core::Int64ToString(sessionKey_) +
         "&msgId=" + std::to_string(msgId_);
}

}  // namespace webapi
