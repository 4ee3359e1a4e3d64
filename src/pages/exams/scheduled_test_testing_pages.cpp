/*
 * Serves the testing step of a scheduled test. Constructing the frame page installs the testing
 * package before any render: the unit folders are made level by level, and an incomplete package
 * folder is replaced by a copy of qytk_testing. Both render methods read the test's stored sendDat
 * through StoredSendText and answer "" when that read fails. Otherwise they copy query values into
 * their templates.
 */
#include "pages/exams/scheduled_test_testing_pages.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "core/files.h"
#include "core/running_engine.h"
#include "core/unit_packages.h"
#include "db/schema.h"
#include "db/table.h"
#include "pages/base/page_context.h"
#include "pages/base/page_request.h"
#include "pages/exams/exam_rules.h"

namespace pages {
namespace {

// These are the unit type and id of the folder that the testing package is installed in.
constexpr int kTestingUnitType = 1;
constexpr int kTestingUnitId = 0;
// The files whose presence marks the testing package as complete, in the order they are tested.
constexpr const char* kTestingPackageFiles[] = {"0.mp3", "0.dat", "entrance.mp3", "MZ0615.webm",
                                                "MZ0713.webm"};

// Creates one folder only, so callers go from the root down; an existing folder, or a failure to
// create one, is left as it is.
void MakeFolderLevel(const std::string& path) {
  if (core::IsDirectory(path)) return;
  std::error_code ignored;
  std::filesystem::create_directory(path, ignored);
}

// A package that is not a folder, or that lacks any listed file, counts as incomplete; the check
// stops at the first missing file.
bool IsComplete(const std::string& package) {
  if (!core::IsDirectory(package)) return false;
  for (const char* file : kTestingPackageFiles) {
    if (!core::PathExists(package + "/" + file)) return false;
  }
  return true;
}

// sendDat of the test's row as stored; "" without a row. Answers std::nullopt when the read
// failed.
std::optional<std::string> StoredSendText(PageRequest& request, int testId) {
  const std::string sendDat = request.userValue(std::string(), [&](sql::Handle db) {
    sql::Table tests(db, "ovt_testTimeInfo", sql::kOvtTestTimeInfo);
    // When several rows match, only the first is read.
    tests.open(" testId == " + std::to_string(testId));
    const std::optional<PageRow> test = request.firstRow(tests);
    return test ? test->stored("sendDat") : std::string();
  });
  // userValue also answers its default when the read fails, so databaseFailed tells a failed read
  // apart from a missing row.
  if (request.databaseFailed()) return std::nullopt;
  return sendDat;
}

void EnsureTestingPackage() {
  const std::string programFolder = PageEngine().getProgramFolder();
  // The root and type folders are made first, so the package folder's parents exist before the
  // copy.
  MakeFolderLevel(core::UnitZipRoot(programFolder));
  MakeFolderLevel(core::UnitTypeFolder(programFolder, kTestingUnitType));
  const std::string package =
      core::UnitPackageFolder(programFolder, kTestingUnitType, kTestingUnitId);
  if (IsComplete(package)) return;
  // A part of the package may be stale: it is replaced whole.
  core::DeleteTree(package);
  // Without qytk_testing the package stays deleted, and the next construction tries again because
  // IsComplete fails.
  core::CopyTree(programFolder + "/qytk_testing", package);
}

}  // namespace

RightQytkTestingPage::RightQytkTestingPage(const std::string& templatePath)
    : PageModel(templatePath) {
  // Runs once for each page made, before its render.
  EnsureTestingPackage();
}

std::string RightQytkTestingPage::render(const std::string& query) {
  PageRequest request(*this, query);
  const int testId = request.queryNumber("testId");
  const std::optional<std::string> sendDat = StoredSendText(request, testId);
  // A failed read answers "" before any value is set, while a test without a row gets an empty
  // SEND_DAT.
  if (!sendDat) return "";
  request.param("SEND_DAT") = *sendDat;
  request.param("TEST_ID") = testId;
  request.param("PAPER_ID") = request.queryNumber("paperId");
  request.param("UNIT_TYPE") = request.queryNumber("unitType");
  request.param("MODE") = request.queryText("mode");
  request.param("TEST_TYPE") = request.queryNumber("testType");
  return request.output();
}

std::string PopQytkTestingPage::render(const std::string& query) {
  PageRequest request(*this, query);
  const int testId = request.queryNumber("testId");
  const std::optional<std::string> sendDat = StoredSendText(request, testId);
  if (!sendDat) return "";
  request.param("_CALLER_") = request.queryText("caller");
  request.param("PAPER_ID") = request.queryNumber("paperId");
  request.param("UNIT_TYPE") = request.queryNumber("unitType");
  // The popup reads mode as a number for EVAL_MODE, while the frame page passes mode on as text.
  request.param("EVAL_MODE") = request.queryNumber("mode");
  request.param("TEST_TYPE") = request.queryNumber("testType");
  request.param("TEST_ID") = testId;
  request.param("TEST_ID_MARK") = TestIdMark(testId);
  request.param("SEND_DAT") = *sendDat;
  // The testing run is a short fixed trial: no tip, no note of an earlier exit.
  request.param("TEST_LONG") = 30;
  request.param("SHOW_OPERATION_TIP") = 0;
  request.param("ONCE_EXIT_TEST") = 0;
  return request.output();
}

}  // namespace pages
