/*
 * Builds the changed-units query from a stored time stamp, and reads the new time stamp and the
 * changed unit ids back from the parsed JSON reply, in both cases only after isResultOk().
 */
#include "webapi/modify_unit_list_request.h"

#include <utility>

#include "core/text.h"
#include "db/text_constants.h"

namespace webapi {

ModifyUnitListRequest::ModifyUnitListRequest(std::string baseUrl, core::RunningEngine& engine)
    : ApiRequest(std::move(baseUrl), 2, 4, false, engine) {}

void ModifyUnitListRequest::setTimestamp(const std::string& timestamp) { timestamp_ = timestamp; }

std::string ModifyUnitListRequest::url() {
  return baseUrl() + sql::kActionModifyUnitList +
         "&timestamp=" + core::EncodeQueryValue(timestamp_, true);
}

std::string ModifyUnitListRequest::replyTimestamp() {
  std::string timestamp;
  if (isResultOk()) ReadString(replyDocument(), "timestamp", timestamp);
  return timestamp;
}

std::vector<int> ModifyUnitListRequest::updatedUnitIds() {
  std::vector<int> ids;
  if (!isResultOk()) return ids;
  const rapidjson::Value* list = ArrayMember(replyDocument(), "updateList");
  if (list == nullptr) return ids;
  // Elements for which ReadInt finds no unitId are skipped: [{unitId:3},{},{unitId:7}] gives {3,
  // 7}.
  for (const rapidjson::Value& element : list->GetArray()) {
    int unitId = 0;
    if (ReadInt(element, "unitId", unitId)) ids.push_back(unitId);
  }
  return ids;
}

}  // namespace webapi
