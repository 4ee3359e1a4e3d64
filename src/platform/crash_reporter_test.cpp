#include "platform/crash_reporter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/crash_reporter_test_controls.h"

namespace {

using platform::RecordedCall;
using testing::ElementsAre;

// Written by SetUp on the test's thread and compared by the callback; the flag is atomic because
// the callback writes it from another thread.
std::thread::id reporterTestThread;
std::atomic<bool> callbackOnOwnThread{false};

// Adds what a crash report of the program carries.
bool AddReportContents(void*) {
  // RunCrashCallbackForTesting runs the callback on a thread of its own, so this comparison comes
  // out true there.
  callbackOnOwnThread = std::this_thread::get_id() != reporterTestThread;
  platform::CrashReporterAddScreenshot(9, 95);
  platform::CrashReporterAddFile("/opt/brevalle/sys.db", "", "db file", 1);
  platform::CrashReporterAddFile("/opt/brevalle/12.db", "", "db file", 1);
  return true;
}

class CrashReporter : public testing::Test {
 protected:
  void SetUp() override {
    platform::ResetCrashReporterForTesting();
    reporterTestThread = std::this_thread::get_id();
  }
  void TearDown() override { platform::ResetCrashReporterForTesting(); }

  static platform::CrashInstallInfo Info() {
    platform::CrashInstallInfo info;
    // The non-ASCII name checks the UTF-16 to UTF-8 conversion of the log: its UTF-8 bytes are the
    // first text of `install` below.
    info.applicationName = u"Orvinta\u6559\u5E08\u7AEF\u7A0B\u5E8F";
    info.applicationVersion = u"1.1";
    info.reportUrl = u"http://h/api/index.do?action=sendErr";
    info.callback = AddReportContents;
    info.flags = 0x5FFF;
    return info;
  }
};

// The log keeps refused calls as well: the add_file before install, both installs, the add_file
// with an empty path and both uninstalls all appear in call order.
TEST_F(CrashReporter, RecordsInstallationFilesScreenshotsAndRemoval) {
  EXPECT_EQ(platform::CrashReporterAddFile("/a.db", "", "db file", 1), -1) << "not installed";
  EXPECT_EQ(platform::CrashReporterInstall(Info()), 0);
  EXPECT_EQ(platform::CrashReporterInstall(Info()), -1) << "already installed";
  EXPECT_EQ(platform::CrashReporterAddFile("", "", "db file", 1), -1);
  EXPECT_EQ(platform::CrashReporterAddScreenshot(9, 95), 0);
  EXPECT_EQ(platform::CrashReporterUninstall(), 0);
  EXPECT_EQ(platform::CrashReporterUninstall(), -1);
  RecordedCall install{"install",
                       {"Orvinta\xE6\x95\x99\xE5\xB8\x88\xE7\xAB\xAF\xE7\xA8\x8B\xE5\xBA\x8F",
                        "1.1", "http://h/api/index.do?action=sendErr", "set", "0x5FFF"}};
  EXPECT_THAT(platform::CrashReporterCalls(),
              ElementsAre(RecordedCall{"add_file", {"/a.db", "", "db file", "0x1"}}, install,
                          install, RecordedCall{"add_file", {"", "", "db file", "0x1"}},
                          RecordedCall{"add_screenshot", {"0x9", "95"}},
                          RecordedCall{"uninstall", {}}, RecordedCall{"uninstall", {}}));
}

TEST_F(CrashReporter, ACrashRunsTheCallbackAndAnswersWhatItAdded) {
  EXPECT_EQ(platform::RunCrashCallbackForTesting(), std::nullopt) << "not installed";
  ASSERT_EQ(platform::CrashReporterInstall(Info()), 0);
  // Added while no report is being collected, so the report below must hold only the callback's
  // two files and not this one.
  platform::CrashReporterAddFile("/before.log", "", "early", 0);
  std::optional<platform::CrashReport> report = platform::RunCrashCallbackForTesting();
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->callbackAnswer);
  EXPECT_TRUE(callbackOnOwnThread);
  ASSERT_EQ(report->screenshots.size(), 1u);
  EXPECT_EQ(report->screenshots[0].flags, 9u);
  EXPECT_EQ(report->screenshots[0].jpegQuality, 95);
  ASSERT_EQ(report->files.size(), 2u);
  EXPECT_EQ(report->files[0].path, "/opt/brevalle/sys.db");
  EXPECT_EQ(report->files[0].description, "db file");
  EXPECT_EQ(report->files[0].flags, 1u);
  EXPECT_EQ(report->files[1].path, "/opt/brevalle/12.db");

  // After reinstalling with a null callback, playing a crash answers nullopt even though crash
  // reporting is installed.
  platform::CrashInstallInfo without = Info();
  without.callback = nullptr;
  platform::CrashReporterUninstall();
  platform::CrashReporterInstall(without);
  EXPECT_EQ(platform::RunCrashCallbackForTesting(), std::nullopt) << "no callback";
}

}  // namespace
