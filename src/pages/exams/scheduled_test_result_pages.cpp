/*
 * Renders the result page of one paper of a scheduled test. Values come first from the query, then
 * from the engine's grade and area and the answer-tips flag. Next come the paper and result rows
 * from the user database, then the test package's list.xml; each source sets its own template
 * values. A failed database read answers the empty text. A list.xml that is missing or not
 * well-formed gives fixed defaults instead of the package values.
 */
#include "pages/exams/scheduled_test_result_pages.h"

#include <optional>

#include "core/package_readers.h"
#include "core/running_engine.h"
#include "db/schema.h"
#include "db/table.h"
#include "pages/base/page_request.h"
#include "pages/base/unit_package_paths.h"
#include "pages/exams/exam_rules.h"

namespace pages {

std::string RightQytkListDetailPage::render(const std::string& query) {
  PageRequest request(*this, query, PageEncoding::kUtf8);
  const int testId = request.queryNumber("testId");
  const int paperId = request.queryNumber("paperId");
  const int unitType = request.queryNumber("unitType");
  request.param("TEST_ID") = testId;
  // The tests expect 12 to give the mark -2147483636.
  request.param("TEST_ID_MARK") = TestIdMark(testId);
  request.param("PAPER_ID") = paperId;
  request.param("UNIT_TYPE") = unitType;
  request.param("TEST_TYPE") = request.queryNumber("testType");
  request.param("MODE") = request.queryText("mode");
  // The engine holds ANSI text, and ansiText converts it for this UTF-8 page.
  request.param("GRADE_NAME") = request.ansiText(request.engine().getCurUserGradeName());
  request.param("USER_AREA") = request.ansiText(request.engine().getCurUserArea());

  // The tips show only once the flag table exists; this page does not create it.
  const bool showAnswerTips = request.userValue(false, [&](sql::Handle db) {
    // A missing table gives std::nullopt, which is not false, so the tips show only when the table
    // exists without the item's row; userValue answers false when nobody is logged in.
    return HasInitializeInfoRow(db, kShowAnswerTipsItem, MissingFlagTable::kLeave) ==
           std::optional<bool>(false);
  });
  request.param("SHOW_ANSWER_TIPS") = showAnswerTips ? "true" : "false";

  // A NULL isDel fails "<> 1" as well: such rows are not found.
  const std::string where = " testId == " + std::to_string(testId) +
                            " AND paperId == " + std::to_string(paperId) + " AND isDel <> 1";
  // These stay empty when no result row matches, so the page shows empty texts instead of failing.
  std::string answer;
  std::string resultContent;
  std::string reportContent;
  // Both tables use the same filter and take only their first matching row; PAPER_NAME stays unset
  // when no paper row matches.
  const DbRead read = request.readUser([&](sql::Handle db) {
    sql::Table papers(db, "ovt_evaluation", sql::kOvtEvaluation);
    papers.open(where);
    if (const std::optional<PageRow> paper = request.firstRow(papers)) {
      request.param("PAPER_NAME") = paper->stored("paperName");
    }
    sql::Table results(db, "ovt_evaluationScore", sql::kOvtEvaluationScore);
    results.open(where);
    if (const std::optional<PageRow> result = request.firstRow(results)) {
      answer = result->stored("answer");
      resultContent = result->stored("resultContent");
      reportContent = result->stored("reportContent");
    }
  });
  // A failed read, such as one on a dropped table, answers the empty text rather than a page with
  // rows missing.
  if (read == DbRead::kFailed) return "";
  request.param("ANSWER_STR") = answer;
  request.param("RESULT_CONTENT") = resultContent;
  request.param("REPORT_CONTENT") = reportContent;

  // For unit type 3 and test 12 the tests place this folder at unit_zip_dl/3/12.
  const std::optional<core::PaperList> list =
      core::ReadPaperList(UnitPackageFolder(unitType, testId));
  if (!list) {
    // Without a package the page shows the report page of the test itself and full marks.
    request.param("PREVIEW_IMG_URL") = "";
    request.param("ANSWER_URL") = "";
    request.param("REPORT_URL") = "pop_qytk_report.tpl";
    request.param("JSON_SECTION") = "{}";
    request.param("TOTAL_SCORE") = 100;
    request.param("REQUIREMENT") = "";
    request.param("PROPOSAL") = "";
    request.param("JSON_ZNODES") = "[]";
    return request.output();
  }

  // Without a preview in list.xml the address falls back to images/poser1.jpg, as the tests
  // expect.
  request.param("PREVIEW_IMG_URL") =
      core::PaperPreviewAddress(UnitPackageAddress(unitType, testId, ""), list->preview);
  // An empty answerUrl or reportUrl leaves its value unset, so REPORT_URL names the report popup
  // only when the package is missing.
  if (!list->answerUrl.empty()) {
    request.param("ANSWER_URL") = UnitPackageAddress(unitType, testId, list->answerUrl);
  }
  if (!list->reportUrl.empty()) {
    request.param("REPORT_URL") = UnitPackageAddress(unitType, testId, list->reportUrl);
  }
  // The outline sums item scores per section and overall: in the tests, items of 4.5 and 1 give a
  // section score and a total of 5.5.
  const PaperOutline outline = OutlineOf(*list);
  request.param("JSON_SECTION") = SectionSummariesJson(outline);
  request.param("TOTAL_SCORE") = outline.totalScore;
  request.param("REQUIREMENT") = RequirementText(*list);
  // Proposal texts get XML entities, so a quote becomes &quot;, and the JSON is not escaped again
  // for script.
  request.param("PROPOSAL") = ProposalGroupsJson(*list, ProposalEscape::kXml);
  request.param("JSON_ZNODES") = ItemScoresJson(outline);
  return request.output();
}

}  // namespace pages
