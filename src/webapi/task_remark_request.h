#pragma once
// TaskRemarkRequest: one page of the teachers' remarks on homework tasks ("remarkList") into
// ovt_taskremark, one row per task. Created by the task list synchronisation for one page;
// one thread.

#include <string>

#include "core/running_engine.h"
#include "webapi/api_request.h"
#include "webapi/paged_list_request.h"

namespace webapi {

class TaskRemarkRequest : public PagedListRequest<ApiRequest> {
 public:
  // baseUrl: the API server base URL; path "index.do?action=taskremark".
  explicit TaskRemarkRequest(std::string baseUrl,
                             core::RunningEngine& engine = core::RunningEngine::instance());

  // Writes the page's "remarkList" into ovt_taskremark, each matched by its taskId, so a later
  // remark of a task replaces the earlier one: "taskId" (integer), "content" and "createTime"
  // (texts, stored as UTF-8) are required. False, writing nothing, when the reply is not
  // isResultOk() or has no array "remarkList"; otherwise as SaveListPage.
  bool saveRemarkList();
};

}  // namespace webapi
