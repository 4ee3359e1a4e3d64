#pragma once
// GetPaperResultListRequest: one page of the user's scheduled-test results ("resultList") into
// ovt_evaluationScore. Created by the test history synchronisation for one page; one thread.

#include <string>

#include "core/running_engine.h"
#include "webapi/gzip_api_request.h"
#include "webapi/paged_list_request.h"

namespace webapi {

class GetPaperResultListRequest : public PagedListRequest<GzipApiRequest> {
 public:
  // baseUrl: the API server base URL; path "index.do?action=getPaperResultList".
  explicit GetPaperResultListRequest(std::string baseUrl,
                                     core::RunningEngine& engine = core::RunningEngine::instance());

  // Inserts each result of the page's "resultList" that ovt_evaluationScore does not hold yet
  // for its test and paper; a stored result is never changed. Required: "testId", "paperId"
  // (integers), "paperScore" (any number, stored as evalScore), "partScore" (as
  // evalScoreDetail), "resultContent", "reportContent" (texts, stored as UTF-8) and
  // "createTime" (as evalTime, stored as received). A new row has paperScore 0, isUploaded 1,
  // isDel 0 and no answer. False, writing nothing, when the reply is not isResultOk() or has
  // no array "resultList"; otherwise as SaveListPage.
  bool savePaperResults();
};

}  // namespace webapi
