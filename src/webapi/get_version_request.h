#pragma once
// GetVersionRequest: asks the API server for the newest client version and its update address.
// Created by its caller for one send; one thread.

#include <string>

#include "core/running_engine.h"
#include "webapi/api_request.h"

namespace webapi {

class GetVersionRequest : public ApiRequest {
 public:
  // baseUrl: the API server base URL. Time-outs 2 s to connect, 4 s in all.
  explicit GetVersionRequest(std::string baseUrl,
                             core::RunningEngine& engine = core::RunningEngine::instance());

  // base URL + "index.do?action=getVersion&client=teacher".
  std::string url() override;

  // The reply's "versionNo" when isResultOk() and "versionNo", "remark" and "updateUrl" are
  // all strings: then remark and updateUrl receive theirs, and isForcibly receives "isForcibly"
  // when that member is an integer (untouched otherwise). Else the empty text, outs untouched.
  std::string parseVersion(std::string& remark, std::string& updateUrl, int& isForcibly);
};

}  // namespace webapi
