#include "pages/training/inner_template_formatter.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "core/text.h"
#include "platform/cef_thread.h"
#include "speech/engine/eval_engine.h"
#include "tests/support/file_open_counter.h"
#include "tests/support/reading_package_fixture.h"
#include "tests/support/repeated_runs.h"
#include "tests/support/scoped_engine.h"
#include "tests/support/temp_dir.h"

namespace pages {
namespace {

using testsupport::FormattedPrefix;
using testsupport::FormattedWord;

struct FormatCase {
  const char* name;
  std::string content;
  std::string contentPattern;
  std::string itemText;
  std::string dataPattern;
  std::string html;
};

TEST(FormatInnerTplHtmlTest, AlignsTheDisplayedWordsWithTheItemText) {
  const std::vector<FormatCase> cases = {
      {"punctuation stays between the words", "Hello, world!", "", "HELLO WORLD", "",
       FormattedWord(1, "Hello") + ", " + FormattedWord(1, "world") + "!"},
      {"trimmed prefix right before the first word", "1. Hello", "", "HELLO", "",
       FormattedPrefix("1.") + FormattedWord(1, "Hello")},
      {"white space alone before the first word is dropped", "   Hello", "", "HELLO", "",
       FormattedWord(1, "Hello")},
      {"white space around a prefix is trimmed", " \t(a)  Hi", "", "HI", "",
       FormattedPrefix("(a)") + FormattedWord(1, "Hi")},
      {"a repeated word", "go go", "", "GO GO", "",
       FormattedWord(1, "go") + " " + FormattedWord(1, "go")},
      {"the last expected word takes the last occurrence", "Go, go", "", "GO", "",
       FormattedPrefix("Go,") + FormattedWord(1, "go")},
      {"the item text is compared in upper case, the content kept as it is", "HeLLo", "", "hello",
       "", FormattedWord(1, "HeLLo")},
      {"markup in the content is passed on unescaped", "<b>Hi</b>", "", "HI", "",
       FormattedPrefix("<b>") + FormattedWord(1, "Hi") + "</b>"},
      {"blanks of the item text separate words, however many", "a  b", "", " A   B ", "",
       FormattedWord(1, "a") + "  " + FormattedWord(1, "b")},
      {"a word of the item text absent from the content", "Hello", "", "HELLO THERE", "", ""},
      {"words found only out of order", "world hello", "", "HELLO WORLD", "", ""},
      {"empty content", "", "", "HELLO", "", ""},
      {"empty item text", "Hello", "", "", "", ""},

      {"a phrase standing for two expected words", "I don't know.", "(don't)", "I DO NOT KNOW",
       "(DO NOT)",
       FormattedWord(1, "I") + " " + FormattedWord(2, "don't") + " " + FormattedWord(1, "know") +
           "."},
      {"the last placeholder pairs with the last group", "We can't and won't go",
       "(can't) and (won't)", "WE CAN NOT AND WILL NOT GO", "(CAN NOT) AND (WILL NOT)",
       FormattedWord(1, "We") + " " + FormattedWord(2, "can't") + " " + FormattedWord(1, "and") +
           " " + FormattedWord(2, "won't") + " " + FormattedWord(1, "go")},
      {"the item text around a group is upper-cased", "I don't know", "(don't)", "i do not know",
       "(do not)",
       FormattedWord(1, "I") + " " + FormattedWord(2, "don't") + " " + FormattedWord(1, "know")},
      {"a phrase standing for four expected words", "See you asap", "(asap)",
       "SEE YOU AS SOON AS POSSIBLE", "(AS SOON AS POSSIBLE)",
       FormattedWord(1, "See") + " " + FormattedWord(1, "you") + " " + FormattedWord(4, "asap")},
      {"patterns that match on neither side leave the item text as it is", "I do", "(x)", "I DO",
       "(Y)", FormattedWord(1, "I") + " " + FormattedWord(1, "do")},
      {"a content pattern that matches while the data pattern is empty", "I don't know.", "(don't)",
       "I DO NOT KNOW", "", ""},
      {"a data pattern that matches while the content pattern does not", "I don't know.", "(never)",
       "I DO NOT KNOW", "(DO NOT)", ""},
      {"different group counts", "I don't know.", "(I) (don't)", "I DO NOT KNOW", "(DO NOT)", ""},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatInnerTplHtml(c.content, c.contentPattern, c.itemText, c.dataPattern), c.html)
        << c.name;
  }
}

// Patterns with classes, alternatives, optional and non-capturing parts give the markup they
// gave when std::regex matched them.
TEST(FormatInnerTplHtmlTest, PatternsOfEveryKindAlignAsBefore) {
  const std::vector<FormatCase> cases = {
      {"a class and a repetition", "I can't swim.", "(\\w+'t)", "I CAN NOT SWIM", "(CAN NOT)",
       FormattedWord(1, "I") + " " + FormattedWord(2, "can't") + " " + FormattedWord(1, "swim") +
           "."},
      {"alternatives", "I won't go", "(can't|won't)", "I WILL NOT GO", "(CAN NOT|WILL NOT)",
       FormattedWord(1, "I") + " " + FormattedWord(2, "won't") + " " + FormattedWord(1, "go")},
      {"digits and two groups", "He's 12 now", "(He's) ([0-9]+)", "HE IS TWELVE NOW",
       "(HE IS) (\\S+)",
       FormattedWord(2, "He's") + " " + FormattedWord(1, "12") + " " + FormattedWord(1, "now")},
      {"a non-capturing, optional part and a lazy group", "We gonna win", "(?:so )?(gonna)",
       "WE GOING TO WIN", "(?:WE )(G.+?O) WIN",
       FormattedWord(1, "We") + " " + FormattedWord(2, "gonna") + " " + FormattedWord(1, "win")},
      {"anchors", "Gonna win", "^(Gonna)", "GOING TO WIN", "^(GOING TO) WIN$",
       FormattedWord(2, "Gonna") + " " + FormattedWord(1, "win")},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatInnerTplHtml(c.content, c.contentPattern, c.itemText, c.dataPattern), c.html)
        << c.name;
  }
}

// Patterns and texts that the alignment cannot use answer "" and throw nothing; what the
// regular expression engine is given stays within the texts and far from deep recursion.
TEST(FormatInnerTplHtmlTest, UnusablePatternsAnswerEmptyWithoutThrowing) {
  const std::string longA(kMaxPatternBytes, 'a');
  std::vector<FormatCase> cases = {
      {"a content pattern that does not compile", "I don't", "(", "I DO NOT", "(DO NOT)", ""},
      {"a data pattern that does not compile", "I don't", "(don't)", "I DO NOT", "[", ""},
      {"nested data groups", "I don't", "(don't)(x)?", "I DO NOT", "((DO) NOT)", ""},
      {"overlapping data groups", "I don't", "(I) (don't)", "I DO NOT", "(?=(I DO))(I)", ""},
      {"a data group that takes no part in the match", "I don't", "(don't)(x)?", "I DO NOT",
       "(DO NOT)|(NEVER)", ""},
      // Without data groups the item text is not rebuilt: "aaa" is an ordinary word, which the
      // upper-cased content cannot hold.
      {"\"aaa\" under a pattern without groups", "I aaa", "I", "I aaa", "I", ""},
      {"more \"aaa\" than group texts", "aaa aaa", "a", "aaa aaa", "a", ""},
      // Each of these would align within the limit.
      {"a pattern over the limit", "a", "(a)", "A",
       "(A)(?:" + std::string(kMaxPatternBytes, ' ') + ")?", ""},
      {"a content over the limit", longA + "a", "(a)", "A", "(A)", ""},
      {"an item text over the limit", "a", "(a)", std::string(kMaxPatternBytes, ' ') + "A", "(A)",
       ""},
  };
  // Patterns that would hold the thread for seconds: each spends one search's work and fails.
  const std::string runsOf24 = testsupport::RepeatedRuns(24, 'a', "!", kMaxPatternBytes);
  const std::string runsOf800 = testsupport::RepeatedRuns(800, 'a', " ", kMaxPatternBytes);
  cases.push_back(
      {"a content pattern backtracking at every start", runsOf24, "(a|aa)*[cd]", "X", "(X)", ""});
  cases.push_back({"a content pattern with a scanning look-ahead", runsOf800, "a*a*(?=[^!]*!)[cd]",
                   "X", "(X)", ""});
  cases.push_back({"a data pattern with a group repeated thousands of times", "a", "(a)",
                   std::string(50, 'a') + "!", "(?:a*){8000}[bc]", ""});
  const std::string as(kMaxPatternBytes, 'a');
  cases.push_back({"a content pattern of alternatives of back-references repeated a count of times",
                   as, testsupport::BackReferenceAlternatives(), "X", "(X)", ""});
  // Counted by its steps alone, this search answers "no match" after many times its work, and
  // the clause, without data groups, would be aligned as if it had no patterns.
  cases.push_back({"a content pattern of a back-reference repeated a count of times", as,
                   "(a?)\\1{65535}[bc]", "A", "", ""});
  for (const FormatCase& c : cases) {
    std::string html = "unset";
    EXPECT_NO_THROW(html =
                        FormatInnerTplHtml(c.content, c.contentPattern, c.itemText, c.dataPattern))
        << c.name;
    EXPECT_EQ(html, c.html) << c.name;
  }
}

// At the limit a pattern that repeats once per character still runs.
TEST(FormatInnerTplHtmlTest, APatternRepeatingOverATextAtTheLimitRuns) {
  const std::string content(kMaxPatternBytes, 'a');
  EXPECT_EQ(FormatInnerTplHtml(content, "((?:a|b)*)", "X", "(X)"), FormattedWord(1, content));
}

// A program folder with reading units and contest resources.
class InnerTemplateEntriesTest : public ::testing::Test {
 protected:
  void SetUp() override { speech::EvalClearItems(); }

  void writePackage(const std::string& folder,
                    const std::vector<testsupport::ReadingClause>& clauses,
                    const std::vector<std::string>& itemTexts,
                    const std::string& data = testsupport::kReadingExerciseName) {
    ASSERT_TRUE(testsupport::WriteReadingPackage(dir_.file(folder), clauses, itemTexts, data));
  }

  // A reading unit of three items: a patterned clause that ends a paragraph, a clause that
  // cannot be aligned, and the whole passage.
  void writeThreeItems(const std::string& folder) {
    writePackage(folder,
                 {{0, "I don&apos;t know.", "Y",
                   "<tpl_cnt>(don&apos;t)</tpl_cnt><tpl_dat>(DO NOT)</tpl_dat>"},
                  {1, "你好, Tom", "y", ""},
                  {2, "I don&apos;t know. 你好, Tom", "N", ""}},
                 {"I DO NOT KNOW", "HELLO TOM", "I DO NOT KNOW HELLO TOM"});
  }

  // 1,000 clauses of content (XML text without references) with elements and itemText, then an
  // ordinary clause with patterns and the whole passage, as a package in each of folders. Answers
  // the rows of the clause list (writeTemplate) when every clause shows its plain content.
  std::string writeClausesBeforeAnOrdinaryOne(const std::vector<std::string>& folders,
                                              const std::string& content,
                                              const std::string& elements,
                                              const std::string& itemText) {
    std::vector<testsupport::ReadingClause> clauses;
    std::vector<std::string> itemTexts;
    std::string rows;
    for (int i = 0; i < 1000; ++i) {
      clauses.push_back({i, content, "N", elements});
      itemTexts.push_back(itemText);
      rows += "[" + std::to_string(i) + "|" + content + "|]\n";
    }
    clauses.push_back({1000, "I don&apos;t know.", "N",
                       "<tpl_cnt>(don&apos;t)</tpl_cnt><tpl_dat>(DO NOT)</tpl_dat>"});
    itemTexts.push_back("I DO NOT KNOW");
    rows += "[1000|I don't know.|]\n";
    clauses.push_back({1001, "whole", "N", ""});
    itemTexts.push_back("WHOLE");
    for (const std::string& folder : folders) writePackage(folder, clauses, itemTexts);
    return rows;
  }

  std::string writeTemplate() {
    return dir_.write("webteacher/pop_reading_ifm_inner.fmt",
                      "<ul><TMPL_LOOP CLAUSE_INFO>[<TMPL_VAR CLAUSE_ID>|<TMPL_VAR "
                      "CLAUSE_CONTENT>|<TMPL_VAR CLAUSE_BREAK>]</TMPL_LOOP></ul>");
  }

  const std::string kDontKnow = FormattedWord(1, "I") + " " + FormattedWord(2, "don't") + " " +
                                FormattedWord(1, "know") + ".";
  // writeThreeItems through writeTemplate; the template engine ends each loop pass with "\n".
  const std::string kThreeItemList =
      "<ul>[0|" + kDontKnow + "|<br/>]\n[1|" + core::Utf8ToAnsi("你好, Tom") + "|]\n</ul>";
  testsupport::TempDir dir_;
};

TEST_F(InnerTemplateEntriesTest, ClauseListOfAReadingUnit) {
  writeThreeItems("unit_zip_dl/1/12");
  const std::string tpl = writeTemplate();

  EXPECT_EQ(RenderInnerTplFmtHtml(tpl, dir_.path(), 12, 1), kThreeItemList);
  EXPECT_EQ(speech::EvalItemText(0), "");  // nothing left loaded

  writePackage("unit_zip_dl/1/13", {{0, "Hi", "Y", ""}}, {"HI"});
  EXPECT_EQ(RenderInnerTplFmtHtml(tpl, dir_.path(), 13, 1), "<ul></ul>");

  struct Refused {
    const char* name;
    std::string templatePath;
    int unitId;
    int unitType;
  };
  dir_.write("unit_zip_dl/1/14/list.xml", "<xml><items><item>");  // not well-formed
  const std::vector<Refused> refused = {
      {"unit type 2", tpl, 12, 2},
      {"no template path", "", 12, 1},
      {"no list.xml", tpl, 99, 1},
      {"a list.xml that does not parse", tpl, 14, 1},
      {"a missing template", dir_.file("webteacher/none.fmt"), 12, 1},
  };
  for (const Refused& c : refused) {
    std::string html = "unset";
    EXPECT_NO_THROW(html = RenderInnerTplFmtHtml(c.templatePath, dir_.path(), c.unitId, c.unitType))
        << c.name;
    EXPECT_EQ(html, "") << c.name;
  }
}

TEST_F(InnerTemplateEntriesTest, OneClauseOfAReadingUnit) {
  writeThreeItems("unit_zip_dl/1/12");

  EXPECT_EQ(RenderInnerTplFmtHtmlL2(dir_.path(), 12, 0, 1), kDontKnow);
  EXPECT_EQ(speech::EvalItemText(0), "");
  EXPECT_EQ(RenderInnerTplFmtHtmlL2(dir_.path(), 12, 1, 1), "");  // not aligned
  EXPECT_EQ(RenderInnerTplFmtHtmlL2(dir_.path(), 12, 7, 1), "");  // no such item
  EXPECT_EQ(RenderInnerTplFmtHtmlL2(dir_.path(), 12, 0, 2), "");
  EXPECT_EQ(RenderInnerTplFmtHtmlL2(dir_.path(), 99, 0, 1), "");
}

TEST_F(InnerTemplateEntriesTest, ContestResourcesAreSingleFoldersOfAcitivityRes) {
  writeThreeItems("unit_zip_dl/AcitivityRes/A01");
  const std::string tpl = writeTemplate();
  EXPECT_EQ(RenderActivityInnerTplFmtHtmlL2(dir_.path(), "A01", 0), kDontKnow);
  EXPECT_EQ(RenderActivityInnerTplFmtHtml(tpl, dir_.path(), "A01"), kThreeItemList);
  EXPECT_EQ(RenderActivityInnerTplFmtHtml("", dir_.path(), "A01"), "");

  // Each refused name would reach a readable resource.
  writeThreeItems("unit_zip_dl/x");
  writeThreeItems("unit_zip_dl/AcitivityRes/a/b");
  writeThreeItems("unit_zip_dl/AcitivityRes");
  for (const std::string name : {"../x", "a/b", "a\\b", ""}) {
    EXPECT_EQ(RenderActivityInnerTplFmtHtmlL2(dir_.path(), name, 0), "") << name;
    EXPECT_EQ(RenderActivityInnerTplFmtHtml(tpl, dir_.path(), name), "") << name;
  }
}

// The exercise file that list.xml names stays inside its package.
TEST_F(InnerTemplateEntriesTest, AnExerciseOutsideThePackageIsNotRead) {
  writePackage("unit_zip_dl/1/12", {{0, "Hello", "", ""}, {1, "Hello", "", ""}}, {"HELLO"},
               "../../ex.dat");
  writePackage("unit_zip_dl", {}, {"HELLO"});  // a readable exercise where "../../" leads
  EXPECT_EQ(RenderInnerTplFmtHtmlL2(dir_.path(), 12, 0, 1), "");
  EXPECT_EQ(RenderInnerTplFmtHtml(writeTemplate(), dir_.path(), 12, 1), "<ul>[0|Hello|]\n</ul>");
}

TEST_F(InnerTemplateEntriesTest, RenderersOfTheProgramAreTheFourEntries) {
  writeThreeItems("unit_zip_dl/1/12");
  writeThreeItems("unit_zip_dl/AcitivityRes/A01");
  const std::string tpl = writeTemplate();
  const core::InnerTemplateRenderers renderers = MakeInnerTemplateRenderers();
  EXPECT_EQ(renderers.renderInnerTplFmtHtml(tpl, dir_.path(), 12, 1), kThreeItemList);
  EXPECT_EQ(renderers.renderInnerTplFmtHtmlL2(dir_.path(), 12, 0, 1), kDontKnow);
  EXPECT_EQ(renderers.renderActivityInnerTplFmtHtml(tpl, dir_.path(), "A01"), kThreeItemList);
  EXPECT_EQ(renderers.renderActivityInnerTplFmtHtmlL2(dir_.path(), "A01", 0), kDontKnow);
}

// Clause patterns that make a backtracking matcher recurse once per character (4,000 of them)
// or try exponentially many ways (40): each clause shows its plain content, and the list is
// rendered on the IO thread, whose stack is the one pages are rendered on.
TEST_F(InnerTemplateEntriesTest, RunawayClausePatternsShowThePlainContentOnTheIoThread) {
  const std::string deep(4000, 'a');
  const std::string exponential = std::string(40, 'a') + "!";
  writePackage("unit_zip_dl/1/12",
               {{0, deep, "N", "<tpl_cnt>((((((((a|b))))))))*</tpl_cnt><tpl_dat>(X)</tpl_dat>"},
                {1, exponential, "N", "<tpl_cnt>(a|aa)*c</tpl_cnt><tpl_dat>(X)</tpl_dat>"},
                {2, "whole", "N", ""}},
               {"X", "X", "X"});
  const std::string tpl = writeTemplate();

  testsupport::ScopedEngine engine;
  std::promise<std::string> rendered;
  ASSERT_TRUE(PostTask(
      TID_IO, [&] { rendered.set_value(RenderInnerTplFmtHtml(tpl, dir_.path(), 12, 1)); }));
  EXPECT_EQ(rendered.get_future().get(), "<ul>[0|" + deep + "|]\n[1|" + exponential + "|]\n</ul>");
}

// A unit of 1,000 clauses whose patterns each spend a whole search's work: every row shows its
// plain content, and so does the ordinary clause after them, as the render has spent its budget
// by then. That clause on its own is one render of its own, and is formatted.
TEST_F(InnerTemplateEntriesTest, OneRenderSpendsOneBudgetOnAllItsClauses) {
  const std::string runs = testsupport::RepeatedRuns(24, 'a', "!", kMaxPatternBytes);
  const std::string rows =
      writeClausesBeforeAnOrdinaryOne({"unit_zip_dl/1/12", "unit_zip_dl/AcitivityRes/A01"}, runs,
                                      "<tpl_cnt>(a|aa)*[cd]</tpl_cnt><tpl_dat>(X)</tpl_dat>", "X");
  const std::string tpl = writeTemplate();

  EXPECT_EQ(RenderInnerTplFmtHtml(tpl, dir_.path(), 12, 1), "<ul>" + rows + "</ul>");
  EXPECT_EQ(RenderActivityInnerTplFmtHtml(tpl, dir_.path(), "A01"), "<ul>" + rows + "</ul>");
  EXPECT_EQ(RenderInnerTplFmtHtmlL2(dir_.path(), 12, 1000, 1), kDontKnow);
  EXPECT_EQ(RenderActivityInnerTplFmtHtmlL2(dir_.path(), "A01", 1000), kDontKnow);
  EXPECT_EQ(RenderInnerTplFmtHtmlL2(dir_.path(), 12, 0, 1), "");
}

// Units of 1,000 clauses whose patterns compare the rest of the text at every start with a
// back-reference repeated a count of times: every row shows its plain content, through both list
// entries, and so does a clause of the unit on its own.
TEST_F(InnerTemplateEntriesTest, UnitsOfRepeatedBackReferencesShowThePlainContent) {
  const std::string as(kMaxPatternBytes, 'a');
  const std::string tpl = writeTemplate();
  for (const testsupport::HostileClausePatterns& kind :
       testsupport::RepeatedBackReferencePatterns()) {
    SCOPED_TRACE(kind.name);
    for (const char* folder : {"unit_zip_dl/1/12", "unit_zip_dl/AcitivityRes/A01"}) {
      ASSERT_TRUE(testsupport::WriteRepeatedReadingPackage(dir_.file(folder), 1000, as,
                                                           kind.elements, kind.itemText));
    }
    std::string rows;
    for (int i = 0; i < 1000; ++i) rows += "[" + std::to_string(i) + "|" + as + "|]\n";

    EXPECT_EQ(RenderInnerTplFmtHtml(tpl, dir_.path(), 12, 1), "<ul>" + rows + "</ul>");
    EXPECT_EQ(RenderActivityInnerTplFmtHtml(tpl, dir_.path(), "A01"), "<ul>" + rows + "</ul>");
    EXPECT_EQ(RenderInnerTplFmtHtmlL2(dir_.path(), 12, 999, 1), "");
    EXPECT_EQ(RenderActivityInnerTplFmtHtmlL2(dir_.path(), "A01", 999), "");
  }
}

// 4 KB of punctuation after head: a valid pattern of literals that matches no ordinary clause and
// takes long to build.
std::string PunctuationPattern(const std::string& head) {
  return testsupport::PunctuationPattern(head, kMaxPatternBytes);
}

// Building a clause's patterns is paid from the render's budget, whether or not they compile. A
// unit whose every clause carries two valid 4 KB patterns (which match nothing, so the clause
// aligns as a plain one) formats its first clauses, as many as the builds of the budget allow,
// and shows the plain content after them. A unit of data patterns with more capture groups than
// a pattern may hold spends the budget on their builds too, so that its ordinary last clause
// shows its plain content.
TEST_F(InnerTemplateEntriesTest, BuildingPatternsSpendsTheRendersBudget) {
  const std::string tpl = writeTemplate();
  const std::string content = "Good morning, Tom!";
  const std::string formatted = FormattedWord(1, "Good") + " " + FormattedWord(1, "morning") +
                                ", " + FormattedWord(1, "Tom") + "!";
  const std::string slowPatterns = "<tpl_cnt>" + PunctuationPattern("c") + "</tpl_cnt><tpl_dat>" +
                                   PunctuationPattern("d") + "</tpl_dat>";
  ASSERT_EQ(FormatInnerTplHtml(content, PunctuationPattern("c"), "GOOD MORNING TOM",
                               PunctuationPattern("d")),
            formatted);
  for (const char* folder : {"unit_zip_dl/1/12", "unit_zip_dl/AcitivityRes/A01"}) {
    ASSERT_TRUE(testsupport::WriteRepeatedReadingPackage(dir_.file(folder), 1000, content,
                                                         slowPatterns, "GOOD MORNING TOM"));
  }
  // At most this many clauses can pay for building both their patterns.
  const size_t mostBuilt =
      kRenderMatchWork / (2 * kMaxPatternBytes * core::BoundedRegex::kBuildWorkPerByte);
  ASSERT_LT(mostBuilt, 1000u);
  for (const std::string& html : {RenderInnerTplFmtHtml(tpl, dir_.path(), 12, 1),
                                  RenderActivityInnerTplFmtHtml(tpl, dir_.path(), "A01")}) {
    size_t built = 0;
    while (html.find("[" + std::to_string(built) + "|" + formatted + "|]") != std::string::npos) {
      ++built;
    }
    EXPECT_GT(built, 0u);
    EXPECT_LE(built, mostBuilt);
    std::string rows;
    for (size_t i = 0; i < 1000; ++i) {
      rows += "[" + std::to_string(i) + "|" + (i < built ? formatted : content) + "|]\n";
    }
    EXPECT_EQ(html, "<ul>" + rows + "</ul>");
  }

  const std::string captures = testsupport::CaptureGroups(core::BoundedRegex::kMaxCaptures + 1);
  const std::string rows = writeClausesBeforeAnOrdinaryOne(
      {"unit_zip_dl/1/13"}, content,
      "<tpl_cnt>(Tom)</tpl_cnt><tpl_dat>" + PunctuationPattern(captures) + "</tpl_dat>",
      "GOOD MORNING TOM");
  EXPECT_EQ(RenderInnerTplFmtHtml(tpl, dir_.path(), 13, 1), "<ul>" + rows + "</ul>");
  EXPECT_EQ(RenderInnerTplFmtHtmlL2(dir_.path(), 13, 1000, 1), kDontKnow);
}

// Ordinary patterns of many alternatives cost no more than their searches and builds: a unit of
// 1,000 clauses of 300 bytes with a pattern of 20 number words on both sides is formatted whole.
TEST_F(InnerTemplateEntriesTest, AUnitOfPatternsOfManyAlternativesIsFormattedWhole) {
  const std::string tpl = writeTemplate();
  const std::string content = testsupport::NumberWordClauseContent();
  const std::string contentPattern = "(" + testsupport::NumberWordAlternatives(false) + ")";
  const std::string dataPattern = "(" + testsupport::NumberWordAlternatives(true) + ")";
  const std::string itemText = testsupport::NumberWordClauseItemText();
  const std::string formatted = FormatInnerTplHtml(content, contentPattern, itemText, dataPattern);
  ASSERT_NE(formatted.find(FormattedWord(1, "twelve")), std::string::npos);
  const std::string elements =
      "<tpl_cnt>" + contentPattern + "</tpl_cnt><tpl_dat>" + dataPattern + "</tpl_dat>";
  for (const char* folder : {"unit_zip_dl/1/12", "unit_zip_dl/AcitivityRes/A01"}) {
    ASSERT_TRUE(testsupport::WriteRepeatedReadingPackage(dir_.file(folder), 1000, content, elements,
                                                         itemText));
  }
  std::string rows;
  for (int i = 0; i < 1000; ++i) rows += "[" + std::to_string(i) + "|" + formatted + "|]\n";

  EXPECT_EQ(RenderInnerTplFmtHtml(tpl, dir_.path(), 12, 1), "<ul>" + rows + "</ul>");
  EXPECT_EQ(RenderActivityInnerTplFmtHtml(tpl, dir_.path(), "A01"), "<ul>" + rows + "</ul>");
}

// A pattern of a few bytes that compiles to tens of kilobytes, a counted repeat of a starred
// atom written out as one copy per repeat, is paid for by what it compiles to. A unit of 2,000
// clauses whose patterns are both of that kind (valid, and matching nowhere, so that each clause
// aligns as a plain one) formats the clauses that the budget pays for and shows the plain content
// after them.
TEST_F(InnerTemplateEntriesTest, ShortPatternsThatCompileToMuchSpendTheRendersBudget) {
  const std::string tpl = writeTemplate();
  const std::string content = "Good morning, Tom!";
  const std::string itemText = "GOOD MORNING TOM";
  const std::string pattern = "(?:a*){0,1000}Z";
  const std::string formatted = FormattedWord(1, "Good") + " " + FormattedWord(1, "morning") +
                                ", " + FormattedWord(1, "Tom") + "!";
  ASSERT_EQ(FormatInnerTplHtml(content, pattern, itemText, pattern), formatted);
  core::MatchBudget oneClause(kRenderMatchWork);
  ASSERT_EQ(FormatInnerTplHtml(content, pattern, itemText, pattern, &oneClause), formatted);
  const uint64_t perClause = kRenderMatchWork - oneClause.left();
  // Both builds pay for a thousand copies of the group (well over 16 bytes each), not for the
  // 15 bytes of the pattern.
  ASSERT_GT(perClause, 2 * 1000 * 16 / core::BoundedRegex::kCompiledBytesPerWork);
  const int clauses = 2000;
  const uint64_t paidFor = kRenderMatchWork / perClause;
  ASSERT_LT(paidFor, static_cast<uint64_t>(clauses));

  const std::string elements =
      "<tpl_cnt>" + pattern + "</tpl_cnt><tpl_dat>" + pattern + "</tpl_dat>";
  for (const char* folder : {"unit_zip_dl/1/12", "unit_zip_dl/AcitivityRes/A01"}) {
    ASSERT_TRUE(testsupport::WriteRepeatedReadingPackage(dir_.file(folder), clauses, content,
                                                         elements, itemText));
  }
  for (const std::string& html : {RenderInnerTplFmtHtml(tpl, dir_.path(), 12, 1),
                                  RenderActivityInnerTplFmtHtml(tpl, dir_.path(), "A01")}) {
    uint64_t built = 0;
    while (html.find("[" + std::to_string(built) + "|" + formatted + "|]") != std::string::npos) {
      ++built;
    }
    // Every clause the budget pays for in full; at most the last of them fails on a search that
    // finds the budget spent to the last unit.
    EXPECT_LE(built, paidFor);
    EXPECT_GE(built + 1, paidFor);
    std::string rows;
    for (uint64_t i = 0; i < static_cast<uint64_t>(clauses); ++i) {
      rows += "[" + std::to_string(i) + "|" + (i < built ? formatted : content) + "|]\n";
    }
    EXPECT_EQ(html, "<ul>" + rows + "</ul>");
  }
}

// Ordinary units pay for building their patterns and still format whole: a unit of 1,000
// clauses, each with its own patterns of three groups of 40 word alternatives (about 700 bytes
// each) on both sides, formats every clause that formats on its own.
TEST_F(InnerTemplateEntriesTest, AUnitOfWordGroupPatternsFormatsWhatItsClausesFormatAlone) {
  const std::string tpl = writeTemplate();
  std::vector<testsupport::ReadingClause> clauses;
  std::vector<std::string> itemTexts;
  std::string rows;
  int formattedAlone = 0;
  for (int i = 0; i < 1000; ++i) {
    const testsupport::WordGroupClause c =
        testsupport::WordGroupClauseOf(static_cast<size_t>(i), 3, 40, 5);
    clauses.push_back(
        {i, c.content, "N",
         "<tpl_cnt>" + c.contentPattern + "</tpl_cnt><tpl_dat>" + c.dataPattern + "</tpl_dat>"});
    itemTexts.push_back(c.itemText);
    const std::string alone =
        FormatInnerTplHtml(c.content, c.contentPattern, c.itemText, c.dataPattern);
    formattedAlone += alone.empty() ? 0 : 1;
    rows += "[" + std::to_string(i) + "|" + (alone.empty() ? c.content : alone) + "|]\n";
  }
  ASSERT_EQ(formattedAlone, 1000);
  clauses.push_back({1000, "whole", "N", ""});
  itemTexts.push_back("WHOLE");
  writePackage("unit_zip_dl/1/12", clauses, itemTexts);
  writePackage("unit_zip_dl/AcitivityRes/A01", clauses, itemTexts);

  for (const std::string& html : {RenderInnerTplFmtHtml(tpl, dir_.path(), 12, 1),
                                  RenderActivityInnerTplFmtHtml(tpl, dir_.path(), "A01")}) {
    // The rows that show a plain content first, which says more than the whole page.
    size_t plain = 0;
    for (int i = 0; i < 1000; ++i) {
      plain += html.find("[" + std::to_string(i) + "|<span") == std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(plain, 0u);
    EXPECT_TRUE(html == "<ul>" + rows + "</ul>");
  }
}

// One render reads the exercise file of its unit once, however many clauses it formats: the
// list entries format every clause of 1,000, and each entry of one clause reads it once too.
TEST_F(InnerTemplateEntriesTest, ARenderLoadsTheExerciseOnce) {
  std::vector<testsupport::ReadingClause> clauses;
  std::vector<std::string> itemTexts;
  std::string rows;
  for (int i = 0; i < 1000; ++i) {
    const std::string word = "w" + std::to_string(i);
    clauses.push_back({i, word + "!", "N", ""});
    itemTexts.push_back(word);
    rows += "[" + std::to_string(i) + "|" + FormattedWord(1, word) + "!|]\n";
  }
  clauses.push_back({1000, "whole", "N", ""});
  itemTexts.push_back("WHOLE");
  writePackage("unit_zip_dl/1/12", clauses, itemTexts);
  writePackage("unit_zip_dl/AcitivityRes/A01", clauses, itemTexts);
  const std::string tpl = writeTemplate();
  testsupport::FileOpenCounter unitExercise(
      dir_.file("unit_zip_dl/1/12/" + std::string(testsupport::kReadingExerciseName)));
  testsupport::FileOpenCounter resourceExercise(
      dir_.file("unit_zip_dl/AcitivityRes/A01/" + std::string(testsupport::kReadingExerciseName)));
  ASSERT_TRUE(unitExercise.watching());
  ASSERT_TRUE(resourceExercise.watching());

  EXPECT_EQ(RenderInnerTplFmtHtml(tpl, dir_.path(), 12, 1), "<ul>" + rows + "</ul>");
  EXPECT_EQ(unitExercise.opens(), 1);
  EXPECT_EQ(RenderActivityInnerTplFmtHtml(tpl, dir_.path(), "A01"), "<ul>" + rows + "</ul>");
  EXPECT_EQ(resourceExercise.opens(), 1);
  EXPECT_EQ(RenderInnerTplFmtHtmlL2(dir_.path(), 12, 999, 1), FormattedWord(1, "w999") + "!");
  EXPECT_EQ(unitExercise.opens(), 1);
  EXPECT_EQ(RenderActivityInnerTplFmtHtmlL2(dir_.path(), "A01", 999),
            FormattedWord(1, "w999") + "!");
  EXPECT_EQ(resourceExercise.opens(), 1);
  EXPECT_EQ(speech::EvalItemText(0), "");  // nothing left loaded
}

}  // namespace
}  // namespace pages
