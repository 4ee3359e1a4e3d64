#include "pages/exams/practice_paper_popup_pages.h"

#include <optional>

#include "core/package_readers.h"
#include "pages/base/page_request.h"
#include "pages/base/unit_package_paths.h"
#include "pages/exams/exam_rules.h"

namespace pages {

std::string PopSpcsTestLevel2Page::render(const std::string& query) {
  PageRequest request(*this, query);
  const int paperId = request.queryNumber("paperId");
  const int unitType = request.queryNumber("unitType");
  request.param("_CALLER_") = request.queryText("caller");
  request.param("PAPER_ID") = paperId;
  request.param("UNIT_TYPE") = unitType;
  request.param("EVAL_MODE") = request.queryNumber("mode");

  const std::optional<core::PaperList> list =
      core::ReadPaperList(UnitPackageFolder(unitType, paperId));
  if (!list) {
    request.param("JSON_ZNODES") = "[]";
    request.param("JSON_MP3RECS") = "[]";
    return request.output();
  }

  const auto address = [&](const std::string& path) {
    return path.empty() ? std::string() : UnitPackageAddress(unitType, paperId, request.text(path));
  };
  request.param("PLAY_BEEP") = list->playBeep ? 1 : 0;
  request.param("VIDEO_URL") = address(list->videoUrl);
  request.param("OVERLAY_URL") = address(list->overlayUrl);

  const PaperOutline outline = OutlineOf(*list);
  // The tree is written from the names as stored and converted whole: a name converted first
  // could end a double-byte character in "\", which the writer would escape and so break.
  request.param("JSON_ZNODES") =
      request.text(OutlineNodesJson(outline, NodeNames::kAsStored, ItemNodeScore::kLeaveOut));
  // Converted alike, so that each item's id in the tree still begins the ids of its slots.
  request.param("JSON_MP3RECS") = request.text(RecordingSlotsJson(outline));
  return request.output();
}

std::string PopSpcsTestAnswerPage::render(const std::string& query) {
  PageRequest request(*this, query);
  request.param("_CALLER_") = request.queryText("caller");
  request.param("PAPER_ID") = request.queryNumber("paperId");
  request.param("UNIT_TYPE") = request.queryNumber("unitType");
  request.param("URL") = request.queryText("url");
  request.param("RESULT") = request.queryText("result");
  return request.output();
}

std::string PopSpcsTestReportPage::render(const std::string& query) {
  PageRequest request(*this, query);
  request.param("_CALLER_") = request.queryText("caller");
  request.param("PAPER_ID") = request.queryText("paperId");
  request.param("UNIT_TYPE") = request.queryText("unitType");
  request.param("EAVL_SCORE") = request.queryText("eavlScore");
  request.param("TOTAL_SCORE") = request.queryText("totalScore");
  request.param("SEC_SCORE") = request.queryText("secScore");
  return request.output();
}

}  // namespace pages
