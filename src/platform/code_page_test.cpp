/*
 * Tests the code-page conversions against fixed tables: UTF-8 to and from UTF-16, the default
 * CP936 code page both ways, and changing the ANSI code page at run time, including from several
 * threads while it changes. Each table row carries a name that PrintTo and CaseName turn into the
 * test's label, so a failing case shows that name rather than raw bytes. The fixture
 * AnsiCodePageSetting puts CP936 back when each of its tests ends, so a test that changes the
 * setting cannot leave another code page for the tests after it.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/case_name.h"

namespace platform {
namespace {

// Converted while the binary's globals are built, before those of the library's own files.
const std::string kConvertedAtStart = WideToMultiByte(CodePage::kAnsi, u"\u4e2d");

// Passes only if the ANSI setting is already usable before main and before any SetAnsiCodePage
// call; the second check shows that the early conversion did not leave the thread with a broken
// converter.
TEST(CodePageTest, ConversionsWhileGlobalsAreBuiltUseTheDefaultCodePage) {
  EXPECT_EQ(kConvertedAtStart, "\xD6\xD0");
  EXPECT_EQ(WideToMultiByte(CodePage::kAnsi, u"\u6587"), "\xCE\xC4")
      << "later conversions of the same thread";
}

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::u16string wide;
};

// gtest calls PrintTo to show a parameter, and printing only the name keeps raw byte strings out
// of failure messages.
void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8ToWideTest : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToWideTest, Decodes) {
  EXPECT_EQ(MultiByteToWide(CodePage::kUtf8, GetParam().utf8), GetParam().wide);
}

// Ill-formed input gives one U+FFFD per maximal ill-formed subsequence: C0 can never start a
// sequence, so "\xC0\xAF" gives two; E0 must be followed by A0..BF, ED by 80..9F and F4 by 80..8F,
// so in the OverlongThreeBytes, EncodedSurrogate and AboveUnicode rows every byte stands alone;
// "\xE4\xB8" is a valid but cut-off prefix and gives a single U+FFFD. The literal in
// TruncatedInside is split so that "A" is not read as a third hex digit of the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToWideTest,
    ::testing::Values(Utf8Case{"Empty", "", u""}, Utf8Case{"Ascii", "abc", u"abc"},
                      Utf8Case{"Chinese", "\xE6\x95\x99\xE5\xB8\x88", u"\u6559\u5E08"},
                      Utf8Case{"Emoji", "\xF0\x9F\x98\x80", u"\U0001F600"},
                      Utf8Case{"ZeroEndsText", std::string("ab\0cd", 5), u"ab"},
                      Utf8Case{"LoneContinuation", "a\x80z", u"a\uFFFDz"},
                      Utf8Case{"InvalidLead", "\xFF\xC1", u"\uFFFD\uFFFD"},
                      Utf8Case{"Overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
                      Utf8Case{"OverlongThreeBytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
                      Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                      Utf8Case{"AboveUnicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      Utf8Case{"TruncatedInside",
                               "\xE4\xB8"
                               "A",
                               u"\uFFFDA"},
                      Utf8Case{"TruncatedAtEnd", "A\xF0\x9F\x98", u"A\uFFFD"}),
    testsupport::CaseName<Utf8Case>);

struct WideCase {
  const char* name;
  std::u16string wide;
  std::string utf8;
};

void PrintTo(const WideCase& c, std::ostream* os) { *os << c.name; }

class WideToUtf8Test : public ::testing::TestWithParam<WideCase> {};

TEST_P(WideToUtf8Test, Encodes) {
  EXPECT_EQ(WideToMultiByte(CodePage::kUtf8, GetParam().wide), GetParam().utf8);
}

// LoneHighSurrogate splits its literal so that "b" is not taken into the \x escape; an unpaired
// unit, high or low, becomes the three UTF-8 bytes of U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Cases, WideToUtf8Test,
    ::testing::Values(WideCase{"Empty", u"", ""}, WideCase{"Ascii", u"abc", "abc"},
                      WideCase{"TwoBytes", u"\u00E9", "\xC3\xA9"},
                      WideCase{"Chinese", u"\u6559\u5E08", "\xE6\x95\x99\xE5\xB8\x88"},
                      WideCase{"SurrogatePair", u"\U0001F600", "\xF0\x9F\x98\x80"},
                      WideCase{"ZeroEndsText", std::u16string(u"ab\0cd", 5), "ab"},
                      WideCase{"LoneHighSurrogate",
                               u"a\xD83D"
                               u"b",
                               "a\xEF\xBF\xBD"
                               "b"},
                      WideCase{"LoneLowSurrogate", u"\xDE00", "\xEF\xBF\xBD"}),
    testsupport::CaseName<WideCase>);

struct AnsiCase {
  const char* name;
  std::u16string wide;
  std::string ansi;
};

void PrintTo(const AnsiCase& c, std::ostream* os) { *os << c.name; }

// CP936, the default ANSI code page.
class WideToAnsiTest : public ::testing::TestWithParam<AnsiCase> {};

TEST_P(WideToAnsiTest, Encodes) {
  EXPECT_EQ(WideToMultiByte(CodePage::kAnsi, GetParam().wide), GetParam().ansi);
}

// U+1F600 is a single character in two UTF-16 units, so CP936, which cannot hold it, gives one "?"
// between "a" and "b". A lone surrogate is not part of any character and gives a "?" of its own,
// both at the end and before other text.
INSTANTIATE_TEST_SUITE_P(
    Cases, WideToAnsiTest,
    ::testing::Values(AnsiCase{"Ascii", u"Tab\t1", "Tab\t1"},
                      AnsiCase{"Chinese", u"\u4E2D", "\xD6\xD0"},
                      AnsiCase{"Euro", u"\u20AC", "\x80"},
                      AnsiCase{"EmojiIsOneQuestionMark", u"a\U0001F600b", "a?b"},
                      AnsiCase{"OutsideCodePage", u"\u0E01", "?"},
                      AnsiCase{"LoneHighSurrogateAtEnd", u"\u4E2D\xD83D", "\xD6\xD0?"},
                      AnsiCase{"LoneLowSurrogate",
                               u"\xDE00"
                               u"a",
                               "?a"},
                      AnsiCase{"ZeroEndsText", std::u16string(u"\u4E2D\0\u4E2D", 3), "\xD6\xD0"}),
    testsupport::CaseName<AnsiCase>);

class AnsiToWideTest : public ::testing::TestWithParam<AnsiCase> {};

TEST_P(AnsiToWideTest, Decodes) {
  EXPECT_EQ(MultiByteToWide(CodePage::kAnsi, GetParam().ansi), GetParam().wide);
}

// A byte CP936 does not define ("\xFF") and a lead byte with nothing after it ("a\xD6") each
// decode to one U+FFFD, and the text on either side still decodes.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnsiToWideTest,
    ::testing::Values(AnsiCase{"Ascii", u"abc", "abc"},
                      AnsiCase{"Chinese", u"\u6559\u5E08\u7AEF", "\xBD\xCC\xCA\xA6\xB6\xCB"},
                      AnsiCase{"Euro", u"\u20AC", "\x80"},
                      AnsiCase{"UndefinedByte", u"\uFFFDa",
                               "\xFF"
                               "a"},
                      AnsiCase{"LeadByteAtEnd", u"a\uFFFD", "a\xD6"},
                      AnsiCase{"ZeroEndsText", u"\u4E2D", std::string("\xD6\xD0\0\xD6\xD0", 5)}),
    testsupport::CaseName<AnsiCase>);

// Restores the default ANSI code page after a test that changes it.
class AnsiCodePageSetting : public ::testing::Test {
 protected:
  // The fixture is destroyed even after a failed ASSERT, so the default is put back whatever the
  // test did.
  ~AnsiCodePageSetting() override { SetAnsiCodePage(kDefaultAnsiCodePage); }
};

TEST_F(AnsiCodePageSetting, DefaultsToCp936) { EXPECT_EQ(AnsiCodePage(), "CP936"); }

// "é" is checked in CP936 (two bytes) and then in CP1252 (one byte), so a conversion still using
// the old code page would show; U+4E2D has no place in CP1252 and gives "?".
TEST_F(AnsiCodePageSetting, ChangeAppliesToLaterConversions) {
  EXPECT_EQ(WideToMultiByte(CodePage::kAnsi, u"\u00E9"), "\xA8\xA6");
  ASSERT_TRUE(SetAnsiCodePage("CP1252"));
  EXPECT_EQ(AnsiCodePage(), "CP1252");
  EXPECT_EQ(WideToMultiByte(CodePage::kAnsi, u"\u00E9\u4E2D"), "\xE9?");
  EXPECT_EQ(MultiByteToWide(CodePage::kAnsi, "\xE9"), u"\u00E9");
}

// "UTF-16" and "UTF-32BE" are encoding names iconv knows, yet they are refused too; the checks
// after the loop show that a refusal leaves CP936 in place and still working.
TEST_F(AnsiCodePageSetting, RefusesUnusableNamesAndKeepsTheSetting) {
  for (const char* name : {"", "NO-SUCH-CODE-PAGE", "UTF-16", "UTF-32BE"}) {
    EXPECT_FALSE(SetAnsiCodePage(name)) << name;
  }
  EXPECT_EQ(AnsiCodePage(), "CP936");
  EXPECT_EQ(WideToMultiByte(CodePage::kAnsi, u"\u4E2D"), "\xD6\xD0");
}

// Each thread converts with its own converters while the setting switches between two names
// of the same code page; results must not mix.
TEST_F(AnsiCodePageSetting, ConcurrentConversionsAndChanges) {
  // The emoji has no CP936 form, so it becomes "?" and decoding `ansi` gives "?" in its place;
  // that is why the decode check below compares against a text other than `wide`.
  const std::u16string wide = u"\u6559\u5E08\u7AEF abc \U0001F600 \u4E2D\u6587";
  const std::string ansi = "\xBD\xCC\xCA\xA6\xB6\xCB abc ? \xD6\xD0\xCE\xC4";
  std::vector<std::thread> threads;
  // One counter per thread, each written only by its own thread and read only after join, so plain
  // ints need no further synchronisation.
  std::vector<int> failures(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        if (WideToMultiByte(CodePage::kAnsi, wide) != ansi) ++failures[t];
        if (MultiByteToWide(CodePage::kAnsi, ansi) != u"\u6559\u5E08\u7AEF abc ? \u4E2D\u6587") {
          ++failures[t];
        }
      }
    });
  }
  // Switches the setting 200 times while the eight threads convert; both names give the same bytes
  // for these texts, so any nonzero counter is a conversion disturbed by a change and not a real
  // difference of code page.
  for (int i = 0; i < 200; ++i) SetAnsiCodePage(i % 2 == 0 ? "GBK" : "CP936");
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace platform
