/*
 * Renders the popup for one paper of a scheduled test in three stages: query values, then user
 * database values, then values from the test package's list.xml. All database work runs in one
 * readUser callback. It sets the two flags from marker rows in ovt_initializeInfo and, for a
 * non-zero test id, the length and send text from ovt_testTimeInfo. The package is read from the
 * folder of the unit type and test id. When list.xml cannot be read, only the two node arrays are
 * set, both to "[]"; otherwise the outline built from it feeds the section, score and node
 * outputs.
 */
#include "pages/exams/scheduled_test_paper_pages.h"

#include <optional>

#include "core/package_readers.h"
#include "core/text.h"
#include "db/schema.h"
#include "db/table.h"
#include "pages/base/page_request.h"
#include "pages/base/unit_package_paths.h"
#include "pages/exams/exam_rules.h"

namespace pages {

std::string PopQytkLevel2Page::render(const std::string& query) {
  PageRequest request(*this, query, PageEncoding::kUtf8);
  const int paperId = request.queryNumber("paperId");
  const int unitType = request.queryNumber("unitType");
  const int testId = request.queryNumber("testId");
  request.param("_CALLER_") = request.queryText("caller");
  request.param("PAPER_ID") = paperId;
  request.param("UNIT_TYPE") = unitType;
  request.param("EVAL_MODE") = request.queryNumber("mode");
  request.param("TEST_ID") = testId;
  // The tests show test 0 giving -2147483648 and test 12 giving -2147483636.
  request.param("TEST_ID_MARK") = TestIdMark(testId);

  // Filled step by step: a database error keeps what was read before it.
  int testLong = 0;
  int showOperationTip = 0;
  int onceExitTest = 0;
  // "N" remains when no user database is open, the test id is 0, no row matches or the read fails
  // first.
  std::string sendDat = "N";
  request.readUser([&](sql::Handle db) {
    // The page creates the flag table so that the scripts' markers can be written later.
    const auto absent = [&](const std::string& item) {
      // A lookup that yields no answer counts as absent, which raises the flag.
      return !HasInitializeInfoRow(db, item, MissingFlagTable::kCreate).value_or(false);
    };
    // 1 asks the page to show the tip, because no marker says it was already shown.
    if (absent(kShowTestOperationTipItem)) showOperationTip = 1;
    if (absent(OnceExitTestItem(testId, paperId))) onceExitTest = 1;
    // The flags above are still set for test 0; only the time record lookup is skipped.
    if (testId == 0) return;
    sql::Table tests(db, "ovt_testTimeInfo", sql::kOvtTestTimeInfo);
    tests.open(" testId == " + std::to_string(testId));
    // Only the first matching row is used.
    if (const std::optional<PageRow> test = request.firstRow(tests)) {
      testLong = test->int32("testLong");
      sendDat = test->stored("sendDat");
    }
  });
  request.param("TEST_LONG") = testLong;
  request.param("SHOW_OPERATION_TIP") = showOperationTip;
  request.param("ONCE_EXIT_TEST") = onceExitTest;
  request.param("SEND_DAT") = sendDat;

  // A scheduled test's package lies under its test id, not its paper id.
  const std::optional<core::PaperList> list =
      core::ReadPaperList(UnitPackageFolder(unitType, testId));
  // The other package variables stay unset, not empty, so the template can tell that no package
  // was read.
  if (!list) {
    request.param("JSON_ZNODES") = "[]";
    request.param("JSON_MP3RECS") = "[]";
    return request.output();
  }

  // An empty path stays empty instead of becoming the package folder's address.
  const auto address = [&](const std::string& path) {
    return path.empty() ? std::string() : UnitPackageAddress(unitType, testId, path);
  };
  request.param("PLAY_BEEP") = list->playBeep ? 1 : 0;
  // Answer and report addresses are set only when present; video and overlay are set even when
  // empty.
  if (!list->answerUrl.empty()) request.param("ANSWER_URL") = address(list->answerUrl);
  if (!list->reportUrl.empty()) request.param("REPORT_URL") = address(list->reportUrl);
  request.param("VIDEO_URL") = address(list->videoUrl);
  request.param("OVERLAY_URL") = address(list->overlayUrl);

  const PaperOutline outline = OutlineOf(*list);
  request.param("JSON_SECTION") = SectionSummariesJson(outline);
  request.param("TOTAL_SCORE") = outline.totalScore;
  request.param("REQUIREMENT") = RequirementText(*list);
  // The page script places the proposals inside a string literal.
  std::string proposals = ProposalGroupsJson(*list, ProposalEscape::kXml);
  // Escaped after the JSON is built, so the XML-escaped proposals are escaped a second time for
  // the script string.
  core::JsStringEscape(proposals);
  request.param("PROPOSAL") = proposals;
  request.param("JSON_ZNODES") =
      OutlineNodesJson(outline, NodeNames::kAsStored, ItemNodeScore::kInclude);
  request.param("JSON_MP3RECS") = RecordingSlotsJson(outline);
  return request.output();
}

}  // namespace pages
