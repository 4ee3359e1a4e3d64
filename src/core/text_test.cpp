/*
 * Checks the helpers of core/text.h with googletest, mostly as tables of inputs and expected
 * outputs looped over in one test or spread over parameterized suites. Encoding cases compare
 * exact bytes of the ANSI code page, so they expect the GBK code page the byte strings are written
 * in. JSON unescaping runs each case on an exactly sized heap copy, once counting and once
 * writing, and compares both the UTF-16 units and the ANSI text. Date cases depend on the local
 * time zone stated before them.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/case_name.h"

namespace core {
namespace {

// UTF-8 spellings of the Chinese texts used below.
const std::string kZhongUtf8 = "\xE4\xB8\xAD";                                   // 中
const std::string kTeacherEditionUtf8 = "\xE6\x95\x99\xE5\xB8\x88\xE7\xAB\xAF";  // 教师端

// Each direction is checked alone and then chained; the last line goes ANSI to UTF-16 to ANSI to
// UTF-8 and must give the starting UTF-8 back.
TEST(Encodings, ChineseTextRoundTripsThroughTheAnsiCodePage) {
  EXPECT_EQ(Utf8ToAnsi(kZhongUtf8), "\xD6\xD0");
  EXPECT_EQ(AnsiToUtf8("\xD6\xD0"), kZhongUtf8);

  std::string ansi = Utf8ToAnsi(kTeacherEditionUtf8);
  EXPECT_EQ(ansi, "\xBD\xCC\xCA\xA6\xB6\xCB");
  std::u16string wide = AnsiToWide(ansi);
  EXPECT_EQ(wide, u"\u6559\u5E08\u7AEF");
  EXPECT_EQ(WideToAnsi(wide), ansi);
  EXPECT_EQ(AnsiToUtf8(WideToAnsi(wide)), kTeacherEditionUtf8);
}

// One row of the Utf8ToAnsi table; name serves only as the case name in test output.
struct Utf8ToAnsiCase {
  const char* name;
  std::string utf8;
  std::string ansi;
};

// googletest prints a parameter through PrintTo when one exists for its type, so failures show the
// case name instead of raw bytes.
void PrintTo(const Utf8ToAnsiCase& c, std::ostream* os) { *os << c.name; }

class Utf8ToAnsiTest : public ::testing::TestWithParam<Utf8ToAnsiCase> {};

TEST_P(Utf8ToAnsiTest, Converts) { EXPECT_EQ(Utf8ToAnsi(GetParam().utf8), GetParam().ansi); }

// A character outside the code page and the invalid byte 0xFF each become one "?", and the last
// row builds a five-byte string whose embedded zero ends the conversion.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8ToAnsiTest,
                         ::testing::Values(Utf8ToAnsiCase{"Empty", "", ""},
                                           Utf8ToAnsiCase{"Ascii", "sys.db", "sys.db"},
                                           Utf8ToAnsiCase{"EmojiOutsideGbk",
                                                          "a\xF0\x9F\x98\x80"
                                                          "b",
                                                          "a?b"},
                                           Utf8ToAnsiCase{"InvalidUtf8",
                                                          "a\xFF"
                                                          "b",
                                                          "a?b"},
                                           Utf8ToAnsiCase{"ZeroByteEndsText",
                                                          std::string("\xE4\xB8\xAD\0z", 5),
                                                          "\xD6\xD0"}),
                         testsupport::CaseName<Utf8ToAnsiCase>);

TEST(Encodings, ZeroUnitEndsWideText) {
  // Built with explicit lengths, since the constructors taking only a pointer would stop at the
  // embedded zero.
  EXPECT_EQ(WideToAnsi(std::u16string(u"\u4E2D\0a", 3)), "\xD6\xD0");
  EXPECT_EQ(AnsiToWide(std::string("a\0b", 3)), u"a");
  EXPECT_EQ(AnsiToUtf8(""), "");
}

// A copy of `text` in a heap block of exactly its size, so that reading past the terminating
// zero is caught by the address sanitizer.
std::unique_ptr<char[]> ExactCopy(const std::string& text) {
  // size + 1 so the block holds the terminating zero and not one byte more.
  auto copy = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(copy.get(), text.c_str(), text.size() + 1);
  return copy;
}

struct UnescapeCase {
  const char* name;
  std::string json;
  std::u16string units;  // what JsonUnescapeUnicode writes
  std::string ansi;      // what UnescapeUnicodeToAnsi answers
};

void PrintTo(const UnescapeCase& c, std::ostream* os) { *os << c.name; }

class UnescapeTest : public ::testing::TestWithParam<UnescapeCase> {};

// ASSERT stops the case on a wrong count before a buffer of that size is filled.
TEST_P(UnescapeTest, WritesUnitsAndAnsiText) {
  auto json = ExactCopy(GetParam().json);
  int count = JsonUnescapeUnicode(json.get(), nullptr, kJsonUnescapeMode);
  ASSERT_EQ(count, static_cast<int>(GetParam().units.size()));
  // Prefilled with 0xAAAA, so a unit the function fails to write shows up as a mismatch instead of
  // a zero that happens to match.
  std::u16string units(static_cast<size_t>(count), u'\xAAAA');
  EXPECT_EQ(JsonUnescapeUnicode(json.get(), units.data(), kJsonUnescapeMode), count);
  EXPECT_EQ(units, GetParam().units);
  EXPECT_EQ(UnescapeUnicodeToAnsi(json.get()), GetParam().ansi);
}

// Rows with a zero unit build the expected u16string with an explicit length, and their ANSI text
// stops at that unit. The non-raw literals near the end put the backslash last or next to last, to
// test escapes cut short by the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnescapeTest,
    ::testing::Values(
        UnescapeCase{"ChineseThenLetter", R"(\u4e2dA)", u"\u4E2DA",
                     "\xD6\xD0"
                     "A"},
        UnescapeCase{"UpperCaseDigits", R"({"t":"\u4E2D"})", u"{\"t\":\"\u4E2D\"}",
                     "{\"t\":\"\xD6\xD0\"}"},
        UnescapeCase{"EscapedQuote", R"(\"q)", u"\"q", "\"q"},
        UnescapeCase{"EscapeLetterComesOutPlain", R"(a\nb)", u"anb", "anb"},
        UnescapeCase{"CharacterAfterEscapedOneCopiedUnread", R"(\\u0041)", u"\\u0041", "\\u0041"},
        UnescapeCase{"DigitsStopAtNonHex", R"(\u4eX1b)", u"Nb", "Nb"},
        UnescapeCase{"NoDigitsGivesZeroUnit", R"(a\uzz12b)", std::u16string(u"a\0b", 3), "a"},
        UnescapeCase{"EscapedZeroEndsAnsiText", R"(a\u0000b)", std::u16string(u"a\0b", 3), "a"},
        UnescapeCase{"BackslashAtEnd", "ab\\", std::u16string(u"ab\0", 3), "ab"},
        UnescapeCase{"BackslashAndOneCharacterAtEnd", "ab\\n", u"abn", "abn"},
        UnescapeCase{"ShortUnicodeEscapeAtEnd", "x\\u41", u"xA", "xA"},
        UnescapeCase{"BareUnicodeEscapeAtEnd", "x\\u", std::u16string(u"x\0", 2), "x"},
        UnescapeCase{"Empty", "", u"", ""}),
    testsupport::CaseName<UnescapeCase>);

TEST(JsonUnescapeUnicode, OtherModesWriteNothing) {
  char16_t unit = u'x';
  // Mode 1 is not kJsonUnescapeMode, so the call answers -1 and the unit keeps its x.
  EXPECT_EQ(JsonUnescapeUnicode("abc", &unit, 1), -1);
  EXPECT_EQ(unit, u'x');
}

struct ReplaceCase {
  std::string text, search, replacement, expected;
};

TEST(ReplaceAll, Cases) {
  // An empty replacement removes every comma, and the last row turns backslashes into slashes.
  const ReplaceCase cases[] = {
      {"aaa", "a", "aa", "aaaaaa"},  // the replacement is not searched again
      {"aaaa", "aa", "b", "bb"},    {"abcabc", "bc", "X", "aXaX"},
      {"a,b,,c", ",", "", "abc"},   {"abc", "x", "y", "abc"},
      {"abc", "", "y", "abc"},  // an empty search changes nothing
      {"", "a", "b", ""},           {"\\temp\\x.wav", "\\", "/", "/temp/x.wav"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceAll(c.text, c.search, c.replacement), c.expected)
        << c.text << " / " << c.search << " / " << c.replacement;
  }
}

struct SplitCase {
  std::string text, separator;
  bool keep_empty;
  std::vector<std::string> pieces;
};

TEST(SplitString, Cases) {
  // An empty text gives no pieces without keep_empty but one empty piece with it; an empty
  // separator gives the whole text as one piece either way.
  const SplitCase cases[] = {
      {"x;y;", ";", false, {"x", "y"}},
      {"x;y;", ";", true, {"x", "y", ""}},
      {"a,,b", ",", false, {"a", "b"}},
      {"a,,b", ",", true, {"a", "", "b"}},
      {";x", ";", true, {"", "x"}},
      {"x;y;", "", false, {"x;y;"}},
      {"", "", false, {""}},
      {"", ",", false, {}},
      {"", ",", true, {""}},
      {"a<>b<>c", "<>", false, {"a", "b", "c"}},
      {"abc", ",", false, {"abc"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> out = {"left", "over"};  // replaced, not appended to
    SplitString(out, c.text, c.separator, c.keep_empty);
    EXPECT_EQ(out, c.pieces) << "'" << c.text << "' at '" << c.separator << "' keep "
                             << c.keep_empty;
  }
}

// Each row holds an input and what TrimLeft, TrimRight and Trim leave of it; text of only white
// space leaves the empty text in all three.
TEST(Trim, Cases) {
  struct Case {
    std::string text, left, right, both;
  };
  const Case cases[] = {
      {" \t\n\v\f\ra b\r\n ", "a b\r\n ", " \t\n\v\f\ra b", "a b"},
      {"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},  // high bytes are not white space
      {"   ", "", "", ""},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    // Three copies, since each function changes its argument in place.
    std::string left = c.text, right = c.text, both = c.text;
    TrimLeft(left);
    TrimRight(right);
    Trim(both);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
    EXPECT_EQ(both, c.both);
  }
}

TEST(FileNameOfPath, Cases) {
  // Rows mix both separators in one path, so the last of either kind decides the name.
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\prog/unit_zip_dl\\12/list.xml", "list.xml"},
      {"a/b\\c", "c"},
      {"a\\b/c", "c"},
      {"name.db", "name.db"},
      {"dir/", ""},
      {"dir\\", ""},
      {"", ""},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(FileNameOfPath(path), name) << path;
}

TEST(ToUpperAscii, OnlyAsciiLettersChange) {
  // Digits, punctuation and the bytes of 0x80 and above after the underscore stay unchanged.
  EXPECT_EQ(ToUpperAscii("abz AZ09_\xE4\xD6\xD0"), "ABZ AZ09_\xE4\xD6\xD0");
}

TEST(IsUuidText, EitherCaseInGroupsOfEightFourFourFourTwelve) {
  // Upper, lower and mixed case pass; the failing rows cover wrong lengths, a missing or misplaced
  // dash, a non-hex letter in either case, and slashes.
  const std::pair<const char*, bool> cases[] = {
      {"01234567-89ab-cdef-0123-456789abcdef", true},
      {"01234567-89AB-CDEF-0123-456789ABCDEF", true},
      {"01234567-89aB-cDeF-0123-456789AbCdEf", true},
      {"", false},
      {"..", false},
      {"../x", false},
      {"a/b", false},
      {"01234567-89ab-cdef-0123-456789abcde", false},    // 35 characters
      {"01234567-89ab-cdef-0123-456789abcdef0", false},  // 37 characters
      {"0123456789abcdef0123456789abcdef0123", false},   // no dashes
      {"0123456-789ab-cdef-0123-456789abcdef", false},   // dash one place early
      {"01234567-89ab-cdeg-0123-456789abcdef", false},
      {"01234567-89AB-CDEG-0123-456789ABCDEF", false},
      {"01234567-89ab-cdef-0123-456789abcd/f", false},
      {"01234567-89ab-cdef-0123-456789abcd\\f", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(IsUuidText(text), valid) << text;
}

TEST(HoldsPathSeparator, LooksAtCharactersNotBytes) {
  // The last row adds a real slash after the double-byte character, and only that slash is
  // counted.
  const std::pair<const char*, bool> cases[] = {
      {"", false},         {"a@b@c", false},    {"a/b", true},
      {"a\\b", true},      {"\xB1\x5C", false},  // one GBK character whose second byte is "\"
      {"\xB1\x5C/", true},
  };
  for (const auto& [text, holds] : cases) EXPECT_EQ(HoldsPathSeparator(text), holds) << text;
}

TEST(FormatString, AnswersTheWholeResultAtAnyLength) {
  // Lengths around 512 cover both paths in FormatString: 511 fits the stack buffer, 512 and above
  // take the second vsnprintf.
  for (size_t length : {0, 1, 511, 512, 513, 600, 5000}) {
    std::string body(length, 'x');
    EXPECT_EQ(FormatString("%s", body.c_str()), body) << length;
  }
  std::string tail(590, 'y');
  // The long path with mixed conversions: the 10-byte prefix plus 590 bytes exceeds 512, so the
  // copied argument list must be read correctly.
  EXPECT_EQ(FormatString("%05d|%.1f|%s", 42, 2.25, tail.c_str()), "00042|2.2|" + tail);
}

TEST(Int64ToString, Cases) {
  EXPECT_EQ(Int64ToString(0), "0");
  EXPECT_EQ(Int64ToString(-1), "-1");
  EXPECT_EQ(Int64ToString(1425690300000), "1425690300000");
  // The most negative value checks the full width and the sign.
  EXPECT_EQ(Int64ToString(INT64_MIN), "-9223372036854775808");
}

TEST(XmlEscape, Cases) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\r\nb\tc", "ab c"},
      {"x\ny", "xy"},
      {"a\rb", "a\rb"},    // a lone carriage return stays
      {"\r\r\n\n", "\r"},  // pairs are removed in one pass, then line feeds
      {"\v\f", "  "},
      {"<a href=\"x\">&'</a>", "&lt;a href=&quot;x&quot;&gt;&amp;&apos;&lt;/a&gt;"},
      {"&amp;", "&amp;amp;"},
      {"\xD6\xD0", "\xD6\xD0"},
  };
  for (const auto& [text, escaped] : cases) {
    std::string s = text;
    XmlEscape(s);
    EXPECT_EQ(s, escaped) << text;
  }
}

TEST(JsStringEscape, Cases) {
  // Unlike XmlEscape, < & > stay as they are; only the two quote characters get a backslash.
  const std::pair<std::string, std::string> cases[] = {
      {"it's", "it\\'s"}, {"say \"hi\"", "say \\\"hi\\\""}, {"a\r\nb\nc\td", "abc d"},
      {"a\\b", "a\\b"},  // a backslash is kept as it is
      {"<&>", "<&>"},
  };
  for (const auto& [text, escaped] : cases) {
    std::string s = text;
    JsStringEscape(s);
    EXPECT_EQ(s, escaped) << text;
  }
}

TEST(UrlEncodeHigh, Cases) {
  const std::pair<std::string, std::string> cases[] = {
      {"a b\xB2", "a%20b%B2"},
      {"name=\xD6\xD0&x=%41", "name=%D6%D0&x=%41"},
      {"\x80\xFF", "%80%FF"},
      {"", ""},
  };
  for (const auto& [text, encoded] : cases) EXPECT_EQ(UrlEncodeHigh(text), encoded) << text;
}

TEST(EncodeQueryValue, Cases) {
  struct Case {
    std::string text;
    bool inUrl;
    std::string encoded;
  };
  const Case cases[] = {
      {"20240101120000", true, "20240101120000"},
      {"aZ09-_.~:/?@!$'()*,;", true, "aZ09-_.~:/?@!$'()*,;"},
      {"a&b=c+d#e%f", true, "a%26b%3Dc%2Bd%23e%25f"},
      {"a b", true, "a%20b"},
      {"a b", false, "a b"},
      {std::string("\x01\t\n\x7F\0x", 6), false, "%01%09%0A%7F%00x"},
      {"\xD6\xD0\x5C", true, "\xD6\xD0\x5C"},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeQueryValue(c.text, c.inUrl), c.encoded) << c.text << " inUrl " << c.inUrl;
  }
}

// Tests run with TZ=Asia/Shanghai (UTC+8, no daylight-saving time).
TEST(ParseDateTime14, Cases) {
  struct Case {
    std::string text;
    bool ok;
    int64_t seconds;
  };
  // out starts at -7 in every row, so the failing rows show it left as it was; the 1970 row gives
  // 0 because 08:00 at UTC+8 is midnight UTC.
  const Case cases[] = {
      {"20150307090500", true, 1425690300},
      {"19700101080000", true, 0},
      {"20151301000000", true, 1451577600},  // fields are not checked: month 13 is next January
      {"2015030709050", false, -7},
      {"201503070905000", false, -7},
      {"", false, -7},
  };
  for (const auto& c : cases) {
    int64_t out = -7;
    EXPECT_EQ(ParseDateTime14(c.text, out), c.ok) << c.text;
    EXPECT_EQ(out, c.seconds) << c.text;
  }
}

TEST(DateTexts, MakeAndFormat) {
  EXPECT_EQ(MakeDateTime14(2015, 3, 7, 9, 5, 0), "20150307090500");
  EXPECT_EQ(MakeDateTime14(2015, 12, 31, 23, 59, 59), "20151231235959");
  EXPECT_EQ(FormatDateTime14("20150307090500"), "2015-03-07 09:05");
  EXPECT_EQ(FormatDateTime14("2015030709050"), "2015030709050");
  EXPECT_EQ(FormatDateTime14(""), "");
  EXPECT_EQ(FormatDate8(2015, 3, 7), "20150307");
  EXPECT_EQ(FormatDate8(2015, 10, 10), "20151010");
  // Turns ParseDateTime14's first-row seconds back into the same 14 digits in local time.
  EXPECT_EQ(LocalDateTime14(1425690300), "20150307090500");
  EXPECT_EQ(LocalDateTime14(0), "19700101080000");
}

TEST(FormatMillisDate, Cases) {
  // A text that is not a number reads as 0 ms; the division truncates, so the last millisecond of
  // a day does not round into the next.
  const std::pair<std::string, std::string> cases[] = {
      {"1425690300000", "2015.03.7"}, {"1451059200000", "2015.12.26"}, {"0", "1970.01.1"},
      {"not a number", "1970.01.1"},  {"1425657599999", "2015.03.6"},  // the last millisecond of 6
                                                                       // March, local time
  };
  for (const auto& [millis, date] : cases) EXPECT_EQ(FormatMillisDate(millis), date) << millis;
}

TEST(ParseHmsSeconds, Cases) {
  // "a:b:c" has three pieces, so it gives 0, not -1: atoi reads each letter as 0.
  const std::pair<std::string, int> cases[] = {
      {"1:02:03", 3723}, {"00:00:59", 59}, {"::1:02:03:", 3723},  // empty pieces dropped
      {"1:02", -1},      {"1:2:3:4", -1},  {"", -1},
      {"a:b:c", 0},
  };
  for (const auto& [text, seconds] : cases) EXPECT_EQ(ParseHmsSeconds(text), seconds) << text;
}

}  // namespace
}  // namespace core
