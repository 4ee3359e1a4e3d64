/*
 * Stores one page of test results in ovt_evaluationScore. pageList hands back the reply's
 * "resultList" array, or null. savePaperResults gives SaveListPage a writer that it runs with a
 * database handle. The writer inserts each complete element keyed on test and paper.
 */
#include "webapi/get_paper_result_list_request.h"

#include <cstdint>
#include <utility>

#include "core/text.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/text_constants.h"
#include "webapi/element_reader.h"
#include "webapi/list_page_saver.h"

namespace webapi {

GetPaperResultListRequest::GetPaperResultListRequest(std::string baseUrl,
                                                     core::RunningEngine& engine)
    : PagedListRequest(std::move(baseUrl), sql::kActionGetPaperResultList, engine) {}

bool GetPaperResultListRequest::savePaperResults() {
  const rapidjson::Value* list = pageList("resultList");
  if (list == nullptr) return false;
  return SaveListPage(engine(), nullptr, [list](const sql::Handle& handle) {
    sql::Table scores(handle, "ovt_evaluationScore", sql::kOvtEvaluationScore);
    // The key is the pair, so one paper under two tests gives two rows.
    sql::KeyedRows scoresByPaper(scores, {{"testId"}, {"paperId"}});
    for (const rapidjson::Value& element : list->GetArray()) {
      ElementReader result(element);
      const int64_t testId = result.integer("testId");
      const int64_t paperId = result.integer("paperId");
      const double paperScore = result.number("paperScore");
      const std::string partScore = result.text("partScore");
      const std::string resultContent = result.text("resultContent");
      const std::string reportContent = result.text("reportContent");
      const std::string createTime = result.text("createTime");
      // All fields are read first, and any missing or mistyped one skips the element.
      if (!result.complete()) continue;
      // The lambda ignores inserting and fills every column.
      WriteRow(scoresByPaper, {testId, paperId}, true, [&](sql::Record& row, bool /*inserting*/) {
        row.setInteger("testId", testId);
        row.setInteger("paperId", paperId);
        row.setDouble("evalScore", paperScore);
        // Texts are converted to UTF-8; createTime is stored as received.
        row.setString("evalScoreDetail", core::AnsiToUtf8(partScore));
        row.setString("resultContent", core::AnsiToUtf8(resultContent));
        row.setString("reportContent", core::AnsiToUtf8(reportContent));
        row.setString("evalTime", createTime);
        // The server's paperScore went to evalScore above; this column is zeroed.
        row.setDouble("paperScore", 0.0);
        row.setBool("isUploaded", true);
        row.setBool("isDel", false);
        row.setNull("answer");
      });
    }
  });
}

}  // namespace webapi
