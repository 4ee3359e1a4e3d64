/*
 * Checks the two practice-paper pages against probe templates that print every variable the page
 * sets, using a fixture folder that can hold a user database and unit package folders. Each test
 * seeds rows with SQL, writes list.xml files where the detail reads them, and compares either the
 * whole output or the parsed variable map. The tests cover which papers are listed and named, how
 * the download address is built, the tips marker, failed reads, list.xml parsing with odd scores
 * and escaping, and the UTF-8 output of the detail page.
 */
#include "pages/exams/practice_paper_pages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "core/engine_units.h"
#include "core/text.h"
#include "tests/support/page_fixture.h"

namespace pages {
namespace practice_paper_pages_test {

using testsupport::ProbeEncoding;
using testsupport::ProbeHeading;
using testsupport::ProbeValues;

// Three practice papers (one marked deleted) and one paper of a scheduled test.
constexpr char kPaperRows[] =
    "insert into ovt_evaluation (paperId, unitType, paperName, zipFile, testId, isDel) values "
    "(21, 9, 'a<b 期中', '/zip/21.zip', NULL, 0), "
    "(22, 9, 'deleted', '/zip/22.zip', 0, 1), "
    "(23, 9, 'scheduled', '/zip/23.zip', 5, 0), "
    "(24, 8, '', NULL, 0, 0);";

// Sections with a missing and a non-numeric score and one section without items; a requirement
// over three lines; quotes in a proposal.
constexpr char kDetailPaper[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<xml>
  <preview>pre/cover.jpg</preview>
  <answerUrl>answer.html</answerUrl>
  <reportUrl>report.html</reportUrl>
  <sections>
    <section>
      <secId>1</secId><secName>朗读</secName>
      <items>
        <item><itemId>1</itemId><itemScore>2.5</itemScore></item>
        <item><itemId>2</itemId><itemScore>abc</itemScore></item>
        <item><itemId>3</itemId></item>
      </items>
    </section>
    <section><secId>2</secId><secName>空</secName></section>
    <section>
      <secId>3</secId><secName>问答</secName>
      <items><item><itemId>1</itemId><itemScore>4</itemScore></item></items>
    </section>
  </sections>
  <evaluation>
    <requirement>第一行
second "line"
third's</requirement>
    <item><level>优</level><proposals><proposal>Say "hi"</proposal><proposal>再来</proposal></proposals></item>
    <item><level>B</level></item>
  </evaluation>
</xml>
)";

// The detail variables that come from list.xml, JSON_ZNODES apart.
const char* const kListXmlVariables[] = {"PREVIEW_IMG_URL", "ANSWER_URL",  "REPORT_URL",
                                         "JSON_SECTION",    "TOTAL_SCORE", "REQUIREMENT",
                                         "PROPOSAL"};

// Each test gets a fresh fixture, so no database is open until openUserDatabase is called: "nobody
// logged in" is the starting state.
class PracticePaperPagesTest : public testsupport::PageFixture {
 protected:
  // The list probe prints PAPER_INFO as a loop of six cells per row; the detail probe prints its
  // fourteen plain variables as UTF-8.
  PracticePaperPagesTest() {
    writeProbe("right_spcstest.tpl", {},
               {{"PAPER_INFO",
                 {"UNIT_TYPE", "PAPER_ID", "PAPER_NAME", "PAPER_PIC", "PAPER_ZIPFILE",
                  "PAPER_ZIP_STATUS"}}});
    writeProbe("right_spcstestdetail.tpl",
               {"PAPER_ID", "UNIT_TYPE", "GRADE_NAME", "USER_AREA", "SHOW_ANSWER_TIPS",
                "PAPER_NAME", "PREVIEW_IMG_URL", "ANSWER_URL", "REPORT_URL", "JSON_SECTION",
                "TOTAL_SCORE", "REQUIREMENT", "PROPOSAL", "JSON_ZNODES"},
               {}, ProbeEncoding::kUtf8);
  }

  // Parses the printed variables into a map, so a variable the page never set is absent rather
  // than empty.
  std::map<std::string, std::string> detail(const std::string& query) const {
    return ProbeValues(render("right_spcstestdetail.tpl", query));
  }
  // Writes list.xml at unit_zip_dl/<unitType>/<paperId>/, the folder whose address the detail
  // expects as "../unit_zip_dl/9/21/".
  void writePaper(int unitType, int paperId, const std::string& xml) const {
    folder_.write(
        "unit_zip_dl/" + std::to_string(unitType) + "/" + std::to_string(paperId) + "/list.xml",
        xml);
  }
};

// One printed PAPER_INFO row, texts in UTF-8, printed in the page's ANSI.
std::string ListedPaper(int unitType, int paperId, const std::string& name,
                        const std::string& zipFile, const std::string& status) {
  // The whole expected row is converted, so the Chinese name compares in the page's ANSI bytes.
  return core::Utf8ToAnsi("PAPER_INFO{UNIT_TYPE=[" + std::to_string(unitType) + "]\nPAPER_ID=[" +
                          std::to_string(paperId) + "]\nPAPER_NAME=[" + name +
                          "]\nPAPER_PIC=[images/muban_shu18.jpg]\nPAPER_ZIPFILE=[" + zipFile +
                          "]\nPAPER_ZIP_STATUS=[" + status + "]\n}\n");
}

// The rows are seeded once, and each case reconfigures only the server and resource addresses, so
// the three rows stay fixed while the download base changes.
TEST_F(PracticePaperPagesTest, ListShowsEveryPaperOutsideAScheduledTest) {
  openUserDatabase(7);
  seed(kPaperRows);
  engine_.changeUnitPackages([&](core::UnitPackageMap& packages) {
    // Paper 21's package entry is flagged true and lists as "already_zipfile"; paper 22's entry,
    // flagged false, and paper 24, with no entry, list as "none_zipfile".
    packages[{9, 21}] = {9, 21, "", true, 100};
    packages[{9, 22}] = {9, 22, "", false, 40};
  });
  const struct {
    const char* serverUrl;
    const char* resourceBase;
    std::string downloadBase;  // what precedes zipFile
  } cases[] = {
      {"http://api.pages.test/api/", "http://res.test/base/", "http://res.test/base"},
      // The last character goes whatever it is.
      {"http://api.pages.test/api/", "http://res.test/baseX", "http://res.test/base"},
      {"http://api.pages.test/api/", "", "http://api.pages.test/api"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resourceBase);
    // Reconfigures the folder and server address each round, so each case starts from its own
    // addresses.
    engine_.configure(folder_.path(), c.serverUrl, "", "1.0.0");
    // The last argument is the resource base that the download address is built from first; with
    // it empty, the server address is used.
    engine_.setOssInfo("id", "secret", "bucket", c.resourceBase);
    // The deleted paper is listed too; the paper of test 5 is not.
    EXPECT_EQ(
        render("right_spcstest.tpl"),
        ProbeHeading(ProbeEncoding::kAnsi) +
            ListedPaper(9, 21, "a<b 期中", c.downloadBase + "/zip/21.zip", "already_zipfile") +
            ListedPaper(9, 22, "deleted", c.downloadBase + "/zip/22.zip", "none_zipfile") +
            ListedPaper(8, 24, "", c.downloadBase, "none_zipfile"));
  }
}

// Runs through three states in order: no database, an empty table, and no table.
TEST_F(PracticePaperPagesTest, ListWithoutPapersOrDatabase) {
  // Nobody logged in: no rows, but the page renders.
  EXPECT_EQ(render("right_spcstest.tpl"), ProbeHeading(ProbeEncoding::kAnsi));
  openUserDatabase(7);
  EXPECT_EQ(render("right_spcstest.tpl"), ProbeHeading(ProbeEncoding::kAnsi));
  // A failed read answers nothing rather than a list that looks empty.
  seed("drop table ovt_evaluation;");
  // With the table gone the read fails, and the page answers "" instead of a heading with no rows.
  EXPECT_EQ(render("right_spcstest.tpl"), "");
}

// No list.xml is written, so every case also ends with JSON_ZNODES "[]".
TEST_F(PracticePaperPagesTest, DetailNamesOnlyAPracticePaperNotDeleted) {
  openUserDatabase(7);
  seed(kPaperRows);
  const struct {
    const char* query;
    const char* paperId;
    const char* name;  // null: PAPER_NAME unset
  } cases[] = {
      {"paperId=21&unitType=9", "21", "a<b 期中"},  // as stored, not escaped
      {"paperId=22&unitType=9", "22", nullptr},     // marked deleted
      {"paperId=23&unitType=9", "23", nullptr},     // of a scheduled test
      {"paperId=99&unitType=9", "99", nullptr},    {"paperId=21x&unitType=9y", "21", "a<b 期中"},
  };
  // The last case shows that queryNumber reads leading digits, turning "21x" into 21 and "9y" into
  // 9.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const auto page = detail(c.query);
    EXPECT_EQ(page.at("PAPER_ID"), c.paperId);
    EXPECT_EQ(page.at("UNIT_TYPE"), "9");
    EXPECT_EQ(page.at("JSON_ZNODES"), "[]");
    if (c.name == nullptr) {
      EXPECT_EQ(page.count("PAPER_NAME"), 0u);
    } else {
      EXPECT_EQ(page.at("PAPER_NAME"), c.name);
    }
  }
}

// The detail is rendered without a unitType, since only the tips and the paper's name matter here.
TEST_F(PracticePaperPagesTest, DetailTipsShowOnlyWhileTheMarkerRowIsMissing) {
  // Nobody logged in.
  EXPECT_EQ(detail("paperId=21").at("SHOW_ANSWER_TIPS"), "false");

  openUserDatabase(7);
  seed(kPaperRows);
  // A freshly seeded database has no marker row, so the tips show.
  EXPECT_EQ(detail("paperId=21").at("SHOW_ANSWER_TIPS"), "true");
  // Once this call has succeeded, the next render finds the marker row and hides the tips.
  ASSERT_TRUE(engine_.alreadyShowAnswerTips());
  EXPECT_EQ(detail("paperId=21").at("SHOW_ANSWER_TIPS"), "false");

  const struct {
    const char* name;
    const char* table;
  } cases[] = {
      {"no table", "drop table ovt_initializeInfo;"},
      // The lookup itself fails; the page goes on with the paper.
      {"no initItem column",
       "drop table if exists ovt_initializeInfo; create table ovt_initializeInfo (other text);"},
  };
  // The cases run in order on one database, and the second drops whatever table the first left.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seed(c.table);
    const auto page = detail("paperId=21");
    EXPECT_EQ(page.at("SHOW_ANSWER_TIPS"), "false");
    // The paper's name still arrives, so a tips failure does not stop the page.
    EXPECT_EQ(page.at("PAPER_NAME"), "a<b 期中");
  }
}

TEST_F(PracticePaperPagesTest, DetailAnswersNothingWhenThePaperCannotBeRead) {
  openUserDatabase(7);
  writePaper(9, 21, kDetailPaper);
  // The package is written first, to show that the failed paper read ends the page before list.xml
  // is read.
  seed("drop table ovt_evaluation;");
  EXPECT_EQ(render("right_spcstestdetail.tpl", "paperId=21&unitType=9"), "");
}

// No database is opened, so the paper read does not fail and the page goes on to list.xml.
TEST_F(PracticePaperPagesTest, DetailReadsSectionsScoresAndEvaluationFromListXml) {
  writePaper(9, 21, kDetailPaper);
  const auto page = detail("paperId=21&unitType=9");
  EXPECT_EQ(page.at("PREVIEW_IMG_URL"), "../unit_zip_dl/9/21/pre/cover.jpg");
  EXPECT_EQ(page.at("ANSWER_URL"), "../unit_zip_dl/9/21/answer.html");
  EXPECT_EQ(page.at("REPORT_URL"), "../unit_zip_dl/9/21/report.html");
  // Scores that are missing or not numbers count 0; the section without items sums to 0.
  EXPECT_EQ(page.at("JSON_ZNODES"),
            R"([{"itemId":"1.1","itemScore":2.5},{"itemId":"1.2","itemScore":0.0},)"
            R"({"itemId":"1.3","itemScore":0.0},{"itemId":"3.1","itemScore":4.0}])");
  EXPECT_EQ(page.at("JSON_SECTION"), R"([{"secId":"1","secName":"朗读","secScore":2.5},)"
                                     R"({"secId":"2","secName":"空","secScore":0.0},)"
                                     R"({"secId":"3","secName":"问答","secScore":4.0}])");
  // 2.5 + 0 + 0 + 0 + 4 across the three sections gives 6.5.
  EXPECT_EQ(page.at("TOTAL_SCORE"), "6.5");
  // One line, quotes backslash-escaped for the script's string.
  EXPECT_EQ(page.at("REQUIREMENT"), R"(第一行second \"line\"third\'s)");
  // The escaped proposal's backslash is escaped once more by the JSON writer.
  EXPECT_EQ(page.at("PROPOSAL"), R"([{"level":"优","proposals":["Say \\\"hi\\\"","再来"]},)"
                                 R"({"level":"B","proposals":[]}])");
}

// Two scores of 1e308 would overflow a double's sum.
TEST_F(PracticePaperPagesTest, DetailSumsOfHugeScoresStayNumbers) {
  writePaper(9, 21,
             "<xml><sections><section><secId>1</secId><secName>A</secName><items>"
             "<item><itemId>1</itemId><itemScore>1e308</itemScore></item>"
             "<item><itemId>2</itemId><itemScore>1e308</itemScore></item>"
             "</items></section></sections></xml>");
  const auto page = detail("paperId=21&unitType=9");
  const std::string total = page.at("TOTAL_SCORE");
  char* end = nullptr;
  const double value = std::strtod(total.c_str(), &end);
  // strtod must consume the whole text, so "inf" and "nan" are rejected as well as an empty total.
  EXPECT_TRUE(!total.empty() && *end == '\0' && std::isfinite(value)) << total;
  // The expected section score is the largest finite double, not infinity.
  EXPECT_EQ(page.at("JSON_SECTION"),
            R"([{"secId":"1","secName":"A","secScore":1.7976931348623157e308}])");
  EXPECT_EQ(page.at("JSON_ZNODES"),
            R"([{"itemId":"1.1","itemScore":1e308},{"itemId":"1.2","itemScore":1e308}])");
}

// Only reportUrl is present, so every other list.xml value takes its default.
TEST_F(PracticePaperPagesTest, DetailWithoutOptionalElementsOrPackage) {
  writePaper(9, 21, "<xml><reportUrl>r.html</reportUrl></xml>");
  auto page = detail("paperId=21&unitType=9");
  // An empty preview falls back to the fixed default picture.
  EXPECT_EQ(page.at("PREVIEW_IMG_URL"), "images/poser1.jpg");
  EXPECT_EQ(page.count("ANSWER_URL"), 0u);
  EXPECT_EQ(page.at("REPORT_URL"), "../unit_zip_dl/9/21/r.html");
  EXPECT_EQ(page.at("JSON_SECTION"), "[]");
  EXPECT_EQ(page.at("TOTAL_SCORE"), "0");
  EXPECT_EQ(page.at("REQUIREMENT"), "");
  EXPECT_EQ(page.at("PROPOSAL"), "[]");
  EXPECT_EQ(page.at("JSON_ZNODES"), "[]");

  // Paper 22 gets no package in the first case and a malformed list.xml in the second; either way
  // none of the list.xml variables is set.
  const struct {
    const char* name;
    const char* listXml;  // null: no package folder
  } cases[] = {{"no package", nullptr}, {"not well-formed", "<xml><sections></xml>"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.listXml != nullptr) writePaper(9, 22, c.listXml);
    // page is reassigned each round, so every check sees only this render's variables.
    page = detail("paperId=22&unitType=9");
    for (const char* variable : kListXmlVariables) EXPECT_EQ(page.count(variable), 0u) << variable;
    EXPECT_EQ(page.at("JSON_ZNODES"), "[]");
    // No database is open, so the tips stay hidden in both cases.
    EXPECT_EQ(page.at("SHOW_ANSWER_TIPS"), "false");
  }
}

// Needs the database for PAPER_NAME and list.xml for the section and requirement texts.
TEST_F(PracticePaperPagesTest, DetailIsUtf8Throughout) {
  // The engine holds the grade and area in the ANSI code page.
  engine_.setCurUserGradeName(core::Utf8ToAnsi("七年级"));
  engine_.setCurUserArea(core::Utf8ToAnsi("嘰城区"));
  openUserDatabase(7);
  seed(kPaperRows);
  writePaper(9, 21, kDetailPaper);
  const std::string output = render("right_spcstestdetail.tpl", "paperId=21&unitType=9");
  // The output must begin with the UTF-8 probe heading, not the ANSI one.
  EXPECT_EQ(output.rfind(ProbeHeading(ProbeEncoding::kUtf8), 0), 0u);
  const auto page = ProbeValues(output);
  // ansiText turned the engine's ANSI text back into UTF-8.
  EXPECT_EQ(page.at("GRADE_NAME"), "七年级");
  EXPECT_EQ(page.at("USER_AREA"), "嘰城区");
  EXPECT_EQ(page.at("PAPER_NAME"), "a<b 期中");
  EXPECT_NE(page.at("JSON_SECTION").find("\"secName\":\"朗读\""), std::string::npos);
  EXPECT_EQ(page.at("REQUIREMENT").rfind("第一行", 0), 0u);
}

}  // namespace practice_paper_pages_test
}  // namespace pages
