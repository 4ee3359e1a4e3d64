/*
 * Checks crash reporting against the platform's recording crash reporter: that install passes the
 * program's name, version, report address, a callback and flags, and which screenshot and files
 * the callback adds. Each test starts and ends with the reporter reset and the program folder
 * override cleared, so the recorded calls of one test never reach the next.
 */
#include "shell/crash_reporting.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/crash_reporter.h"
#include "platform/crash_reporter_test_controls.h"
#include "platform/program_folder.h"
#include "platform/program_folder_test_controls.h"
#include "tests/support/temp_dir.h"

namespace shell {
namespace {

class CrashReportingTest : public testing::Test {
 protected:
  CrashReportingTest() { platform::ResetCrashReporterForTesting(); }
  ~CrashReportingTest() override {
    platform::ResetCrashReporterForTesting();
    platform::SetProgramFolderForTesting("");
  }

  // The files a crash adds from a program folder holding files (a name ending in "/" is a
  // folder).
  std::vector<platform::CrashFile> filesOfACrashWith(const std::vector<std::string>& files) {
    // A folder is made by writing a file named x inside it, so "old.db/" becomes a directory whose
    // name ends in ".db" and must be skipped.
    for (const std::string& name : files) folder_.write(name + (name.back() == '/' ? "x" : ""), "");
    platform::SetProgramFolderForTesting(folder_.path());
    InstallCrashReporting();
    std::optional<platform::CrashReport> report = platform::RunCrashCallbackForTesting();
    if (!report) {
      ADD_FAILURE() << "no crash callback";
      return {};
    }
    EXPECT_TRUE(report->callbackAnswer);
    EXPECT_EQ(report->screenshots.size(), 1u);
    for (const platform::CrashScreenshot& shot : report->screenshots) {
      EXPECT_EQ(shot.flags, 9u);
      EXPECT_EQ(shot.jpegQuality, 95);
    }
    return report->files;
  }

  testsupport::TempDir folder_;
};

TEST_F(CrashReportingTest, InstallsWithTheProgramsNameVersionAndReportAddress) {
  InstallCrashReporting();
  const std::vector<platform::RecordedCall> expected = {
      {"install",
       {"Orvinta教师端程序", "1.1", BREVALLE_API_BASE_URL "index.do?action=sendErr", "set",
        "0x5FFF"}}};
  EXPECT_EQ(platform::CrashReporterCalls(), expected);
}

TEST_F(CrashReportingTest, ACrashAddsTheDatabasesButTheWordListAndAScreenshot) {
  const std::vector<platform::CrashFile> files =
      filesOfACrashWith({"sys.db", "utf.db", "12.db", "old.db/", "notes.txt", "sys.db-journal"});
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].path, folder_.file("12.db"));
  EXPECT_EQ(files[1].path, folder_.file("sys.db"));
  for (const platform::CrashFile& file : files) {
    EXPECT_EQ(file.destinationName, "");
    EXPECT_EQ(file.description, "db file");
    EXPECT_EQ(file.flags, 1u);
  }
}

TEST_F(CrashReportingTest, ACrashWithoutDatabasesAddsTheScreenshotAlone) {
  EXPECT_TRUE(filesOfACrashWith({"notes.txt", "UTF.DB.bak/"}).empty());
}

}  // namespace
}  // namespace shell
