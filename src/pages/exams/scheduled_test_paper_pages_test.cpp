/*
 * Tests the scheduled test paper popup by rendering it against a UTF-8 probe that prints every
 * variable, then parsing the output into a map by variable name. writePaper puts list.xml where
 * the page looks for a test's package, under unit_zip_dl/<unitType>/<testId>. The tests cover how
 * query values are parsed, what the outline, slots, scores and proposals contain, how the beep
 * flag is read, and how packages that are sparse, missing or malformed are handled. They also
 * cover the database side: defaults without a user, marker flags, the time record, and a read that
 * fails partway.
 */
#include "pages/exams/scheduled_test_paper_pages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "db/schema.h"
#include "db/sql_text.h"
#include "db/table.h"
#include "tests/support/page_fixture.h"

namespace pages {
namespace {

using testsupport::ProbeEncoding;
using testsupport::ProbeValues;

// A paper of two sections (2 and 1 items) with slots, beep, addresses and an evaluation.
constexpr char kTwoSectionPaper[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<xml>
  <unitName>期中试卷</unitName>
  <videoUrl>media/paper.webm</videoUrl>
  <overlayUrl></overlayUrl>
  <answerUrl>answer.html</answerUrl>
  <reportUrl>report.html</reportUrl>
  <playBeep>Yes</playBeep>
  <sections>
    <section>
      <secId>2</secId><secName>朗读</secName><stime>0:0:10</stime><etime>0:1:5</etime>
      <items>
        <item>
          <itemId>3</itemId><itemName>短文</itemName><itemScore>2.5</itemScore>
          <stime>0:0:10</stime><etime>0:0:40</etime>
          <mp3Recs><mp3Rec><recId>1</recId><stime>0:0:20</stime><etime>0:0:40</etime></mp3Rec></mp3Recs>
        </item>
        <item>
          <itemId>4</itemId><itemName>句子</itemName><itemScore>3</itemScore>
          <stime>0:0:40</stime><etime>01:05</etime>
          <mp3Recs></mp3Recs>
        </item>
      </items>
    </section>
    <section>
      <secId>5</secId><secName>问答</secName><stime>0:1:5</stime><etime>0:2:0</etime>
      <items>
        <item>
          <itemId>1</itemId><itemName>Q</itemName><itemScore>x</itemScore>
          <stime>0:1:5</stime><etime>0:2:0</etime>
          <mp3Recs>
            <mp3Rec><recId>a</recId><stime>0:1:10</stime><etime>0:1:20</etime></mp3Rec>
            <mp3Rec><recId>b</recId><stime>0:1:30</stime><etime>0:1:50</etime></mp3Rec>
          </mp3Recs>
        </item>
      </items>
    </section>
  </sections>
  <evaluation>
    <requirement>Read "aloud",
don't stop</requirement>
    <item><level>A</level><proposals><proposal>Say "hi" &lt;b&gt; &amp; go
on</proposal><proposal>ok</proposal></proposals></item>
    <item><level>B</level></item>
  </evaluation>
</xml>
)";

// The probe lists every variable the page can set. Variables left unset are missing from the
// parsed map, so count() tells unset from empty.
class ScheduledTestPaperPageTest : public testsupport::PageFixture {
 protected:
  ScheduledTestPaperPageTest() {
    writeProbe(
        "pop_qytk_level2.tpl",
        {"_CALLER_",     "PAPER_ID",    "UNIT_TYPE",          "EVAL_MODE",      "TEST_ID",
         "TEST_ID_MARK", "TEST_LONG",   "SHOW_OPERATION_TIP", "ONCE_EXIT_TEST", "SEND_DAT",
         "PLAY_BEEP",    "ANSWER_URL",  "REPORT_URL",         "VIDEO_URL",      "OVERLAY_URL",
         "JSON_SECTION", "TOTAL_SCORE", "REQUIREMENT",        "PROPOSAL",       "JSON_ZNODES",
         "JSON_MP3RECS"},
        {}, ProbeEncoding::kUtf8);
  }

  std::map<std::string, std::string> values(const std::string& query) const {
    return ProbeValues(render("pop_qytk_level2.tpl", query));
  }
  // The folder is keyed by test id, not by paper id.
  void writePaper(int unitType, int testId, const std::string& xml) const {
    folder_.write(
        "unit_zip_dl/" + std::to_string(unitType) + "/" + std::to_string(testId) + "/list.xml",
        xml);
  }
};

// The variables that come from list.xml; none is set when it was not read.
const char* const kPackageVariables[] = {"PLAY_BEEP",   "ANSWER_URL",  "REPORT_URL",
                                         "VIDEO_URL",   "OVERLAY_URL", "JSON_SECTION",
                                         "TOTAL_SCORE", "REQUIREMENT", "PROPOSAL"};

TEST_F(ScheduledTestPaperPageTest, QueryValuesAndTheMarkedTestId) {
  // Test 0's package is the only one, so JSON_ZNODES shows whether the test id parsed to 0. Test
  // 12 has no package and gets "[]".
  writePaper(3, 0, "<xml><unitName>zero</unitName></xml>");
  const struct {
    const char* query;
    const char* testId;
    const char* mark;
    const char* rootName;  // the package read, by its unit name; "" for none
  } cases[] = {
      {"testId=0&unitType=3", "0", "-2147483648", "zero"},
      {"testId=12&unitType=3", "12", "-2147483636", ""},
      // Not a number: test 0, whose package is then looked for under unit_zip_dl/3/0.
      {"testId=abc&unitType=3", "0", "-2147483648", "zero"},
      {"unitType=3", "0", "-2147483648", "zero"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    // "7x" reads as 7, and the caller text stays percent-encoded.
    const auto page = values(std::string(c.query) + "&caller=a%20b&paperId=7x&mode=2");
    EXPECT_EQ(page.at("_CALLER_"), "a%20b");
    EXPECT_EQ(page.at("PAPER_ID"), "7");
    EXPECT_EQ(page.at("UNIT_TYPE"), "3");
    EXPECT_EQ(page.at("EVAL_MODE"), "2");
    EXPECT_EQ(page.at("TEST_ID"), c.testId);
    EXPECT_EQ(page.at("TEST_ID_MARK"), c.mark);
    EXPECT_EQ(page.at("JSON_ZNODES"),
              *c.rootName == '\0' ? "[]"
                                  : "[{\"id\":1,\"pId\":0,\"name\":\"" + std::string(c.rootName) +
                                        "\",\"open\":true,\"canPlay\":false}]");
  }
}

// Times become seconds: "0:1:5" is 65 and "0:2:0" is 120. The item ending "01:05" gets -1, and the
// item score "x" counts as 0.0. Section 2 scores 2.5 + 3 = 5.5, which is also the total. Node ids
// run 1 to 6 in document order, and each pId names the parent node.
TEST_F(ScheduledTestPaperPageTest, OutlineSlotsAndScoresComeFromThePackage) {
  writePaper(3, 12, kTwoSectionPaper);
  const auto page = values("testId=12&paperId=7&unitType=3");

  EXPECT_EQ(page.at("JSON_ZNODES"),
            "[{\"id\":1,\"pId\":0,\"name\":\"期中试卷\",\"open\":true,\"canPlay\":false},"
            "{\"id\":2,\"pId\":1,\"name\":\"朗读\",\"open\":true,\"canPlay\":true,\"stime\":10,"
            "\"etime\":65},"
            "{\"id\":3,\"pId\":2,\"name\":\"短文\",\"canPlay\":true,\"itemId\":\"2.3\","
            "\"stime\":10,\"etime\":40,\"itemScore\":2.5},"
            "{\"id\":4,\"pId\":2,\"name\":\"句子\",\"canPlay\":true,\"itemId\":\"2.4\","
            "\"stime\":40,\"etime\":-1,\"itemScore\":3.0},"
            "{\"id\":5,\"pId\":1,\"name\":\"问答\",\"open\":true,\"canPlay\":true,\"stime\":65,"
            "\"etime\":120},"
            "{\"id\":6,\"pId\":5,\"name\":\"Q\",\"canPlay\":true,\"itemId\":\"5.1\","
            "\"stime\":65,\"etime\":120,\"itemScore\":0.0}]");
  // The item with an empty mp3Recs adds no slot.
  EXPECT_EQ(page.at("JSON_MP3RECS"),
            "[{\"recId\":\"2.3.1\",\"stime\":20,\"etime\":40,\"mp3\":\"\"},"
            "{\"recId\":\"5.1.a\",\"stime\":70,\"etime\":80,\"mp3\":\"\"},"
            "{\"recId\":\"5.1.b\",\"stime\":90,\"etime\":110,\"mp3\":\"\"}]");
  EXPECT_EQ(page.at("JSON_SECTION"),
            "[{\"secId\":\"2\",\"secName\":\"朗读\",\"secScore\":5.5},"
            "{\"secId\":\"5\",\"secName\":\"问答\",\"secScore\":0.0}]");
  EXPECT_EQ(page.at("TOTAL_SCORE"), "5.5");
  EXPECT_EQ(page.at("PLAY_BEEP"), "1");
  // Package paths are addressed from the popup's folder through ../unit_zip_dl/3/12/. The empty
  // overlayUrl stays "".
  EXPECT_EQ(page.at("VIDEO_URL"), "../unit_zip_dl/3/12/media/paper.webm");
  EXPECT_EQ(page.at("OVERLAY_URL"), "");
  EXPECT_EQ(page.at("ANSWER_URL"), "../unit_zip_dl/3/12/answer.html");
  EXPECT_EQ(page.at("REPORT_URL"), "../unit_zip_dl/3/12/report.html");

  // One line with its quotes backslash-escaped.
  EXPECT_EQ(page.at("REQUIREMENT"), "Read \\\"aloud\\\",don\\'t stop");
  // Each proposal XML-escaped inside the JSON, then the JSON text escaped for a script string.
  EXPECT_EQ(page.at("PROPOSAL"),
            "[{\\\"level\\\":\\\"A\\\",\\\"proposals\\\":[\\\"Say &quot;hi&quot; &lt;b&gt; "
            "&amp; goon\\\",\\\"ok\\\"]},{\\\"level\\\":\\\"B\\\",\\\"proposals\\\":[]}]");
}

TEST_F(ScheduledTestPaperPageTest, PlayBeepReadsTheFlagsFirstCharacter) {
  // Values starting Y, t or 1 give 1. false, no, an empty element and a missing element give 0.
  const struct {
    const char* element;
    const char* beep;
  } cases[] = {{"<playBeep>Yes</playBeep>", "1"},
               {"<playBeep>true</playBeep>", "1"},
               {"<playBeep>1</playBeep>", "1"},
               {"<playBeep>false</playBeep>", "0"},
               {"<playBeep>no</playBeep>", "0"},
               {"<playBeep></playBeep>", "0"},
               {"", "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    // Each case overwrites the same list.xml before rendering.
    writePaper(1, 4, std::string("<xml>") + c.element + "</xml>");
    EXPECT_EQ(values("testId=4&unitType=1").at("PLAY_BEEP"), c.beep);
  }
}

// A package with only a unit name still sets every package variable except the empty answer and
// report addresses. Arrays are "[]" and the total score is 0.
TEST_F(ScheduledTestPaperPageTest, APackageWithoutSectionsOrEvaluation) {
  writePaper(3, 12, "<xml><unitName>U</unitName><answerUrl></answerUrl></xml>");
  const auto page = values("testId=12&unitType=3");
  EXPECT_EQ(page.at("JSON_ZNODES"),
            "[{\"id\":1,\"pId\":0,\"name\":\"U\",\"open\":true,\"canPlay\":false}]");
  EXPECT_EQ(page.at("JSON_MP3RECS"), "[]");
  EXPECT_EQ(page.at("JSON_SECTION"), "[]");
  EXPECT_EQ(page.at("TOTAL_SCORE"), "0");
  EXPECT_EQ(page.at("REQUIREMENT"), "");
  EXPECT_EQ(page.at("PROPOSAL"), "[]");
  EXPECT_EQ(page.at("PLAY_BEEP"), "0");
  EXPECT_EQ(page.at("VIDEO_URL"), "");
  // Empty addresses of the answer and report pages leave them unset, not empty.
  EXPECT_EQ(page.count("ANSWER_URL"), 0u);
  EXPECT_EQ(page.count("REPORT_URL"), 0u);
}

TEST_F(ScheduledTestPaperPageTest, WithoutAReadablePackageOnlyTheEmptyArraysAreSet) {
  const struct {
    const char* name;
    const char* listXml;  // null: no package folder at all
  } cases[] = {{"no package", nullptr}, {"not well-formed", "<xml><sections></xml>"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.listXml != nullptr) writePaper(3, 12, c.listXml);
    const auto page = values("testId=12&unitType=3");
    // Every package variable must be absent, not just empty.
    for (const char* variable : kPackageVariables) EXPECT_EQ(page.count(variable), 0u) << variable;
    EXPECT_EQ(page.at("JSON_ZNODES"), "[]");
    EXPECT_EQ(page.at("JSON_MP3RECS"), "[]");
  }
}

TEST_F(ScheduledTestPaperPageTest, WithoutAUserDatabaseTheTestValuesAreTheirDefaults) {
  // No user database is opened, so all four values keep their initial settings, and both flags
  // stay 0.
  const auto page = values("testId=12&paperId=7");
  EXPECT_EQ(page.at("TEST_LONG"), "0");
  EXPECT_EQ(page.at("SHOW_OPERATION_TIP"), "0");
  EXPECT_EQ(page.at("ONCE_EXIT_TEST"), "0");
  EXPECT_EQ(page.at("SEND_DAT"), "N");
}

TEST_F(ScheduledTestPaperPageTest, FlagsComeFromTheMarkerRows) {
  openUserDatabase(7);
  // Without the flag table both markers are missing, and the page must make the table itself.
  seed("drop table ovt_initializeInfo;");
  auto page = values("testId=12&paperId=7");
  // The page made the missing table, and with it neither marker exists.
  sql::Table flags(engine_.openUserDatabase().getHandle(), "ovt_initializeInfo",
                   sql::kOvtInitializeInfo);
  EXPECT_TRUE(flags.exists());
  EXPECT_EQ(page.at("SHOW_OPERATION_TIP"), "1");
  EXPECT_EQ(page.at("ONCE_EXIT_TEST"), "1");

  // The markers as the scripts' natives write them.
  ASSERT_TRUE(engine_.alreadyShowQytkOperationTip());
  ASSERT_TRUE(engine_.alreadyOnceExitTest(12, 7));
  const struct {
    const char* query;
    const char* onceExit;
  } cases[] = {
      {"testId=12&paperId=7", "0"}, {"testId=12&paperId=8", "1"}, {"testId=1&paperId=27", "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    page = values(c.query);
    EXPECT_EQ(page.at("SHOW_OPERATION_TIP"), "0");
    EXPECT_EQ(page.at("ONCE_EXIT_TEST"), c.onceExit);
  }
}

TEST_F(ScheduledTestPaperPageTest, TheTestsLengthAndSendTextComeFromItsTimeRecord) {
  openUserDatabase(7);
  // Non-ASCII text, a control byte, quotes, markup characters and a backslash, which must reach
  // SEND_DAT unchanged.
  const std::string sendDat = "数据\x01\"<&>'\\";
  seed(
      "insert into ovt_testTimeInfo (testId, ftime, etime, sendDat, testLong) values "
      "(12, '20240101000000', '20240102000000', " +
      sql::SqlTextLiteral(sendDat) +
      ", 45), (0, '20240101000000', '20240102000000', 'zero', 9), "
      "(13, '20240101000000', '20240102000000', NULL, NULL);");
  const struct {
    const char* query;
    const char* testLong;
    std::string sendDat;
  } cases[] = {
      {"testId=12", "45", sendDat},  // byte for byte
      {"testId=14", "0", "N"},       // no row of the test
      {"testId=0", "0", "N"},        // test 0 is never looked up
      {"testId=13", "0", ""},        // a row with NULLs
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const auto page = values(c.query);
    EXPECT_EQ(page.at("TEST_LONG"), c.testLong);
    EXPECT_EQ(page.at("SEND_DAT"), c.sendDat);
  }
}

TEST_F(ScheduledTestPaperPageTest, ADatabaseErrorKeepsWhatWasReadBeforeIt) {
  openUserDatabase(7);
  // Without the time table, the lookup fails after both flags have been read.
  seed("drop table ovt_testTimeInfo;");
  writePaper(3, 12, "<xml><unitName>U</unitName></xml>");
  const auto page = values("testId=12&paperId=7&unitType=3");
  EXPECT_EQ(page.at("SHOW_OPERATION_TIP"), "1");
  EXPECT_EQ(page.at("ONCE_EXIT_TEST"), "1");
  EXPECT_EQ(page.at("TEST_LONG"), "0");
  EXPECT_EQ(page.at("SEND_DAT"), "N");
  // TOTAL_SCORE is set, which shows the package was still read after the database error.
  EXPECT_EQ(page.at("TOTAL_SCORE"), "0");
}

}  // namespace
}  // namespace pages
