/*
 * Asks for the teacher client's newest version. parseVersion reads the three required strings into
 * locals and copies them out only when all are present, so a partial reply leaves the outs
 * unchanged.
 */
#include "webapi/get_version_request.h"

#include <utility>

#include "db/text_constants.h"

namespace webapi {

GetVersionRequest::GetVersionRequest(std::string baseUrl, core::RunningEngine& engine)
    : ApiRequest(std::move(baseUrl), 2, 4, false, engine) {}

std::string GetVersionRequest::url() { return baseUrl() + sql::kActionGetVersionTeacher; }

std::string GetVersionRequest::parseVersion(std::string& remark, std::string& updateUrl,
                                            int& isForcibly) {
  if (!isResultOk()) return std::string();
  const rapidjson::Document& reply = replyDocument();
  std::string versionNo;
  std::string newRemark;
  std::string newUpdateUrl;
  if (!ReadString(reply, "versionNo", versionNo) || !ReadString(reply, "remark", newRemark) ||
      !ReadString(reply, "updateUrl", newUpdateUrl)) {
    return std::string();
  }
  remark = newRemark;
  updateUrl = newUpdateUrl;
  // Optional: its result is ignored, so a missing or non-integer flag keeps the caller's value.
  ReadInt(reply, "isForcibly", isForcibly);
  return versionNo;
}

}  // namespace webapi
