#include "pages/exams/scheduled_test_list_pages.h"

#include <cstdint>
#include <utility>

#include "core/text.h"
#include "db/field.h"
#include "db/schema.h"
#include "db/table.h"
#include "pages/base/page_request.h"
#include "pages/base/stored_times.h"
#include "pages/base/unit_package_paths.h"
#include "pages/exams/exam_rules.h"
#include "pages/tmpl/template.h"

namespace pages {
namespace {

// A view of the user database as a Table, created from the schema's text when it is missing.
struct TestView {
  const char* name;
  const sql::Field* definition;
  const char* select;
};

const TestView kListView = {"ovt_qytklist_view", sql::kOvtQytkListView, sql::kOvtQytkListViewSql};
const TestView kHistoryView = {"ovt_qytkhistory_view", sql::kOvtQytkHistoryView,
                               sql::kOvtQytkHistoryViewSql};

// The start and end of a test's window, read from the row in the page's encoding.
struct TestWindow {
  int64_t from = 0;
  int64_t to = 0;
  std::string ftime;
  std::string etime;
};

// False when either time is not a 14-character text: such a test is shown nowhere.
bool ReadWindow(const PageRow& row, TestWindow& window) {
  window.ftime = row.text("ftime");
  window.etime = row.text("etime");
  return core::ParseDateTime14(window.ftime, window.from) &&
         core::ParseDateTime14(window.etime, window.to);
}

// The cells the list and the history share.
tmpl::Row PaperCells(const PageRow& row, const TestWindow& window) {
  const int testId = row.int32("testId");
  const int unitType = row.int32("unitType");
  tmpl::Row cells;
  cells["UNIT_TYPE"] = unitType;
  cells["TEST_ID"] = testId;
  cells["PAPER_ID"] = row.int32("paperId");
  cells["TEST_TYPE"] = row.int32("testType");
  cells["PAPER_NAME"] = row.text("paperName");
  cells["TEST_LONG"] = row.int32("testLong");
  cells["TEST_FTIME"] = core::FormatDateTime14(window.ftime);
  cells["TEST_ETIME"] = core::FormatDateTime14(window.etime);
  // The teacher types the remark: it must not become markup.
  cells["TEST_REMARK"] = tmpl::HtmlEscape(row.text("remark"));
  cells["PAPER_PIC"] = "images/exam_pic.png";
  cells["PAPER_ZIPFILE"] = PackageDownloadAddress(row.text("zipFile"));
  // A scheduled test's package is kept under its test id, whichever paper it holds.
  cells["PAPER_ZIP_STATUS"] = ZipFileStatus(unitType, testId);
  return cells;
}

// Loads view (made first when missing) with where and order, and fills PAPER_INFO with a row of
// cellsOf for each loaded row that it keeps (it answers false to leave a row out). "" when a
// read fails; the template without PAPER_INFO when nobody is logged in.
template <typename CellsOf>
std::string RenderPapers(PageRequest& request, const TestView& view, const std::string& where,
                         const std::string& order, CellsOf&& cellsOf) {
  const DbRead read = request.readUser([&](sql::Handle db) {
    sql::Table tests(db, view.name, view.definition);
    if (!tests.viewExists()) tests.createView(view.select);
    tests.openView(where, order);
    tmpl::Rows papers;
    for (const PageRow& row : request.rows(tests)) {
      tmpl::Row cells;
      if (cellsOf(db, row, cells)) papers.push_back(std::move(cells));
    }
    request.param("PAPER_INFO") = papers;
  });
  if (read == DbRead::kFailed) return "";
  return request.output();
}

}  // namespace

std::string RightQytkListPage::render(const std::string& query) {
  PageRequest request(*this, query);
  const int64_t now = NowOnStoredScale(request);
  // A test with a result is left out by its test id: once one of its papers is taken, none of
  // them is listed.
  return RenderPapers(
      request, kListView,
      "testId NOT IN (select testId from ovt_evaluationScore where isDel == 0 and testId IS NOT "
      "NULL)",
      " testId DESC", [&](sql::Handle db, const PageRow& row, tmpl::Row& cells) {
        TestWindow window;
        if (!ReadWindow(row, window)) return false;
        // Open from its first second up to, not including, its end.
        if (!(window.from <= now && now < window.to)) return false;
        cells = PaperCells(row, window);
        const bool leftOnce =
            HasInitializeInfoRow(db, OnceExitTestItem(row.int32("testId"), row.int32("paperId")),
                                 MissingFlagTable::kCreate)
                .value_or(false);
        cells["ONCE_EXIT_TEST"] = leftOnce ? 0 : 1;
        return true;
      });
}

std::string RightQytkHistoryPage::render(const std::string& query) {
  PageRequest request(*this, query);
  return RenderPapers(request, kHistoryView,
                      " testId IN (select testId from ovt_evaluationScore where isDel == 0) ",
                      " evalTime DESC", [&](sql::Handle, const PageRow& row, tmpl::Row& cells) {
                        TestWindow window;
                        if (!ReadWindow(row, window)) return false;
                        cells = PaperCells(row, window);
                        // A result the server sent no decision for may be shown.
                        cells["SHOW_RESULT"] =
                            row.isNull("showResult") ? 1 : row.int32("showResult");
                        cells["TEST_EVAL_SCORE"] = row.real("evalScore");
                        return true;
                      });
}

std::string RightQytkHistoryDetailPage::render(const std::string& query) {
  // Only the template is made (an empty path fails there); the page shows nothing.
  PageRequest request(*this, query);
  return "";
}

}  // namespace pages
