/*
 * Tests the argument pattern, its forward copy, the engine lookup of a client and the answer of
 * ANSI texts. ArgumentsOfKinds turns a kind string into an argument list, so each pattern case is
 * one table row. The copy test checks the name, each value with its type, and that the copy is
 * independent of the request. The answer test records what reaches the renderer and waits for it
 * before checking.
 */
#include "handlers/message_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/running_engine.h"
#include "handlers/engine_of.h"
#include "platform/engine_test_controls.h"
#include "tests/support/handler_fixture.h"
#include "tests/support/scoped_engine.h"

namespace handlers {
namespace {

constexpr ArgumentType kT = ArgumentType::kText;
constexpr ArgumentType kI = ArgumentType::kInteger;
constexpr ArgumentType kB = ArgumentType::kBool;

// A list of arguments, built element by element: "t" a text, "i" an integer, "d" a double,
// "b" a boolean, "n" a null.
CefRefPtr<CefListValue> ArgumentsOfKinds(const std::string& kinds) {
  // Each value sits at its character's index, so "tiiti" gives five elements; any letter other
  // than t, i, d or b becomes a null, not only "n".
  CefRefPtr<CefListValue> list = CefListValue::Create();
  for (size_t i = 0; i < kinds.size(); ++i) {
    switch (kinds[i]) {
      case 't':
        list->SetString(i, u"7");
        break;
      case 'i':
        list->SetInt(i, 7);
        break;
      // No ArgumentType maps to a double, so a "d" element never fits a pattern; the "tidti" row
      // relies on this to show that 7.0 is not taken for an integer.
      case 'd':
        list->SetDouble(i, 7.0);
        break;
      case 'b':
        list->SetBool(i, true);
        break;
      default:
        list->SetNull(i);
        break;
    }
  }
  return list;
}

TEST(ArgumentPatternTest, MatchesExactlyItsCountAndTypes) {
  constexpr ArgumentPattern kEval{kT, kI, kI, kT, kI};
  // An empty pattern has count 0 and matches only the empty list.
  constexpr ArgumentPattern kNone{};
  constexpr ArgumentPattern kLogin{kT, kT, kB};
  struct Case {
    const ArgumentPattern* pattern;
    const char* kinds;
    bool matches;
  };
  // Each failing row changes one thing in a fitting list: one element fewer or more, a text where
  // an integer goes, a double, a bool or a null in place of the expected type.
  const Case cases[] = {
      {&kEval, "tiiti", true},  {&kEval, "tiit", false},  {&kEval, "tiitit", false},
      {&kEval, "ttiti", false}, {&kEval, "tiitt", false}, {&kEval, "tidti", false},
      {&kEval, "tiibi", false}, {&kEval, "niiti", false}, {&kNone, "", true},
      {&kNone, "t", false},     {&kLogin, "ttb", true},   {&kLogin, "tti", false},
      {&kLogin, "tt", false},
  };
  for (const Case& c : cases) {
    // Names the kinds string of a failing row in the test output.
    SCOPED_TRACE(c.kinds);
    EXPECT_EQ(c.pattern->matches(*ArgumentsOfKinds(c.kinds)), c.matches);
  }
  EXPECT_EQ(kEval.count(), 5u);
}

TEST(ArgumentPatternTest, CopyKeepsTheNameAndEachValueWithItsType) {
  constexpr ArgumentPattern kPattern{kT, kI, kT, kB};
  // The copy must keep the full name, "#" suffix included, because the answer is sent under the
  // name it carries.
  CefRefPtr<CefProcessMessage> request =
      CefProcessMessage::Create(u"JsExt.SpeechEval#0e6a3c1d-1b0f-4c77-9a55-3f2e1d0c9b8a");
  // A non-ASCII text, a negative integer, an empty text and a bool check that each value crosses
  // unchanged with its type.
  request->GetArgumentList()->SetString(0, u"\u4E2D\u6587");
  request->GetArgumentList()->SetInt(1, -42);
  request->GetArgumentList()->SetString(2, u"");
  request->GetArgumentList()->SetBool(3, true);

  CefRefPtr<CefProcessMessage> forward = kPattern.copy(request);
  // The forward is a new message, not the request itself.
  ASSERT_NE(forward, request);
  EXPECT_EQ(forward->GetName(), request->GetName());
  CefRefPtr<CefListValue> copied = forward->GetArgumentList();
  ASSERT_TRUE(kPattern.matches(*copied));
  EXPECT_EQ(copied->GetString(0), u"\u4E2D\u6587");
  EXPECT_EQ(copied->GetInt(1), -42);
  EXPECT_EQ(copied->GetString(2), u"");
  EXPECT_TRUE(copied->GetBool(3));
  // The copy stands apart from the request.
  request->GetArgumentList()->SetInt(1, 5);
  // The request was changed after the copy, yet the copy still reads -42.
  EXPECT_EQ(copied->GetInt(1), -42);
}

TEST(EngineOfTest, AnswersTheClientsEngineElseTheProcessEngine) {
  core::RunningEngine own;
  // HandlerTestClient carries its own engine; a plain CefClient and a null client both fall back
  // to the process-wide instance.
  CefRefPtr<CefClient> holder(new testsupport::HandlerTestClient(own));
  CefRefPtr<CefClient> plain(new CefClient);
  EXPECT_EQ(&EngineOf(holder), &own);
  EXPECT_EQ(&EngineOf(plain), &core::RunningEngine::instance());
  EXPECT_EQ(&EngineOf(nullptr), &core::RunningEngine::instance());
}

TEST(SendAnswerTextsTest, SendsEachTextFromTheAnsiCodePageUnderTheRequestName) {
  testsupport::ScopedEngine scopedEngine;
  CefRefPtr<CefBrowser> browser = platform::CreateBrowserForTesting(new CefClient);
  CefRefPtr<CefProcessMessage> request = CefProcessMessage::Create(u"JsExt.SpeechEvalPlus#a1");
  request->GetArgumentList()->SetInt(0, 3);
  platform::RendererMessageRecorder recorder;

  SendAnswerTexts(browser, request, {"85.5", "\xD6\xD0,1"});  // "中" in the ANSI code page
  // There is no browser, so nothing is sent and the recorder sees one message, not two.
  SendAnswerTexts(nullptr, request, {"lost"});
  ASSERT_TRUE(recorder.waitFor(u"JsExt.SpeechEvalPlus#a1", 1));
  // Lets a late second message arrive, if one were sent, before the count is checked.
  platform::RunUntilIdle();

  const std::vector<platform::RendererMessageRecorder::Message> messages = recorder.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].browserId, browser->GetIdentifier());
  ASSERT_EQ(messages[0].arguments->GetSize(), 2u);
  EXPECT_EQ(messages[0].arguments->GetString(0), u"85.5");
  // The two ANSI bytes become one UTF-16 character, followed by ",1".
  EXPECT_EQ(messages[0].arguments->GetString(1), u"\u4E2D,1");
}

}  // namespace
}  // namespace handlers
