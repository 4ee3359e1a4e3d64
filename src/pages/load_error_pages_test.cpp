/*
 * Checks LoadErrorPage under both of its template names, and UploadInfoPage. LoadErrorBase64
 * builds query values the way the browser host does, with or without padding. LoadErrorOutput
 * builds the text the probe prints for the three values. The fixture writes that probe under both
 * names before each test.
 */
#include "pages/load_error_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/codecs.h"
#include "core/text.h"
#include "tests/support/page_fixture.h"

namespace pages {
namespace {

using testsupport::ProbeEncoding;
using testsupport::ProbeHeading;

// The Base64 form of text as the browser host puts it into the query; without its "=" padding
// when the address lost it.
std::string LoadErrorBase64(const std::string& text, bool keepPadding = true) {
  std::vector<char> out(
      static_cast<size_t>(core::Base64EncodedLength(static_cast<int>(text.size()))));
  core::Base64Encode(out.data(), text.data(), static_cast<int>(text.size()));
  std::string encoded(out.data());
  // Drops every trailing "=". For empty text, find_last_not_of gives npos and npos + 1 wraps to 0,
  // so the string stays empty.
  if (!keepPadding) encoded.erase(encoded.find_last_not_of('=') + 1);
  return encoded;
}

std::string LoadErrorOutput(const std::string& url, const std::string& code,
                            const std::string& text) {
  return ProbeHeading(ProbeEncoding::kAnsi) + "FAILED_URL=[" + url + "]\nERROR_CODE=[" + code +
         "]\nERROR_TEXT=[" + text + "]\n";
}

class LoadErrorTest : public testsupport::PageFixture {
 protected:
  LoadErrorTest() {
    for (const char* name : {"load_error.tpl", "load_error_sso.tpl"}) {
      writeProbe(name, {"FAILED_URL", "ERROR_CODE", "ERROR_TEXT"});
    }
  }
};

TEST_F(LoadErrorTest, DecodesEscapesAndCopiesTheThreeValues) {
  const std::string address = "http://www.example.test/page?id=12";  // its Base64 ends in "=="
  // The address has 34 bytes, and 34 = 3 × 11 + 1, so its last Base64 group carries one byte and
  // two "=" signs, which the first case drops.
  ASSERT_EQ(LoadErrorBase64(address).back(), '=');
  // The bytes from Utf8ToAnsi must come through decoding and escaping unchanged.
  const std::string gbkText = core::Utf8ToAnsi("无法访问此网站");

  // In the zero-byte case only 14 of the URL's 19 bytes and 3 of the text's 8 bytes remain. The
  // error code is copied with no check that it is a number. "%" and "*" lie outside the Base64
  // alphabet, so decoding ends at once and both texts come out empty.
  const struct {
    const char* label;
    std::string query;
    std::string expected;
  } cases[] = {
      {"padding lost in the query",
       "failedUrl=" + LoadErrorBase64(address, false) +
           "&errorCode=-105&errorText=" + LoadErrorBase64(gbkText, false),
       LoadErrorOutput(address, "-105", gbkText)},
      {"a zero byte ends the text",
       "failedUrl=" + LoadErrorBase64(std::string("http://a.test/\0tail", 19)) +
           "&errorCode=7&errorText=" + LoadErrorBase64(std::string("bad\0", 4) + "more"),
       LoadErrorOutput("http://a.test/", "7", "bad")},
      {"markup is escaped",
       "failedUrl=" + LoadErrorBase64("http://a.test/?q=<script>alert('x')</script>") +
           "&errorCode=-2&errorText=" + LoadErrorBase64("\"quoted\" & <b>"),
       LoadErrorOutput("http://a.test/?q=&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;", "-2",
                       "&quot;quoted&quot; &amp; &lt;b&gt;")},
      {"the error code as received", "errorCode=-3x", LoadErrorOutput("", "-3x", "")},
      {"markup in the error code is escaped", "errorCode=-2<script>go('x')</script>\"",
       LoadErrorOutput("", "-2&lt;script&gt;go(&#39;x&#39;)&lt;/script&gt;&quot;", "")},
      {"not Base64", "failedUrl=%%%&errorText=*abc", LoadErrorOutput("", "", "")},
      {"no query", "", LoadErrorOutput("", "", "")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Both names are served by LoadErrorPage, so each case must give the same text for both.
    EXPECT_EQ(render("load_error.tpl", c.query), c.expected);
    EXPECT_EQ(render("load_error_sso.tpl", c.query), c.expected);
  }
}

TEST_F(LoadErrorTest, UploadInformationRendersItsTemplateWhateverTheQuery) {
  const std::string page = core::Utf8ToAnsi("<html>上传信息<TMPL_VAR FAILED_URL></html>");
  writeTemplate("upload_info.tpl", page);
  openUserDatabase(7);
  engine_.setSessionKey(99);
  // FAILED_URL stays empty in the output even when the query carries a FAILED_URL value or is
  // malformed. An open user database and a session key change nothing either.
  for (const char* query : {"", "FAILED_URL=aHR0cA&errorCode=1", "&&=x&a==b"}) {
    SCOPED_TRACE(query);
    EXPECT_EQ(render("upload_info.tpl", query), core::Utf8ToAnsi("<html>上传信息</html>"));
  }
}

}  // namespace
}  // namespace pages
