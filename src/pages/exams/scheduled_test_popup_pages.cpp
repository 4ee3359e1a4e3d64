/*
 * Fills the two scheduled-test popups from the query: the answer popup copies six query values
 * into its template, and the report popup renders its template with no value set.
 */
#include "pages/exams/scheduled_test_popup_pages.h"

#include "pages/base/page_request.h"

namespace pages {

std::string PopQytkAnswerPage::render(const std::string& query) {
  PageRequest request(*this, query);
  request.param("_CALLER_") = request.queryText("caller");
  // queryNumber keeps the leading digits, so "7x" gives 7 and a missing key gives 0, as the tests
  // show.
  request.param("TEST_ID") = request.queryNumber("testId");
  request.param("PAPER_ID") = request.queryNumber("paperId");
  request.param("UNIT_TYPE") = request.queryNumber("unitType");
  // Texts go in undecoded: "a%20b" stays as written.
  request.param("URL") = request.queryText("url");
  request.param("RESULT") = request.queryText("result");
  return request.output();
}

std::string PopQytkReportPage::render(const std::string& query) {
  PageRequest request(*this, query);
  return request.output();
}

}  // namespace pages
