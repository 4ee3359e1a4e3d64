/*
 * Tests the scheduled-test frame and popup pages. Rendering the frame checks the installed package
 * under unit_zip_dl/1/0 against the program's copy in qytk_testing. A complete package is left
 * alone, an incomplete one is replaced by a fresh copy, and without a copy it is only deleted; the
 * popup never touches it. Both pages also hand on query values and the sendDat stored in
 * ovt_testTimeInfo. The fixture writes probe templates whose output ProbeValues reads back, and it
 * compares trees as maps from relative path to content.
 */
#include "pages/exams/scheduled_test_testing_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "tests/support/page_fixture.h"

namespace pages {
namespace scheduled_test_testing_test {

namespace fs = std::filesystem;
using testsupport::ProbeValues;
using Values = std::map<std::string, std::string>;

constexpr char kFrame[] = "right_qytktesting.tpl";
constexpr char kPopup[] = "pop_qytk_testing.tpl";
constexpr char kPackage[] = "unit_zip_dl/1/0";
// The package files the tests treat as required: removing any one of them makes the frame replace
// the whole package.
const char* const kPackageFiles[] = {"0.mp3", "0.dat", "entrance.mp3", "MZ0615.webm",
                                     "MZ0713.webm"};

class ScheduledTestTestingTest : public testsupport::PageFixture {
 protected:
  ScheduledTestTestingTest() {
    // Each probe prints the listed variables, so ProbeValues yields exactly these names with the
    // values the page set.
    writeProbe(kFrame, {"SEND_DAT", "TEST_ID", "PAPER_ID", "UNIT_TYPE", "MODE", "TEST_TYPE"});
    writeProbe(kPopup,
               {"_CALLER_", "PAPER_ID", "UNIT_TYPE", "EVAL_MODE", "TEST_TYPE", "TEST_ID",
                "TEST_ID_MARK", "SEND_DAT", "TEST_LONG", "SHOW_OPERATION_TIP", "ONCE_EXIT_TEST"});
  }

  // The program's own copy: the five files, a hidden file, and a hidden folder that is not
  // copied.
  void writeSource() const {
    for (const char* file : kPackageFiles)
      folder_.write(std::string("qytk_testing/") + file, "new");
    folder_.write("qytk_testing/.keep", "new");
    folder_.write("qytk_testing/media/a.png", "new");
    // Written so the tests can show it is skipped: source() expects .keep and media/a.png but
    // nothing under .svn.
    folder_.write("qytk_testing/.svn/entries", "new");
  }
  // The installed package: the five files but skipped, and extras beside them.
  void writeInstalled(const std::string& skipped = "") const {
    for (const char* file : kPackageFiles) {
      // The const char* is compared as a string against skipped; with the default argument all
      // five files are written.
      if (file != skipped) folder_.write(std::string(kPackage) + "/" + file, "old");
    }
    folder_.write(std::string(kPackage) + "/extra.txt", "old");
    // Old extras that a replacement must remove, since the tests compare the whole tree with
    // source().
    folder_.write(std::string(kPackage) + "/media/old.png", "old");
  }
  // Every file below the package, by relative path, with its content.
  Values installed() const {
    Values files;
    const fs::path root = folder_.file(kPackage);
    // A missing package, or a regular file at its path, reads as an empty map.
    if (!fs::is_directory(root)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      // Read in binary so contents compare byte for byte; keys are paths relative to the package,
      // such as media/old.png.
      files[fs::relative(entry.path(), root).string()] =
          std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
  }
  // What a fresh copy must hold: every copied file with the source content "new", with the .svn
  // folder left out.
  Values source() const {
    Values files;
    for (const char* file : kPackageFiles) files[file] = "new";
    files[".keep"] = "new";
    files["media/a.png"] = "new";
    return files;
  }
  void addTest(int testId, const std::string& sendDat) {
    // testLong 90 is stored so that the popup's fixed TEST_LONG of 30 can be told apart from it.
    seed("insert into ovt_testTimeInfo (testId, ftime, etime, sendDat, testLong, isDel) values (" +
         std::to_string(testId) + ", '20250301000000', '20250401000000', '" + sendDat +
         "', 90, 0);");
  }
};

TEST_F(ScheduledTestTestingTest, ACompletePackageIsLeftAsItIs) {
  writeSource();
  writeInstalled();
  const Values before = installed();
  EXPECT_NE(render(kFrame), "");
  EXPECT_EQ(installed(), before);
  // Shows that the snapshot really held the old extras, so the unchanged comparison above is not
  // vacuous.
  EXPECT_EQ(before.at("extra.txt"), "old");
}

TEST_F(ScheduledTestTestingTest, AnIncompletePackageIsReplacedWhole) {
  writeSource();
  for (const char* missing : kPackageFiles) {
    SCOPED_TRACE(missing);
    // Reset each round so that every iteration starts from an installed package missing just one
    // file.
    fs::remove_all(folder_.file(kPackage));
    writeInstalled(missing);
    EXPECT_NE(render(kFrame), "");
    // Replaced whole: the old extras are gone and the four remaining files now hold "new".
    EXPECT_EQ(installed(), source());
  }
}

TEST_F(ScheduledTestTestingTest, MissingFoldersAndAFileInPlaceOfThePackageAreRepaired) {
  writeSource();
  EXPECT_NE(render(kFrame), "");
  EXPECT_EQ(installed(), source()) << "no unit_zip_dl";

  fs::remove_all(folder_.file(kPackage));
  folder_.write(kPackage, "a file");
  EXPECT_NE(render(kFrame), "");
  EXPECT_EQ(installed(), source()) << "a file in place of the folder";

  // Only the page's own request repairs: the popup leaves the package alone.
  fs::remove(folder_.file(std::string(kPackage) + "/0.dat"));
  EXPECT_NE(render(kPopup), "");
  EXPECT_EQ(installed().count("0.dat"), 0u);
}

TEST_F(ScheduledTestTestingTest, WithoutTheProgramsCopyAnIncompletePackageIsOnlyDeleted) {
  writeInstalled("MZ0713.webm");
  EXPECT_NE(render(kFrame), "");
  EXPECT_FALSE(fs::exists(folder_.file(kPackage)));
  // Only the package folder goes; its parent unit_zip_dl/1 stays.
  EXPECT_TRUE(fs::is_directory(folder_.file("unit_zip_dl/1")));
}

TEST_F(ScheduledTestTestingTest, BothPagesHandOnTheQueryAndTheStoredSendText) {
  openUserDatabase(7);
  addTest(12, "数据1");
  addTest(0, "zero");
  const std::string query = "testId=12&paperId=7x&unitType=3&testType=2&mode=1%202&caller=c%20d";
  // paperId "7x" comes out as 7, while mode and caller are handed on still percent-encoded.
  EXPECT_EQ(ProbeValues(render(kFrame, query)), (Values{{"SEND_DAT", "数据1"},  // as stored
                                                        {"TEST_ID", "12"},
                                                        {"PAPER_ID", "7"},
                                                        {"UNIT_TYPE", "3"},
                                                        {"MODE", "1%202"},
                                                        {"TEST_TYPE", "2"}}));
  // The popup's length and flags are fixed, whatever the test's row and flags hold.
  seed(
      "insert into ovt_initializeInfo (initItem, initValue) values "
      "('testOnceExit12paperId7', '1');");
  // EVAL_MODE is 1 for the mode text "1%202", while the frame's MODE keeps that text as it is.
  EXPECT_EQ(ProbeValues(render(kPopup, query)), (Values{{"_CALLER_", "c%20d"},
                                                        {"PAPER_ID", "7"},
                                                        {"UNIT_TYPE", "3"},
                                                        {"EVAL_MODE", "1"},
                                                        {"TEST_TYPE", "2"},
                                                        {"TEST_ID", "12"},
                                                        {"TEST_ID_MARK", "-2147483636"},
                                                        {"SEND_DAT", "数据1"},
                                                        {"TEST_LONG", "30"},
                                                        {"SHOW_OPERATION_TIP", "0"},
                                                        {"ONCE_EXIT_TEST", "0"}}));

  const struct {
    const char* query;
    const char* sendDat;
  } cases[] = {
      {"testId=13", ""},  // no row
      {"", "zero"},       // test 0 is looked up too
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(ProbeValues(render(kFrame, c.query)).at("SEND_DAT"), c.sendDat);
    const Values popup = ProbeValues(render(kPopup, c.query));
    EXPECT_EQ(popup.at("SEND_DAT"), c.sendDat);
    // TEST_LONG is 30 whether or not a row was found.
    EXPECT_EQ(popup.at("TEST_LONG"), "30");
  }
}

TEST_F(ScheduledTestTestingTest, NoUserGivesNoSendTextAndAFailedReadTheEmptyText) {
  for (const char* page : {kFrame, kPopup}) {
    SCOPED_TRACE(page);
    // With nobody logged in, both pages still render and SEND_DAT is empty.
    EXPECT_EQ(ProbeValues(render(page, "testId=12")).at("SEND_DAT"), "");
  }
  openUserDatabase(7);
  seed("drop table ovt_testTimeInfo;");
  for (const char* page : {kFrame, kPopup}) {
    SCOPED_TRACE(page);
    // Once a user is open, a failed read of ovt_testTimeInfo makes the whole render empty, not
    // just SEND_DAT.
    EXPECT_EQ(render(page, "testId=12"), "");
  }
}

}  // namespace scheduled_test_testing_test
}  // namespace pages
