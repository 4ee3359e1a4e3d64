#pragma once
// TeacherGetVersionRequest: asks the second server for the newest client version of a city's
// teacher, its update address and whether the update is forced. Created by its caller for one
// send; one thread.

#include <string>

#include "core/running_engine.h"
#include "webapi/api_request.h"

namespace webapi {

class TeacherGetVersionRequest : public ApiRequest {
 public:
  // baseUrl: the second server base URL. Time-outs 2 s to connect, 4 s in all.
  explicit TeacherGetVersionRequest(std::string baseUrl,
                                    core::RunningEngine& engine = core::RunningEngine::instance());

  void setParams(const std::string& cityId, const std::string& username);

  // base URL + "ovtInterface/teacherAction/getVersion.do?cityId=" + cityId + "&username=" +
  // username, each value encoded as a query value (digits and letters pass unchanged).
  std::string url() override;

  // The reply's "versionNo" when isResultOk() and "versionNo", "remark", "updateUrl" and
  // "forceUpdate" are all strings: then remark and updateUrl receive theirs and forceUpdate
  // tells whether the leading decimal number of "forceUpdate" is not 0. Else the empty text,
  // outs untouched.
  std::string parseVersion(std::string& remark, std::string& updateUrl, bool& forceUpdate);

 private:
  std::string cityId_;
  std::string username_;
};

}  // namespace webapi
