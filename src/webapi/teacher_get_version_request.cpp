/*
 * Builds the version query for one city and user and reads four string members of its JSON reply.
 * It hands back the version only when all four are present, and writes the caller's outs only
 * then.
 */
#include "webapi/teacher_get_version_request.h"

#include <cstdlib>
#include <utility>

#include "core/text.h"
#include "db/text_constants.h"

namespace webapi {

TeacherGetVersionRequest::TeacherGetVersionRequest(std::string baseUrl, core::RunningEngine& engine)
    : ApiRequest(std::move(baseUrl), 2, 4, false, engine) {}

void TeacherGetVersionRequest::setParams(const std::string& cityId, const std::string& username) {
  cityId_ = cityId;
  username_ = username;
}

std::string TeacherGetVersionRequest::url() {
  return baseUrl() + sql::kOvtTeacherGetVersion +
         "?cityId=" + core::EncodeQueryValue(cityId_, true) +
         "&username=" + core::EncodeQueryValue(username_, true);
}

std::string TeacherGetVersionRequest::parseVersion(std::string& remark, std::string& updateUrl,
                                                   bool& forceUpdate) {
  if (!isResultOk()) return std::string();
  const rapidjson::Document& reply = replyDocument();
  std::string versionNo;
  std::string newRemark;
  std::string newUpdateUrl;
  std::string force;
  // Members are read into locals first, so a reply missing any of them, or holding one that is not
  // a string, leaves the caller's outs unchanged.
  if (!ReadString(reply, "versionNo", versionNo) || !ReadString(reply, "remark", newRemark) ||
      !ReadString(reply, "updateUrl", newUpdateUrl) || !ReadString(reply, "forceUpdate", force)) {
    return std::string();
  }
  remark = newRemark;
  updateUrl = newUpdateUrl;
  // strtol reads as atoi does, without its undefined overflow.
  forceUpdate = std::strtol(force.c_str(), nullptr, 10) != 0;
  return versionNo;
}

}  // namespace webapi
