#pragma once
// PaperListRequest: one page of the free test papers ("paperList") into ovt_evaluation. The
// paper row writer is shared with the scheduled tests' papers (TestListRequest). Created by
// the evaluation synchronisation for one page; one thread.

#include <rapidjson/document.h>

#include <cstdint>
#include <string>

#include "core/running_engine.h"
#include "db/keyed_rows.h"
#include "db/table.h"
#include "webapi/gzip_api_request.h"
#include "webapi/paged_list_request.h"

namespace webapi {

class PaperListRequest : public PagedListRequest<GzipApiRequest> {
 public:
  // baseUrl: the API server base URL; path "index.do?action=paperlist".
  explicit PaperListRequest(std::string baseUrl,
                            core::RunningEngine& engine = core::RunningEngine::instance());

  // Writes the page's "paperList" into ovt_evaluation as free papers (testId 0), a paper
  // matched by its paperId among the rows whose testId is 0 or null. False, writing nothing,
  // when the reply is not isResultOk() or has no array "paperList"; otherwise as SaveListPage.
  bool savePaperList();
};

// The unit type of a paper that carries no integer "unitType": 93 for the grade names 高一,
// 高二 and 高三, 92 for 七年级, 八年级 and 九年级, 91 for any other name, the empty one
// included. Names compare exactly, in the ANSI code page.
int PaperUnitTypeOfGrade(const std::string& gradeName);

// The rows of papers (ovt_evaluation) by the key WritePaperElement matches them on: testId (a
// null testId counting as 0) and paperId.
sql::KeyedRows PaperRows(sql::Table& papers);

// Writes one paper element into papers (PaperRows) with testId as its testId column,
// matching the row of the same paperId and test: testId 0 matches the free papers (testId 0
// or null). Reads "paperId", "paperName", "gradeName", "zipFile" (required), "unitType"
// (default: PaperUnitTypeOfGrade), "content" (default empty) and "isDel" (default false);
// texts are stored as UTF-8. Answers false, writing nothing, for an element that misses a
// required member (the skip rule). Throws sql::Exception as the table's statements do.
bool WritePaperElement(sql::KeyedRows& papers, const rapidjson::Value& element, int64_t testId);

}  // namespace webapi
