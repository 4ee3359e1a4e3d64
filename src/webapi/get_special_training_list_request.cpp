#include "webapi/get_special_training_list_request.h"

#include <utility>

#include "core/text.h"
#include "db/text_constants.h"
#include "webapi/json_reply.h"
#include "webapi/list_page_saver.h"

namespace webapi {

GetSpecialTrainingListRequest::GetSpecialTrainingListRequest(std::string baseUrl,
                                                             core::RunningEngine& engine)
    : ApiRequest(std::move(baseUrl), 2, 4, false, engine) {}

void GetSpecialTrainingListRequest::setParams(int userId, int bookId) {
  userId_ = userId;
  bookId_ = bookId;
}

std::string GetSpecialTrainingListRequest::url() {
  return baseUrl() + sql::kOvtGetSpecialTrainingList + "?userId=" + std::to_string(userId_) +
         "&bookId=" + std::to_string(bookId_);
}

bool GetSpecialTrainingListRequest::replyJson(std::string& out) {
  if (!isCodeOk() || ArrayMember(replyDocument(), "data") == nullptr) return false;
  // Written as UTF-8 and converted as a whole: a JSON escape never splits a double-byte
  // character that way.
  out = core::Utf8ToAnsi(CompactJsonUtf8(replyDocument()));
  return true;
}

}  // namespace webapi
