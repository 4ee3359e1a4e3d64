/*
 * Tests the scheduled-test result page against a UTF-8 probe template. The fixture writes the
 * probe, a list.xml into the package folder of unit type 3 and test 12, and paper and result rows.
 * Each test checks one group of values: the query and user texts, the defaults without a package,
 * and the package's scores and proposals. The others cover the deleted-row filter, the answer-tips
 * flag and the empty answer on a database error.
 */
#include "pages/exams/scheduled_test_result_pages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/text.h"
#include "db/schema.h"
#include "db/table.h"
#include "tests/support/page_fixture.h"

namespace pages {
namespace {

using testsupport::ProbeEncoding;
using testsupport::ProbeValues;

// One section has two items with the same id and another has none. The requirement spans two lines
// with quotes, and the proposal holds quotes and entities, so each escape rule is exercised.
constexpr char kResultPaper[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<xml>
  <preview>cover.jpg</preview>
  <answerUrl>answer.html</answerUrl>
  <sections>
    <section>
      <secId>1</secId><secName>朗读</secName>
      <items>
        <item><itemId>2</itemId><itemScore>4.5</itemScore></item>
        <item><itemId>2</itemId><itemScore>1</itemScore></item>
      </items>
    </section>
    <section><secId>2</secId><secName>Empty</secName></section>
  </sections>
  <evaluation>
    <requirement>Read
"it"</requirement>
    <item><level>优</level><proposals><proposal>a "b" &lt;c&gt; &amp;</proposal></proposals></item>
  </evaluation>
</xml>
)";

// The probe lists every value the page can set, so a test can tell an unset value, absent from the
// map, from an empty one.
class ScheduledTestResultPageTest : public testsupport::PageFixture {
 protected:
  ScheduledTestResultPageTest() {
    writeProbe("right_qytklistdetail.tpl",
               {"TEST_ID",    "TEST_ID_MARK",   "PAPER_ID",       "UNIT_TYPE",        "TEST_TYPE",
                "MODE",       "GRADE_NAME",     "USER_AREA",      "SHOW_ANSWER_TIPS", "PAPER_NAME",
                "ANSWER_STR", "RESULT_CONTENT", "REPORT_CONTENT", "PREVIEW_IMG_URL",  "ANSWER_URL",
                "REPORT_URL", "JSON_SECTION",   "TOTAL_SCORE",    "REQUIREMENT",      "PROPOSAL",
                "JSON_ZNODES"},
               {}, ProbeEncoding::kUtf8);
  }

  std::string renderResult(const std::string& query) const {
    return render("right_qytklistdetail.tpl", query);
  }
  std::map<std::string, std::string> values(const std::string& query) const {
    return ProbeValues(renderResult(query));
  }
  // The path matches the package folder the page reads for unitType=3 and testId=12.
  void writePaper(const std::string& xml) const { folder_.write("unit_zip_dl/3/12/list.xml", xml); }
  // A paper row and a result row of test 12, paper 7, with the isDel value given as SQL.
  void seedRows(const std::string& paperIsDel, const std::string& resultIsDel) {
    // The paper name and result texts hold markup and quotes, so the tests can see them come out
    // as stored.
    seed(
        "insert into ovt_evaluation (paperId, unitType, paperName, isDel, testId) values "
        "(7, 3, 'A<b>', " +
        paperIsDel +
        ", 12);"
        "insert into ovt_evaluationScore (paperId, paperScore, evalScore, reportContent, isDel, "
        "testId, answer, resultContent) values (7, 10, 8, 'report \"r\"', " +
        resultIsDel + ", 12, '{\"1.2\":\"x\"}', '<result/>');");
  }
};

TEST_F(ScheduledTestResultPageTest, QueryValuesAndTheUsersTextsInUtf8) {
  // The engine gets ANSI texts, and the page must give them back as UTF-8.
  engine_.setCurUserGradeName(core::Utf8ToAnsi("高二"));
  engine_.setCurUserArea(core::Utf8ToAnsi("海淀"));
  const auto page = values("testId=12&paperId=7&unitType=3&testType=2&mode=exam%201");
  EXPECT_EQ(page.at("TEST_ID"), "12");
  // 12 gives -2147483636 here; the empty query below gives -2147483648.
  EXPECT_EQ(page.at("TEST_ID_MARK"), "-2147483636");
  EXPECT_EQ(page.at("PAPER_ID"), "7");
  EXPECT_EQ(page.at("UNIT_TYPE"), "3");
  EXPECT_EQ(page.at("TEST_TYPE"), "2");
  // The mode text is not decoded: %20 stays.
  EXPECT_EQ(page.at("MODE"), "exam%201");
  EXPECT_EQ(page.at("GRADE_NAME"), "高二");
  EXPECT_EQ(page.at("USER_AREA"), "海淀");

  const auto none = values("");
  EXPECT_EQ(none.at("TEST_ID_MARK"), "-2147483648");
  EXPECT_EQ(none.at("MODE"), "");
}

TEST_F(ScheduledTestResultPageTest, WithoutAPackageThePageShowsItsDefaults) {
  const std::map<std::string, std::string> defaults = {
      {"PREVIEW_IMG_URL", ""}, {"ANSWER_URL", ""},     {"REPORT_URL", "pop_qytk_report.tpl"},
      {"JSON_SECTION", "{}"},  {"TOTAL_SCORE", "100"}, {"REQUIREMENT", ""},
      {"PROPOSAL", ""},        {"JSON_ZNODES", "[]"}};
  const struct {
    const char* name;
    const char* listXml;  // null: no package folder at all
  } cases[] = {{"no package", nullptr}, {"not well-formed", "<xml><evaluation></xml>"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case writes nothing, so there is no package folder; the second writes a list.xml
    // that is not well-formed, and both must give the same defaults.
    if (c.listXml != nullptr) writePaper(c.listXml);
    const auto page = values("testId=12&paperId=7&unitType=3");
    for (const auto& [name, value] : defaults) EXPECT_EQ(page.at(name), value) << name;
  }
}

TEST_F(ScheduledTestResultPageTest, ThePackagesScoresAndProposals) {
  writePaper(kResultPaper);
  const auto page = values("testId=12&paperId=7&unitType=3");
  EXPECT_EQ(page.at("PREVIEW_IMG_URL"), "../unit_zip_dl/3/12/cover.jpg");
  EXPECT_EQ(page.at("ANSWER_URL"), "../unit_zip_dl/3/12/answer.html");
  // Only a missing package names the test's own report page.
  EXPECT_EQ(page.count("REPORT_URL"), 0u);
  // Section 1's items of 4.5 and 1 sum to 5.5; the empty section gives 0.0.
  EXPECT_EQ(page.at("JSON_SECTION"),
            "[{\"secId\":\"1\",\"secName\":\"朗读\",\"secScore\":5.5},"
            "{\"secId\":\"2\",\"secName\":\"Empty\",\"secScore\":0.0}]");
  EXPECT_EQ(page.at("TOTAL_SCORE"), "5.5");
  // The requirement's line break is dropped and its quotes are escaped with a backslash.
  EXPECT_EQ(page.at("REQUIREMENT"), "Read\\\"it\\\"");
  // Plain JSON here: the proposal's entities, but no script escape of the JSON text.
  EXPECT_EQ(page.at("PROPOSAL"),
            "[{\"level\":\"优\",\"proposals\":[\"a &quot;b&quot; &lt;c&gt; &amp;\"]}]");
  // Two items with one key give two records.
  EXPECT_EQ(page.at("JSON_ZNODES"),
            "[{\"itemId\":\"1.2\",\"itemScore\":4.5},{\"itemId\":\"1.2\",\"itemScore\":1.0}]");

  // A list with only a reportUrl: the preview falls back, there is no answer address, the lists
  // are empty and the total is 0.
  writePaper("<xml><reportUrl>r.html</reportUrl></xml>");
  const auto bare = values("testId=12&paperId=7&unitType=3");
  EXPECT_EQ(bare.at("PREVIEW_IMG_URL"), "images/poser1.jpg");
  EXPECT_EQ(bare.count("ANSWER_URL"), 0u);
  EXPECT_EQ(bare.at("REPORT_URL"), "../unit_zip_dl/3/12/r.html");
  EXPECT_EQ(bare.at("JSON_SECTION"), "[]");
  EXPECT_EQ(bare.at("TOTAL_SCORE"), "0");
  EXPECT_EQ(bare.at("REQUIREMENT"), "");
  EXPECT_EQ(bare.at("PROPOSAL"), "[]");
  EXPECT_EQ(bare.at("JSON_ZNODES"), "[]");
}

TEST_F(ScheduledTestResultPageTest, ThePaperAndResultRowsThatAreNotDeleted) {
  const struct {
    const char* isDel;
    bool found;
  } cases[] = {{"0", true}, {"1", false}, {"NULL", false}};
  // Opens the database of user 7, which seed and the page then use.
  openUserDatabase(7);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.isDel);
    // Each case starts from empty tables, so only its own rows can match.
    seed("delete from ovt_evaluation; delete from ovt_evaluationScore;");
    seedRows(c.isDel, c.isDel);
    const auto page = values("testId=12&paperId=7");
    // An unset PAPER_NAME maps to "(unset)", so a missing value and an empty one are told apart.
    EXPECT_EQ(page.count("PAPER_NAME") != 0 ? page.at("PAPER_NAME") : "(unset)",
              c.found ? "A<b>" : "(unset)");
    EXPECT_EQ(page.at("ANSWER_STR"), c.found ? "{\"1.2\":\"x\"}" : "");
    EXPECT_EQ(page.at("RESULT_CONTENT"), c.found ? "<result/>" : "");
    EXPECT_EQ(page.at("REPORT_CONTENT"), c.found ? "report \"r\"" : "");
  }
  // Another paper of the test finds neither row.
  const auto other = values("testId=12&paperId=8");
  EXPECT_EQ(other.count("PAPER_NAME"), 0u);
  EXPECT_EQ(other.at("ANSWER_STR"), "");
}

TEST_F(ScheduledTestResultPageTest, AnswerTipsShowOnlyWithTheTableAndWithoutItsRow) {
  EXPECT_EQ(values("").at("SHOW_ANSWER_TIPS"), "false");  // nobody logged in

  openUserDatabase(7);
  // With the table present and no row, the tips show; the engine then reports them as shown, and
  // the next render hides them.
  EXPECT_EQ(values("").at("SHOW_ANSWER_TIPS"), "true");
  ASSERT_TRUE(engine_.alreadyShowAnswerTips());
  EXPECT_EQ(values("").at("SHOW_ANSWER_TIPS"), "false");

  // Without the flag table the tips stay hidden, and the exists check below proves the page did
  // not create the table again.
  seed("drop table ovt_initializeInfo;");
  EXPECT_EQ(values("").at("SHOW_ANSWER_TIPS"), "false");
  sql::Table flags(engine_.openUserDatabase().getHandle(), "ovt_initializeInfo",
                   sql::kOvtInitializeInfo);
  EXPECT_FALSE(flags.exists());
}

TEST_F(ScheduledTestResultPageTest, ADatabaseErrorOnThePaperOrResultAnswersTheEmptyText) {
  writePaper(kResultPaper);
  const struct {
    const char* table;
    int userId;  // a database of its own for each case
  } cases[] = {{"ovt_evaluationScore", 7}, {"ovt_evaluation", 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    openUserDatabase(c.userId);
    seedRows("0", "0");
    // A render before the drop must give a page, so the empty text below comes from the dropped
    // table alone.
    ASSERT_FALSE(renderResult("testId=12&paperId=7&unitType=3").empty());
    seed(std::string("drop table ") + c.table + ";");
    EXPECT_EQ(renderResult("testId=12&paperId=7&unitType=3"), "");
  }
}

}  // namespace
}  // namespace pages
