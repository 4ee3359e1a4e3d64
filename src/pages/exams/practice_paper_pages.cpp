/*
 * Renders the practice-paper list and one paper's detail page, both through a PageRequest bound to
 * this page and its query. The list reads the ovt_evaluation rows that have no testId and turns
 * each into one PAPER_INFO loop row. The detail sets the query values and the user's grade and
 * area, then looks up the tips marker, then reads the paper's name, then reads the paper's
 * list.xml and fills sections, scores and evaluation from one outline. A failed paper read ends
 * either page with "". A missing or unreadable list.xml leaves only JSON_ZNODES, as "[]".
 */
#include "pages/exams/practice_paper_pages.h"

#include <optional>

#include "core/package_readers.h"
#include "core/running_engine.h"
#include "db/schema.h"
#include "db/table.h"
#include "pages/base/page_request.h"
#include "pages/base/unit_package_paths.h"
#include "pages/exams/exam_rules.h"

namespace pages {

namespace {

// Every listed row gets this same picture, whatever the paper.
constexpr char kPaperPicture[] = "images/muban_shu18.jpg";

}  // namespace

// PAPER_INFO is filled inside the read callback but set only after the read has not failed, so a
// failed read answers "" rather than a list that looks empty; with nobody logged in the read does
// not fail and the page renders with no rows.
std::string RightSpcsTestPage::render(const std::string& query) {
  PageRequest request(*this, query);
  tmpl::Rows papers;
  // The list looks only at testId: papers marked deleted are listed as well.
  const DbRead read = request.readUser([&](sql::Handle db) {
    sql::Table evaluation(db, "ovt_evaluation", sql::kOvtEvaluation);
    evaluation.open(" testId is NULL or testId == 0");
    for (const PageRow& row : request.rows(evaluation)) {
      const int paperId = row.int32("paperId");
      const int unitType = row.int32("unitType");
      tmpl::Row cells;
      cells["UNIT_TYPE"] = unitType;
      cells["PAPER_ID"] = paperId;
      cells["PAPER_NAME"] = row.text("paperName");
      cells["PAPER_PIC"] = kPaperPicture;
      cells["PAPER_ZIPFILE"] = PackageDownloadAddress(row.text("zipFile"));
      // Gives "already_zipfile" or "none_zipfile" from the engine's package state; a paper with no
      // package entry gets "none_zipfile".
      cells["PAPER_ZIP_STATUS"] = ZipFileStatus(unitType, paperId);
      papers.push_back(cells);
    }
  });
  if (read == DbRead::kFailed) return "";
  request.param("PAPER_INFO") = papers;
  return request.output();
}

std::string RightSpcsTestDetailPage::render(const std::string& query) {
  // On this UTF-8 page the database and package texts go in as stored, while the engine's ANSI
  // grade and area are converted through ansiText.
  PageRequest request(*this, query, PageEncoding::kUtf8);
  // Reads the leading digits only: "21x" gives 21, and an absent value gives 0.
  const int paperId = request.queryNumber("paperId");
  const int unitType = request.queryNumber("unitType");
  request.param("PAPER_ID") = paperId;
  request.param("UNIT_TYPE") = unitType;
  request.param("GRADE_NAME") = request.ansiText(request.engine().getCurUserGradeName());
  request.param("USER_AREA") = request.ansiText(request.engine().getCurUserArea());

  // The tips show until the script has written its marker row; without the table, or when the
  // lookup fails, they stay hidden and the page goes on.
  std::string showTips = "false";
  // The result of this read is ignored, so a failed lookup only leaves showTips at "false".
  request.readUser([&](sql::Handle db) {
    const std::optional<bool> shown =
        HasInitializeInfoRow(db, kShowAnswerTipsItem, MissingFlagTable::kLeave);
    if (shown && !*shown) showTips = "true";
  });
  request.param("SHOW_ANSWER_TIPS") = showTips;

  // Unlike the list, this filter also drops rows marked deleted, so a deleted paper or one of a
  // scheduled test gets no PAPER_NAME. paperId is an int, so only digits reach the SQL.
  const DbRead paperRead = request.readUser([&](sql::Handle db) {
    sql::Table evaluation(db, "ovt_evaluation", sql::kOvtEvaluation);
    evaluation.open(" (testId is NULL or testId == 0) AND paperId == " + std::to_string(paperId) +
                    " AND isDel <> 1");
    if (const std::optional<PageRow> paper = request.firstRow(evaluation)) {
      request.param("PAPER_NAME") = paper->text("paperName");
    }
  });
  // A failed paper read answers "" before list.xml is read, even when the package exists.
  if (paperRead == DbRead::kFailed) return "";

  const std::optional<core::PaperList> list =
      core::ReadPaperList(UnitPackageFolder(unitType, paperId));
  // Reached both when the package folder is missing and when its list.xml is not well-formed.
  if (!list) {
    request.param("JSON_ZNODES") = "[]";
    return request.output();
  }

  // With an empty path this gives the folder's address, such as "../unit_zip_dl/9/21/". An empty
  // preview falls back to a fixed default picture.
  const std::string prefix = UnitPackageAddress(unitType, paperId, "");
  request.param("PREVIEW_IMG_URL") = core::PaperPreviewAddress(prefix, list->preview);
  // Empty answer and report paths leave these variables unset rather than set to the bare prefix.
  if (!list->answerUrl.empty()) request.param("ANSWER_URL") = prefix + list->answerUrl;
  if (!list->reportUrl.empty()) request.param("REPORT_URL") = prefix + list->reportUrl;

  // One outline feeds the sections, the total and the item nodes, so they agree. Item ids are
  // "section.item", and missing or non-numeric scores count 0: 2.5 + 0 + 0 + 4 gives 6.5.
  const PaperOutline outline = OutlineOf(*list);
  request.param("JSON_SECTION") = SectionSummariesJson(outline);
  request.param("TOTAL_SCORE") = outline.totalScore;
  request.param("REQUIREMENT") = RequirementText(*list);
  // Quotes are backslash-escaped for the script's string here, and the JSON writer then escapes
  // each backslash once more.
  request.param("PROPOSAL") = ProposalGroupsJson(*list, ProposalEscape::kJsString);
  request.param("JSON_ZNODES") = ItemScoresJson(outline);
  return request.output();
}

}  // namespace pages
