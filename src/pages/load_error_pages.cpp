#include "pages/load_error_pages.h"

#include <vector>

#include "core/codecs.h"
#include "pages/base/page_request.h"
#include "pages/tmpl/template.h"

namespace pages {
namespace {

// The text that base64 holds, up to its first zero byte. Decoding stops at the first byte
// outside the alphabet, so a query that lost the "=" padding still gives the whole text.
std::string DecodedText(const std::string& base64) {
  std::vector<char> bytes(static_cast<size_t>(core::Base64DecodedLength(base64.c_str())), '\0');
  core::Base64Decode(bytes.data(), base64.c_str());
  return std::string(bytes.data());
}

}  // namespace

std::string UploadInfoPage::render(const std::string& query) {
  PageRequest request(*this, query);
  return request.output();
}

std::string LoadErrorPage::render(const std::string& query) {
  PageRequest request(*this, query);
  // The page is shown on the local origin, which holds the whole native API: the three values
  // come in the query and must not bring markup or script into it.
  request.param("FAILED_URL") = tmpl::HtmlEscape(DecodedText(request.queryText("failedUrl")));
  request.param("ERROR_CODE") = tmpl::HtmlEscape(request.queryText("errorCode"));
  request.param("ERROR_TEXT") = tmpl::HtmlEscape(DecodedText(request.queryText("errorText")));
  return request.output();
}

}  // namespace pages
