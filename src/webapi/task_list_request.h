#pragma once
// TaskListRequest: one page of the user's homework tasks ("taskList") into ovt_tasklist.
// Created by the task list synchronisation for one page; one thread.

#include <string>

#include "core/running_engine.h"
#include "webapi/gzip_api_request.h"
#include "webapi/paged_list_request.h"

namespace webapi {

class TaskListRequest : public PagedListRequest<GzipApiRequest> {
 public:
  // baseUrl: the API server base URL; path "index.do?action=tasklist".
  explicit TaskListRequest(std::string baseUrl,
                           core::RunningEngine& engine = core::RunningEngine::instance());

  // Writes the page's "taskList" into ovt_tasklist, from the last element to the first, each
  // matched by its taskId: "taskId" (integer), "ftime", "etime", "remark" and "sendDat" (texts,
  // stored as UTF-8) are required; "unitList" is stored as compact UTF-8 JSON text, empty when
  // it is missing or no array. A new task is not submitted (isSubmit 0); an update leaves
  // isSubmit as it is. False, writing nothing, when the reply is not isResultOk() or has no
  // array "taskList"; otherwise as SaveListPage.
  bool saveTaskList();
};

}  // namespace webapi
