// The inner-template natives as a page calls them, with the renderers the program entry hands
// to the engine.

#include <gtest/gtest.h>

#include <string>

#include "bridge/bridge_fixture.h"
#include "core/text.h"
#include "pages/training/inner_template_formatter.h"
#include "tests/support/reading_package_fixture.h"

namespace shell {
namespace {

class InnerTemplateNativesTest : public bridge::BridgeFixture {
 protected:
  void SetUp() override {
    // The renderers and the eval flag are set before BridgeFixture::SetUp runs, so the bridge
    // starts with them already in place.
    engine_.setInnerTemplateRenderers(pages::MakeInnerTemplateRenderers());
    engine_.evalEngineStarted = true;
    BridgeFixture::SetUp();
    // Writes a reading package with three clauses and their word lists under unit_zip_dl/1/12. The
    // template that follows renders each clause as a paragraph with its break text after it.
    ASSERT_TRUE(testsupport::WriteReadingPackage(
        dir_.file("unit_zip_dl/1/12"),
        {{0, "Hello, world!", "Y", ""}, {1, "Good morning.", "", ""}, {2, "All", "", ""}},
        {"HELLO WORLD", "GOOD MORNING", "HELLO WORLD GOOD MORNING"}));
    dir_.write("webteacher/pop_reading_ifm_inner.fmt",
               "<TMPL_LOOP CLAUSE_INFO><p id=\"<TMPL_VAR CLAUSE_ID>\"><TMPL_VAR CLAUSE_CONTENT>"
               "</p><TMPL_VAR CLAUSE_BREAK></TMPL_LOOP>");
  }

  static CefRefPtr<CefV8Value> Number(int value) { return CefV8Value::CreateInt(value); }
};

std::u16string Span(const std::string& word) {
  return core::AnsiToWide(testsupport::FormattedWord(1, word));
}

TEST_F(InnerTemplateNativesTest, AnswerTheFormattedClausesOfAnInstalledUnit) {
  // Only clauses 0 and 1 appear in the answer. Clause 0, whose break field is "Y", is followed by
  // "<br/>", and each word is wrapped by the formatted-word span.
  EXPECT_EQ(call(u"getInnerTplFmtHtml", {Number(12), Number(1)}).value->GetStringValue(),
            u"<p id=\"0\">" + Span("Hello") + u", " + Span("world") + u"!</p><br/>\n" +
                u"<p id=\"1\">" + Span("Good") + u" " + Span("morning") + u".</p>\n");
  EXPECT_EQ(
      call(u"getInnerTplFmtHtml_L2", {Number(12), Number(1), Number(1)}).value->GetStringValue(),
      Span("Good") + u" " + Span("morning") + u".");
  // With 5 in place of 1 as the second argument, no clause matches and the answer is an empty
  // string rather than a failure.
  EXPECT_EQ(
      call(u"getInnerTplFmtHtml_L2", {Number(12), Number(5), Number(1)}).value->GetStringValue(),
      u"");
}

}  // namespace
}  // namespace shell
