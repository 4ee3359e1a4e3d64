/*
 * Reads one contest element of a reply into ContestElement's fields and copies those fields into a
 * table row, with texts converted to UTF-8.
 */
#include "webapi/contest_element.h"

#include "core/text.h"
#include "webapi/json_reply.h"

namespace webapi {

bool ContestElement::read(const rapidjson::Value& element) {
  // The chain stops at the first missing or mistyped member, so on false some fields may already
  // hold new values. The element's "id" fills activityId.
  return ReadInt(element, "stageId", stageId) && ReadInt(element, "id", activityId) &&
         ReadString(element, "cityId", cityId) && ReadString(element, "name", name) &&
         ReadString(element, "description", description) && ReadString(element, "img", img) &&
         ReadInt64(element, "startTime", startTime) && ReadInt64(element, "endTime", endTime) &&
         ReadInt(element, "isHome", isHome) && ReadInt(element, "isHot", isHot) &&
         ReadInt(element, "activityType", activityType) && ReadInt(element, "status", status) &&
         ReadString(element, "statusDesc", statusDesc) && ReadString(element, "url", url) &&
         ReadString(element, "organizer", organizer);
}

void ContestElement::setColumns(sql::Record& row, int belongType) const {
  row.setInteger("activityId", activityId);
  row.setString("cityId", core::AnsiToUtf8(cityId));
  row.setString("name", core::AnsiToUtf8(name));
  row.setString("description", core::AnsiToUtf8(description));
  row.setString("img", core::AnsiToUtf8(img));
  // Example: a startTime of 1500 is stored as the text "1500".
  row.setString("startTime", core::Int64ToString(startTime));
  row.setString("endTime", core::Int64ToString(endTime));
  // Example: isHome 2 stores true, while 0 or -1 store false.
  row.setBool("isHome", isHome > 0);
  row.setBool("isHot", isHot > 0);
  row.setInteger("activityType", activityType);
  row.setInteger("status", status);
  row.setString("statusDesc", core::AnsiToUtf8(statusDesc));
  row.setString("url", core::AnsiToUtf8(url));
  row.setString("organizer", core::AnsiToUtf8(organizer));
  // belongType is the caller's argument, not a member of the element.
  row.setInteger("belongType", belongType);
}

}  // namespace webapi
