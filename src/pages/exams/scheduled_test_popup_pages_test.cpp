/*
 * Checks the two popups through probe templates. The answer popup's six values are compared for an
 * empty query and a full one. The report popup must render its template with no value, even when a
 * query is given and a user database is open.
 */
#include "pages/exams/scheduled_test_popup_pages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/page_fixture.h"

namespace pages {
namespace scheduled_test_popup_test {

using testsupport::ProbeValues;
using Values = std::map<std::string, std::string>;

class ScheduledTestPopupTest : public testsupport::PageFixture {};

TEST_F(ScheduledTestPopupTest, TheAnswerPopupHandsItsQueryOn) {
  // ProbeValues reads the listed names back from the render, and each case compares the whole map.
  writeProbe("pop_qytk_answer.tpl",
             {"_CALLER_", "TEST_ID", "PAPER_ID", "UNIT_TYPE", "URL", "RESULT"});
  const struct {
    const char* query;
    Values values;
  } cases[] = {
      {"",
       {{"_CALLER_", ""},
        {"TEST_ID", "0"},
        {"PAPER_ID", "0"},
        {"UNIT_TYPE", "0"},
        {"URL", ""},
        {"RESULT", ""}}},
      // Texts are not decoded; numbers take their leading digits.
      {"caller=right&testId=12&paperId=7x&unitType=-3&url=../a.html%3Fb&result=a%20b",
       {{"_CALLER_", "right"},
        {"TEST_ID", "12"},
        {"PAPER_ID", "7"},
        {"UNIT_TYPE", "-3"},
        {"URL", "../a.html%3Fb"},
        {"RESULT", "a%20b"}}},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE tags any failure with the query of its case.
    SCOPED_TRACE(c.query);
    EXPECT_EQ(ProbeValues(render("pop_qytk_answer.tpl", c.query)), c.values);
  }
}

TEST_F(ScheduledTestPopupTest, TheReportPopupIsItsTemplateAlone) {
  const std::string text = "<html>report<TMPL_VAR TEST_ID><TMPL_VAR _CALLER_></html>";
  writeTemplate("pop_qytk_report.tpl", text);
  openUserDatabase(7);
  // Both TMPL_VAR tags print nothing because the page sets no value, even with the database of
  // user 7 open.
  EXPECT_EQ(render("pop_qytk_report.tpl", "testId=12&caller=x"), "<html>report</html>");
}

}  // namespace scheduled_test_popup_test
}  // namespace pages
