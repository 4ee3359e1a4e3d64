#pragma once
// TestListRequest: one page of the user's scheduled tests ("taskList") into ovt_testTimeInfo,
// each with its papers into ovt_evaluation. Created by the test list synchronisation for one
// page; one thread.

#include <string>

#include "core/running_engine.h"
#include "webapi/gzip_api_request.h"
#include "webapi/paged_list_request.h"

namespace webapi {

class TestListRequest : public PagedListRequest<GzipApiRequest> {
 public:
  // baseUrl: the API server base URL; path "index.do?action=testlist".
  explicit TestListRequest(std::string baseUrl,
                           core::RunningEngine& engine = core::RunningEngine::instance());

  // Writes each test of the page's "taskList" into ovt_testTimeInfo, matched by its testId, and
  // then its "paperList" into ovt_evaluation with the test's id (WritePaperElement), so a paper
  // of a test and the same free paper are two rows. Required: "testId", "testLong",
  // "showResult" (integers), "ftime", "etime", "remark", "sendDat" (texts, stored as UTF-8)
  // and the array "paperList"; "testType" is optional (default 0); isDel is 0. False, writing
  // nothing, when the reply is not isResultOk() or has no array "taskList"; otherwise as
  // SaveListPage.
  bool saveTestList();
};

}  // namespace webapi
