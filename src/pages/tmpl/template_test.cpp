/*
 * Tests the template engine through its public Template class. Each test writes template files
 * into a temporary folder, assigns parameters or loop rows, calls output(), and compares either
 * the rendered text or the caught exception's what, detail, line and file name. The fixture's
 * render helper is the common path: it writes main.tpl, runs an optional Fill callback on the
 * page, then renders. Value and truth tables apply each Assignment both to a top-level parameter
 * and to a cell of a one-row loop, so each rule is checked in both scopes. Syntax cases run in LF
 * and CR LF form, because their expected lines differ.
 */
#include "pages/tmpl/template.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using Fill = std::function<void(tmpl::Template&)>;

// Each test gets its own TempDir. Writing main.tpl again replaces its text, so one test can render
// many texts in turn through render().
class TemplateTest : public ::testing::Test {
 protected:
  // Saves `text` as main.tpl, lets `fill` assign values and renders it.
  std::string render(const std::string& text, const Fill& fill = {}) {
    // The path goes to the constructor, but the file is read and checked by output(), so a broken
    // template throws from that call, not from this line.
    tmpl::Template page(dir_.write("main.tpl", text));
    // An empty Fill renders with no parameter set, which is how the unset cases are checked.
    if (fill) fill(page);
    return page.output();
  }

  testsupport::TempDir dir_;
};

// Puts a CR before each LF without looking for existing CRs, so it is given LF-only text. For
// example, "a\nb\n" becomes "a\r\nb\r\n".
std::string ToCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// ---- Values

// One value assigned the same way to a parameter and to a loop row's cell.
struct Assignment {
  // Names the case in SCOPED_TRACE output.
  const char* label;
  std::function<void(tmpl::Param&)> toParam;
  std::function<void(tmpl::Cell&)> toCell;
};

// V is deduced from the argument, so each lambda assigns the value with its own type (int,
// unsigned, bool, const char*, Rows and so on). Both lambdas capture a copy of it.
template <typename V>
Assignment Assign(const char* label, V value) {
  return {label, [value](tmpl::Param& p) { p = value; }, [value](tmpl::Cell& c) { c = value; }};
}

// Fills a template whose loop "rows" has one row holding the cell "x".
Fill InRow(const Assignment& a) {
  // Captures the Assignment by reference. The returned Fill must run while `a` is alive; here it
  // runs inside render, during the case's own loop pass.
  return [&a](tmpl::Template& t) {
    tmpl::Row row;
    a.toCell(row["x"]);
    // The loop renders each row followed by a line break, hence the trailing "\n" in every
    // expected text built with InRow.
    t.param("rows") = tmpl::Rows{row};
  };
}

TEST_F(TemplateTest, ValuesBecomeTextsAsAStreamWritesThem) {
  // Its exact digits in the output show that 64-bit integers are written without passing through a
  // double.
  const std::int64_t big = 9007199254740993;  // not representable as a double
  // Doubles follow a stream's default format: six significant digits, in exponent form below 1e-4
  // or from 1e6 up. For example, 1234567.0 needs seven digits, so it becomes 1.23457e+06, while
  // 999999.0 stays fixed. A bool prints as 1 or 0.
  const struct {
    Assignment value;
    std::string expected;
  } cases[] = {
      {Assign("int", 42), "42"},
      {Assign("negative int", -7), "-7"},
      {Assign("unsigned", 4000000000u), "4000000000"},
      {Assign("int64", big), "9007199254740993"},
      {Assign("int64 min", std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {Assign("long long", 1234567890123LL), "1234567890123"},
      {Assign("true", true), "1"},
      {Assign("false", false), "0"},
      {Assign("whole double", 100.0), "100"},
      {Assign("half", 85.5), "85.5"},
      {Assign("rounded to six digits", 12.3456789), "12.3457"},
      {Assign("small", 0.00001), "1e-05"},
      {Assign("smallest fixed", 0.0001), "0.0001"},
      {Assign("largest fixed", 999999.0), "999999"},
      {Assign("large", 1234567.0), "1.23457e+06"},
      {Assign("negative double", -0.5), "-0.5"},
      {Assign("char text", "abc"), "abc"},
      {Assign("text with any bytes", std::string("a\0b\xFF", 4)), std::string("a\0b\xFF", 4)},
  };
  // Each case is checked twice: as the parameter x, and as the cell x of the single row of loop
  // rows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.label);
    EXPECT_EQ(render("[<TMPL_VAR x>]", [&](tmpl::Template& t) { c.value.toParam(t.param("x")); }),
              "[" + c.expected + "]");
    EXPECT_EQ(render("<TMPL_LOOP rows>[<TMPL_VAR x>]</TMPL_LOOP>", InRow(c.value)),
              "[" + c.expected + "]\n");
  }
}

TEST_F(TemplateTest, NamesMatchWithoutRegardToAsciiCase) {
  // All three tags name the same key, written as USER_NAME, user_name and User_Name; the parameter
  // itself was set as user_Name.
  EXPECT_EQ(render("<TMPL_VAR USER_NAME>,<tmpl_var user_name>,<TmPl_VaR NaMe=\"User_Name\">",
                   [](tmpl::Template& t) { t.param("user_Name") = "Li"; }),
            "Li,Li,Li");
  // Bytes outside a-z, such as those of double-byte characters, are kept as they are.
  EXPECT_EQ(render("<TMPL_VAR NAME=\"\xC4\xE3x\">|<TMPL_VAR NAME=\"\xE4\xE3X\">",
                   [](tmpl::Template& t) { t.param("\xC4\xE3x") = "ok"; }),
            "ok|");
  // Loop names and cell names match the same way: ROWS meets the tag word rows, and sCORE meets
  // Score.
  EXPECT_EQ(render("<TMPL_LOOP rows><TMPL_VAR Score></TMPL_LOOP>",
                   [](tmpl::Template& t) {
                     tmpl::Row row;
                     row["sCORE"] = 9;
                     t.param("ROWS") = tmpl::Rows{row};
                   }),
            "9\n");
}

TEST_F(TemplateTest, ParamStartsAfreshOnEachCallButAppendsWithinOne) {
  EXPECT_EQ(render("<TMPL_VAR x>",
                   [](tmpl::Template& t) {
                     // Each param() call with the same name, in any case, starts the value again,
                     // so the later 6 replaces 5 rather than adding a row.
                     t.param("x") = 5;
                     t.param("X") = 6;
                   }),
            "6");
  // Two assignments through one reference give two rows: the text is the first value, and
  // the parameter counts as a loop, so even zeros are true.
  EXPECT_EQ(render("<TMPL_VAR x>:<TMPL_IF x>yes<TMPL_ELSE>no</TMPL_IF>",
                   [](tmpl::Template& t) {
                     tmpl::Param& x = t.param("x");
                     x = 0;
                     x = 0;
                   }),
            "0:yes");
  // Named but never assigned: no rows, empty and false.
  EXPECT_EQ(render("[<TMPL_VAR x>]<TMPL_IF x>yes<TMPL_ELSE>no</TMPL_IF>",
                   [](tmpl::Template& t) { t.param("x"); }),
            "[]no");
}

TEST_F(TemplateTest, RowsAreCopiedWhenAssigned) {
  EXPECT_EQ(render("<TMPL_LOOP rows><TMPL_VAR a>:<TMPL_LOOP inner><TMPL_VAR b></TMPL_LOOP>;"
                   "</TMPL_LOOP>",
                   [](tmpl::Template& t) {
                     tmpl::Rows inner;
                     tmpl::Row innerRow;
                     innerRow["b"] = "x";
                     inner.push_back(innerRow);
                     tmpl::Rows rows;
                     // Assigning the row into rows must copy it. Otherwise, refilling it for the
                     // second row would also change the first.
                     tmpl::Row row;  // one row object refilled and appended twice
                     row["a"] = 1;
                     row["inner"] = inner;
                     rows.push_back(row);
                     // Changing inner after the first push_back must not reach the row already
                     // appended, so the first row still prints x.
                     inner.front()["b"] = "y";
                     row["a"] = 2;
                     row["inner"] = inner;
                     rows.push_back(row);
                     // The parameter keeps its own copy: clearing rows afterwards still leaves two
                     // rows to render.
                     t.param("rows") = rows;
                     rows.clear();
                   }),
            "1:x\n;\n2:y\n;\n");
  // A cell with both a text and inner rows is its text.
  EXPECT_EQ(render("<TMPL_LOOP rows>[<TMPL_VAR c>]<TMPL_LOOP c>in</TMPL_LOOP></TMPL_LOOP>",
                   [](tmpl::Template& t) {
                     tmpl::Row inner;
                     inner["z"] = 1;
                     tmpl::Row row;
                     row["c"] = tmpl::Rows{inner};
                     // Assigning a text after the rows keeps the rows: TMPL_VAR prints the text,
                     // and TMPL_LOOP c still runs its one inner row, giving "in" and two line
                     // breaks.
                     row["c"] = "text";
                     t.param("rows") = tmpl::Rows{row};
                   }),
            "[text]in\n\n");
}

TEST_F(TemplateTest, CellReferencesStayValidWhileARowGrows) {
  EXPECT_EQ(render("<TMPL_LOOP rows><TMPL_VAR a><TMPL_VAR c99></TMPL_LOOP>",
                   [](tmpl::Template& t) {
                     tmpl::Row row;
                     // A reference taken before a hundred more cells are added must still reach
                     // cell "a". The later assignment through it shows whether growing the row
                     // kept its cells in place.
                     tmpl::Cell& first = row["a"];
                     for (int i = 0; i < 100; ++i) row["c" + std::to_string(i)] = i;
                     first = "kept";
                     t.param("rows") = tmpl::Rows{row};
                   }),
            "kept99\n");
}

// ---- Syntax errors

struct SyntaxCase {
  const char* label;
  // Only LF line ends go here; ToCrLf makes the second form.
  std::string text;  // with LF line ends; also tried with CR LF
  std::string what;
  std::string detail;
  int lineLf;
  int lineCrLf;
};

TEST_F(TemplateTest, SyntaxErrorsSayWhatAndWhere) {
  const SyntaxCase cases[] = {
      {"no closing bracket", "a\n<TMPL_VAR x\n", "Malformed tag",
       "Could not locate closing bracket", 2, 3},
      {"no opening bracket", "a\nTMPL_VAR x>\n", "Malformed tag",
       "Could not locate opening bracket", 2, 3},
      {"second tag without a bracket of its own", "<TMPL_VAR a> TMPL_VAR b>\n", "Malformed tag",
       "Could not locate opening bracket", 1, 1},
      {"name starting with a digit", "a\nb\n<TMPL_VAR NAME=1a>\n", "Malformed tag",
       "Could not parse tag", 3, 5},
      {"stray character", "<TMPL_VAR x <b>\n", "Malformed tag", "Could not parse tag", 1, 1},
      {"unclosed quote", "a\n<TMPL_VAR NAME=\"x>\n", "Malformed tag", "Could not parse tag", 2, 3},
      {"empty quoted value", "<TMPL_VAR NAME=\"\">\n", "Malformed tag", "Empty value in tag", 1, 1},
      {"unknown closing word", "<TMPL_IF a>x</TMPL_FOO>\n", "Malformed tag",
       "Improper tag termination", 1, 1},
      {"unknown escape", "a\n<TMPL_VAR x ESCAPE=wml>\n", "Malformed tag",
       "Escape mode 'WML' is not supported", 2, 3},
      {"closed by another group", "<TMPL_IF a>\nx</TMPL_LOOP>\n", "Block not properly terminated",
       "'A' not terminated properly", 1, 1},
      {"unknown word closed", "<TMPL_IF a>\n<TMPL_FOO x></TMPL_IF></TMPL_IF>\n",
       "Block not properly terminated", "'X' not terminated properly", 2, 3},
      {"never closed", "a\n<TMPL_LOOP rows>\nx\n", "Block not terminated", "'ROWS' not terminated",
       2, 3},
      // A line break between the words joins them into no known tag name; such a block has
      // no begin tag to take a line from.
      {"words run together", "<TMPL_VAR\nNAME=x>\n", "Block not terminated", "'X' not terminated",
       0, 0},
      {"include inside a block", "<TMPL_IF a><TMPL_INCLUDE x.tpl></TMPL_IF>\n",
       "Block not terminated", "'A' not terminated", 1, 1},
      {"stray closing tag", "a\nb\n</TMPL_IF>\n", "Unmatched tag", "Unmatched 'IF' tag", 3, 5},
      {"ELSE outside a condition", "<TMPL_ELSE>\n", "Unmatched tag", "Unmatched 'ELSE' tag", 1, 1},
      {"second ELSE", "<TMPL_IF a>1<TMPL_ELSE>2\n<TMPL_ELSE>3</TMPL_IF>\n", "Unmatched tag",
       "Unmatched 'ELSE' tag", 1, 1},
      {"closing VAR", "<TMPL_VAR x>\n</TMPL_VAR>\n", "Unmatched tag", "Unmatched 'VAR' tag", 2, 3},
      {"last line without a line break", "a\n</TMPL_IF>", "Unmatched tag", "Unmatched 'IF' tag", 0,
       0},
  };
  // The same main.tpl path is reused for every case and form, each write replacing the previous
  // text.
  for (const SyntaxCase& c : cases) {
    for (bool crlf : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (crlf ? " (CR LF)" : " (LF)"));
      const std::string file = dir_.write("main.tpl", crlf ? ToCrLf(c.text) : c.text);
      tmpl::Template page(file);
      // ADD_FAILURE rather than FAIL, so that one missing error does not stop the remaining cases.
      try {
        page.output();
        ADD_FAILURE() << "no error";
      } catch (const tmpl::syntax_ex& e) {
        // what() gives the kind of error, and detail() the specific message with the name
        // upper-cased. fileName() must be the path given to the constructor.
        EXPECT_EQ(e.what(), c.what);
        EXPECT_EQ(e.detail(), c.detail);
        EXPECT_EQ(e.line(), crlf ? c.lineCrLf : c.lineLf);
        EXPECT_EQ(e.fileName(), file);
      }
    }
  }
}

TEST_F(TemplateTest, ErrorsInIncludedTextCountLinesOfTheExpandedText) {
  dir_.write("inc.tpl", "a\n</TMPL_IF>\n");
  const std::string file = dir_.write("main.tpl", "x\n<TMPL_INCLUDE inc.tpl>\n");
  try {
    tmpl::Template(file).output();
    FAIL() << "no error";
  } catch (const tmpl::syntax_ex& e) {
    EXPECT_STREQ(e.what(), "Unmatched tag");
    EXPECT_EQ(e.line(), 3);
    EXPECT_EQ(e.fileName(), file);
  }
}

// An include's text is read as if it stood in the template in place of the tag: tags may
// begin in it and end after it, or run from one included text into the next, and errors count
// the lines of the expanded text.
struct IncludedTextCase {
  const char* label;
  std::string main;
  // Each file is written before main.tpl is rendered.
  std::vector<std::pair<std::string, std::string>> files;  // name, text (LF line ends)
  std::string expanded;  // main with each include replaced by its file
};

TEST_F(TemplateTest, IncludedTextReadsAsIfItStoodInTheTemplate) {
  const IncludedTextCase cases[] = {
      {"tags after the include",
       "a<TMPL_INCLUDE i.tpl>b<TMPL_VAR x>c<TMPL_IF y>d</TMPL_IF><TMPL_VAR x>",
       {{"i.tpl", "<TMPL_VAR x>-<TMPL_IF y>y</TMPL_IF>"}},
       "a<TMPL_VAR x>-<TMPL_IF y>y</TMPL_IF>b<TMPL_VAR x>c<TMPL_IF y>d</TMPL_IF><TMPL_VAR x>"},
      {"a tag closed after the included text",
       "<TMPL_INCLUDE i.tpl>>tail<TMPL_VAR x>",
       {{"i.tpl", "<TMPL_VAR x"}},
       "<TMPL_VAR x>tail<TMPL_VAR x>"},
      {"a prefix split by the include's end",
       "<TMPL_INCLUDE i.tpl>PL_VAR x>!<TMPL_VAR x>",
       {{"i.tpl", "<TM"}},
       "<TMPL_VAR x>!<TMPL_VAR x>"},
      {"a tag across two included texts",
       "[<TMPL_INCLUDE a.tpl><TMPL_INCLUDE b.tpl>]<TMPL_VAR x>",
       {{"a.tpl", "<TMPL_VAR"}, {"b.tpl", " x>"}},
       "[<TMPL_VAR x>]<TMPL_VAR x>"},
      {"a block opened in one text and closed in the other",
       "<TMPL_INCLUDE a.tpl>mid<TMPL_INCLUDE b.tpl><TMPL_VAR x>",
       {{"a.tpl", "<TMPL_IF y>"}, {"b.tpl", "<TMPL_ELSE>no</TMPL_IF>"}},
       "<TMPL_IF y>mid<TMPL_ELSE>no</TMPL_IF><TMPL_VAR x>"},
      {"a bracket in the template after an unclosed tag",
       "<TMPL_INCLUDE i.tpl> <b> <TMPL_VAR x>",
       {{"i.tpl", "<TMPL_VAR y"}},
       "<TMPL_VAR y <b> <TMPL_VAR x>"},
      {"a prefix without a bracket",
       "a\n<TMPL_INCLUDE i.tpl>>\n",
       {{"i.tpl", "x\nTMPL_VAR y"}},
       "a\nx\nTMPL_VAR y>\n"},
      {"an error line in the second text",
       "1\n<TMPL_INCLUDE a.tpl>\n<TMPL_INCLUDE b.tpl>\n",
       {{"a.tpl", "2\n3\n"}, {"b.tpl", "4\n</TMPL_LOOP>\n"}},
       "1\n2\n3\n\n4\n</TMPL_LOOP>\n\n"},
  };
  // Sets x and y, then returns either the output or "what|detail|line" for a syntax error. A good
  // render and a failing one can therefore be compared as one string.
  auto outcome = [](const std::string& file) {
    tmpl::Template page(file);
    page.param("x") = "X";
    page.param("y") = 1;
    try {
      return page.output();
    } catch (const tmpl::syntax_ex& e) {
      return std::string(e.what()) + "|" + e.detail() + "|" + std::to_string(e.line());
    }
  };
  for (const IncludedTextCase& c : cases) {
    SCOPED_TRACE(c.label);
    // main.tpl and flat.tpl, which holds the expected expansion, must give the same outcome,
    // whether output or error, including the error line.
    for (const auto& [name, text] : c.files) dir_.write(name, text);
    EXPECT_EQ(outcome(dir_.write("main.tpl", c.main)), outcome(dir_.write("flat.tpl", c.expanded)));
  }
}

// No fixture is needed: the constructor itself rejects the empty name, throwing a const char*
// rather than runtime_ex, so the catch takes that type.
TEST(TemplateConstruction, EmptyFileNameThrowsTheBareText) {
  try {
    tmpl::Template page("");
    FAIL() << "no error";
  } catch (const char* text) {
    EXPECT_STREQ(text, "Template file name not specified");
  }
}

// ---- Output

TEST_F(TemplateTest, TextOutsideTagsIsCopiedUnchanged) {
  const char raw[] = "\r\n\x00\xFF<b>&amp;</b>{{x}} <!-- --> \xC4\xE3";
  // sizeof raw - 1 drops only the array's final NUL and keeps the embedded \x00, which a plain
  // const char* constructor would cut at.
  const std::string bytes(raw, sizeof raw - 1);
  // The same bytes before and after the tag must come out identical on both sides of the value.
  EXPECT_EQ(render(bytes + "<TMPL_VAR x>" + bytes, [](tmpl::Template& t) { t.param("x") = 1; }),
            bytes + "1" + bytes);
  EXPECT_EQ(render("a<TMPL_VAR x>b"), "ab");  // an unset variable prints nothing
}

TEST_F(TemplateTest, AcceptedTagForms) {
  const struct {
    // In these tag forms, attribute words and values ignore case, quotes may be double, single or
    // absent, and ESC may stand for ESCAPE. ESC=JS leaves "a&b" unchanged, since JS mode escapes
    // neither character.
    const char* tag;
    const char* expected;
  } cases[] = {
      {"<TMPL_VAR NAME=\"x\">", "a&b"},
      {"<TMPL_VAR x>", "a&b"},
      {"<TMPL_VAR NAME = 'x' >", "a&b"},
      {"<tmpl_var name=x escape=html>", "a&amp;b"},
      {"<TMPL_VAR ESC=JS NAME='x'>", "a&b"},
      {"<TMPL_VAR x ESCAPE=\"url\">", "a%26b"},
      {"<TMPL_VAR NAME=\"1a\">", "one"},
      {"<TMPL_VAR ESCAPE=HTML>", "&lt;h&gt;"},  // no NAME: the last word is the name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    // All three parameters are set in every case, so each tag can only print the one its name
    // selects.
    EXPECT_EQ(render(c.tag,
                     [](tmpl::Template& t) {
                       t.param("x") = "a&b";
                       t.param("1a") = "one";
                       t.param("html") = "<h>";
                     }),
              c.expected);
  }
}

TEST_F(TemplateTest, ConditionsFollowTheTruthRule) {
  // A row whose only cell is 0 still makes a true loop: for rows, only the row count decides.
  tmpl::Row row;
  row["a"] = 0;
  const tmpl::Rows oneRow{row};
  // Going by the cases, a text is false when it is empty, or, between blanks, only zeros with at
  // most one decimal point. A sign or a second point makes it true, as "-0" and "0.0.0" show.
  const struct {
    Assignment value;
    bool truth;
  } cases[] = {
      {Assign("1", 1), true},
      {Assign("abc", "abc"), true},
      {Assign("0.5", 0.5), true},
      {Assign("-0", "-0"), true},
      {Assign("0.0.0", "0.0.0"), true},
      {Assign("0", 0), false},
      {Assign("00", "00"), false},
      {Assign("0.0", "0.0"), false},
      {Assign(".0", ".0"), false},
      {Assign("0.00", "0.00"), false},
      {Assign("zero between blanks", " \t0\r\n"), false},
      {Assign("empty", ""), false},
      {Assign("false", false), false},
      {Assign("loop with rows", oneRow), true},
      {Assign("loop without rows", tmpl::Rows{}), false},
  };
  // Four checks per value: IF with ELSE, IF alone, UNLESS with ELSE, and an UNLESS ended by a
  // lower-case </tmpl_if>, which the expected text shows is accepted.
  const std::string conditions =
      "<TMPL_IF x>A<TMPL_ELSE>B</TMPL_IF>|<TMPL_IF x>C</TMPL_IF>|"
      "<TMPL_UNLESS x>D<TMPL_ELSE>E</TMPL_UNLESS>|<tmpl_unless x>F</tmpl_if>";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.label);
    // A true value takes the IF parts and the UNLESS's ELSE part: "A|C|E|". A false one gives
    // "B||D|F".
    const std::string expected = c.truth ? "A|C|E|" : "B||D|F";
    EXPECT_EQ(render(conditions, [&](tmpl::Template& t) { c.value.toParam(t.param("x")); }),
              expected);
    EXPECT_EQ(render("<TMPL_LOOP rows>" + conditions + "</TMPL_LOOP>", InRow(c.value)),
              expected + "\n");
  }
  EXPECT_EQ(render(conditions), "B||D|F");  // unset
}

TEST_F(TemplateTest, NestedConditionsKeepOnlyTheChosenParts) {
  const std::string text =
      "<TMPL_IF a>a1<TMPL_IF b>b1<TMPL_ELSE>b0</TMPL_IF>a1<TMPL_ELSE>a0"
      "<TMPL_UNLESS b>!b<TMPL_ELSE>b</TMPL_UNLESS><TMPL_VAR v></TMPL_IF>.";
  // With a false, b is still decided inside the ELSE part. For example, {0, 1} prints "b" from the
  // UNLESS's ELSE, then the value v.
  const struct {
    int a, b;
    const char* expected;
  } cases[] = {{1, 1, "a1b1a1."}, {1, 0, "a1b0a1."}, {0, 1, "a0bv."}, {0, 0, "a0!bv."}};
  for (const auto& c : cases) {
    EXPECT_EQ(render(text,
                     [&](tmpl::Template& t) {
                       t.param("a") = c.a;
                       t.param("b") = c.b;
                       t.param("v") = "v";
                     }),
              c.expected);
  }
}

TEST_F(TemplateTest, LoopRowsSetTheLoopVariables) {
  const std::string text =
      "<TMPL_LOOP rows><TMPL_VAR name>:<TMPL_VAR __FIRST__><TMPL_VAR __LAST__>"
      "<TMPL_VAR __INNER__><TMPL_VAR __ODD__><TMPL_VAR __EVEN__> <TMPL_VAR __COUNT__>/"
      "<TMPL_VAR __COUNTER__>/<TMPL_VAR __TOTAL__></TMPL_LOOP>";
  auto makeRows = [](int n) {
    tmpl::Rows rows;
    for (int i = 0; i < n; ++i) {
      tmpl::Row row;
      row["name"] = std::string(1, static_cast<char>('a' + i));
      row["__FIRST__"] = "cell";  // the loop variable wins
      rows.push_back(row);
    }
    return rows;
  };
  // Row a of three: FIRST 1, LAST 0, INNER 0, ODD 1, EVEN 0, so the flags read 10010. Row b reads
  // 00101, and row c reads 01010. COUNT and COUNTER both start at 1, and TOTAL is the row count.
  EXPECT_EQ(render(text, [&](tmpl::Template& t) { t.param("rows") = makeRows(3); }),
            "a:10010 1/1/3\n"
            "b:00101 2/2/3\n"
            "c:01010 3/3/3\n");
  // A single row is both first and last, and is not inner.
  EXPECT_EQ(render(text, [&](tmpl::Template& t) { t.param("rows") = makeRows(1); }),
            "a:11010 1/1/1\n");
  // No rows and no loop at all both print nothing between the brackets, not even a line break.
  EXPECT_EQ(render("[" + text + "]", [&](tmpl::Template& t) { t.param("rows") = makeRows(0); }),
            "[]");
  EXPECT_EQ(render("[" + text + "]"), "[]");  // an absent loop
}

TEST_F(TemplateTest, LoopScopes) {
  const std::string text =
      "<TMPL_LOOP outer>"
      "<TMPL_VAR title>/<TMPL_VAR shared>/<TMPL_VAR outer>"  // a row's cell hides a parameter
      "<TMPL_IF flag>+<TMPL_ELSE>-</TMPL_IF>"                // decided per row
      "<TMPL_LOOP inner>(<TMPL_VAR title><TMPL_VAR n><TMPL_VAR __COUNT__>)</TMPL_LOOP>"
      "<TMPL_VAR __COUNT__><TMPL_ELSE>"  // belongs to no condition: printed in every row
      "</TMPL_LOOP>";
  // Inside the inner loop, title still reaches the top-level parameter, and __COUNT__ is the inner
  // row's own, 1 then 2; after the inner loop it is the outer row's again. The second row has no
  // shared or inner cell, so shared falls back to S and the inner loop prints nothing.
  EXPECT_EQ(render(text,
                   [](tmpl::Template& t) {
                     t.param("title") = "T";
                     t.param("shared") = "S";
                     tmpl::Row innerRow;
                     innerRow["n"] = 7;
                     tmpl::Rows inner{innerRow, innerRow};
                     tmpl::Row first;
                     first["shared"] = "own";
                     first["flag"] = 1;
                     first["inner"] = inner;
                     tmpl::Row second;
                     second["flag"] = 0;
                     t.param("outer") = tmpl::Rows{first, second};
                   }),
            "T/own/+(T71)\n(T72)\n1<TMPL_ELSE>\n"
            "T/S/-2<TMPL_ELSE>\n");
}

TEST_F(TemplateTest, EscapesChangeOnlyTheirCharacters) {
  const std::string value = "O'Neil & \"Co\" <b> a/b\x80\xFF\n\\";
  // From the table: HTML and XML are the same, and so are JS and JAVASCRIPT. URL turns a space
  // into + and every other listed punctuation mark, control byte or high byte into % and two
  // upper-case hex digits.
  const struct {
    const char* mode;
    std::string expected;
  } cases[] = {
      {"", value},
      {"HTML", "O&#39;Neil &amp; &quot;Co&quot; &lt;b&gt; a/b\x80\xFF\n\\"},
      {"XML", "O&#39;Neil &amp; &quot;Co&quot; &lt;b&gt; a/b\x80\xFF\n\\"},
      {"JS", "O\\'Neil & \\\"Co\\\" <b> a/b\x80\xFF\\n\\\\"},
      {"JAVASCRIPT", "O\\'Neil & \\\"Co\\\" <b> a/b\x80\xFF\\n\\\\"},
      {"URL", "O%27Neil+%26+%22Co%22+%3Cb%3E+a%2Fb%80%FF%0A%5C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // An empty mode renders the plain tag, checking that no escaping is the default.
    const std::string tag =
        *c.mode ? "<TMPL_VAR v ESCAPE=" + std::string(c.mode) + ">" : std::string("<TMPL_VAR v>");
    EXPECT_EQ(render(tag, [&](tmpl::Template& t) { t.param("v") = value; }), c.expected);
  }
  // The apostrophe keeps its semicolon, so a digit after it stays a digit.
  EXPECT_EQ(render("<TMPL_VAR v ESCAPE=HTML>", [](tmpl::Template& t) { t.param("v") = "'5"; }),
            "&#39;5");
  // JS turns a CR into backslash-r, just as it turns LF into backslash-n in the table.
  EXPECT_EQ(render("<TMPL_VAR v ESCAPE=JS>", [](tmpl::Template& t) { t.param("v") = "a\rb"; }),
            "a\\rb");
}

TEST_F(TemplateTest, InsertedValuesAreNotReadAsTags) {
  // A value is inserted into the output of a template that has already been checked and paired, so
  // tag text inside a value is printed as it stands, whether it is a parameter or a cell.
  EXPECT_EQ(render("<TMPL_VAR x>|<TMPL_LOOP r><TMPL_VAR c></TMPL_LOOP>",
                   [](tmpl::Template& t) {
                     t.param("x") = "<TMPL_VAR y>";
                     t.param("y") = "no";
                     tmpl::Row row;
                     row["c"] = "<TMPL_IF y>";
                     t.param("r") = tmpl::Rows{row};
                   }),
            "<TMPL_VAR y>|<TMPL_IF y>\n");
}

TEST_F(TemplateTest, LargeLoopRendersEveryRow) {
  tmpl::Rows rows;
  std::string expected;
  // The expected text mirrors the template. Row n = 0 is the first row and counts as odd (counter
  // 1), so an even n gets "e", and each row ends with the loop's line break.
  for (int i = 0; i < 5000; ++i) {
    tmpl::Row row;
    row["n"] = i;
    rows.push_back(row);
    expected += std::to_string(i) + (i % 2 == 0 ? "e" : "o") + "\n";
  }
  EXPECT_EQ(render("<TMPL_LOOP rows><TMPL_VAR n><TMPL_IF __ODD__>e<TMPL_ELSE>o</TMPL_IF>"
                   "</TMPL_LOOP>",
                   [&](tmpl::Template& t) { t.param("rows") = rows; }),
            expected);
}

// A template of `depth` blocks, each inside the one before, every opening tag on a line of its
// own: IF, UNLESS and LOOP in turn, each true for `on` set and `off` unset, "in" innermost.
// *expected is what it renders: every line break, then "in", then one LF per loop pass.
std::string NestedBlocks(int depth, std::string* expected) {
  // Opening tags cycle with i % 3. The closings run back from depth - 1, so each one closes the
  // block opened at the same depth.
  static const char* const kOpen[] = {"<TMPL_IF on>", "<TMPL_UNLESS off>", "<TMPL_LOOP on>"};
  static const char* const kClose[] = {"</TMPL_IF>", "</TMPL_UNLESS>", "</TMPL_LOOP>"};
  std::string text;
  for (int i = 0; i < depth; ++i) text += std::string(kOpen[i % 3]) + "\n";
  text += "in";
  for (int i = depth - 1; i >= 0; --i) text += kClose[i % 3];
  *expected = std::string(depth, '\n') + "in" + std::string(depth / 3, '\n');
  return text;
}

// Blocks render by recursion, so the depth is bounded when the template is read: a template
// past the bound fails as any broken template does, long before the stack would run out.
TEST_F(TemplateTest, BlocksNestUpToTwoHundredLevels) {
  // A parameter assigned once is true for IF, and as a loop it has one row, so every LOOP on runs
  // exactly once.
  const Fill on = [](tmpl::Template& t) { t.param("on") = 1; };
  std::string expected;
  EXPECT_EQ(render(NestedBlocks(200, &expected), on), expected);

  // 201 is the first depth past the bound. 30000 shows the check stops at that same block, before
  // rendering could recurse that deep.
  for (int depth : {201, 30000}) {
    SCOPED_TRACE(depth);
    const std::string file = dir_.write("main.tpl", NestedBlocks(depth, &expected));
    tmpl::Template page(file);
    on(page);
    try {
      page.output();
      ADD_FAILURE() << "no error";
    } catch (const tmpl::syntax_ex& e) {
      EXPECT_STREQ(e.what(), "Blocks nested too deeply");
      // The 201st block, a LOOP, opens on line 201.
      EXPECT_EQ(e.detail(), "'ON' is nested more than 200 blocks deep");
      EXPECT_EQ(e.line(), 201);
      EXPECT_EQ(e.fileName(), file);
    }
  }
}

// ---- Files and includes

TEST_F(TemplateTest, IncludesAreRelativeToTheTemplateFolder) {
  dir_.write("web/sub/head.tpl", "<h><TMPL_VAR title></h>\r\n<TMPL_INCLUDE \"sub/Deep.tpl\">");
  dir_.write("web/sub/Deep.tpl", "deep\r\n");  // nested names are also taken from web/
  dir_.write("web/foot.tpl", "foot");
  // The NAME= form, a quoted name and a bare name are all accepted by TMPL_INCLUDE.
  const std::string file = dir_.write(
      "web/main.tpl", "<TMPL_INCLUDE NAME=\"sub/head.tpl\">\r\nbody\r\n<TMPL_INCLUDE foot.tpl>");
  tmpl::Template page(file);
  page.param("title") = "T";
  // Included files are read as text, the template itself byte for byte.
  EXPECT_EQ(page.output(), "<h>T</h>\ndeep\n\r\nbody\r\nfoot");
}

TEST_F(TemplateTest, IncludeNamesWithBackslashesAreUsedAsGiven) {
  // Names of these files hold a backslash, as the Windows paths they stand for.
  dir_.write("app\\head.tpl", "beside");
  // The returned absolute path is given in quotes and used as is, rather than being joined to the
  // template's folder.
  const std::string absolute = dir_.write("other\\x.tpl", "absolute");
  const std::string file =
      dir_.write("app\\main.tpl", "<TMPL_INCLUDE head.tpl>|<TMPL_INCLUDE \"" + absolute + "\">");
  EXPECT_EQ(tmpl::Template(file).output(), "beside|absolute");
}

TEST_F(TemplateTest, FileFailuresNameTheTemplate) {
  // This path is never written, so the template itself cannot be opened.
  const std::string missing = dir_.file("missing.tpl");
  const std::string withMissingInclude = dir_.write("main.tpl", "a<TMPL_INCLUDE gone.tpl>");
  const std::string self = dir_.write("self.tpl", "x<TMPL_INCLUDE self.tpl>");
  dir_.write("a.tpl", "<TMPL_INCLUDE b.tpl>");
  dir_.write("b.tpl", "<TMPL_INCLUDE a.tpl>");
  // cycle.tpl reaches a.tpl and b.tpl, which include each other. Like self.tpl, it ends at the
  // nesting bound instead of looping forever.
  const std::string cycle = dir_.write("cycle.tpl", "<TMPL_INCLUDE a.tpl>");
  const struct {
    std::string file;
    const char* what;
  } cases[] = {
      {missing, "Could not open template file"},
      {dir_.path(), "Could not open template file"},  // a folder
      {withMissingInclude, "Could not open file for reading"},
      {self, "Includes nested too deeply"},
      {cycle, "Includes nested too deeply"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    try {
      tmpl::Template(c.file).output();
      ADD_FAILURE() << "no error";
    } catch (const tmpl::runtime_ex& e) {
      EXPECT_STREQ(e.what(), c.what);
      EXPECT_EQ(e.fileName(), c.file);
    }
  }
}

// A Template keeps no parsed program: each output() reads and checks the file afresh, so the
// second call sees "two".
TEST_F(TemplateTest, EveryOutputReadsTheFileAgain) {
  const std::string file = dir_.write("main.tpl", "one");
  tmpl::Template page(file);
  EXPECT_EQ(page.output(), "one");
  dir_.write("main.tpl", "two");
  EXPECT_EQ(page.output(), "two");
}

// ---- Threads

TEST_F(TemplateTest, ConcurrentTemplatesRenderIndependently) {
  dir_.write("inc.tpl", "<i>");
  const std::string listFile =
      dir_.write("list.tpl",
                 "<TMPL_INCLUDE inc.tpl><TMPL_LOOP rows><TMPL_VAR n ESCAPE=HTML>"
                 "<TMPL_IF __LAST__>.</TMPL_IF></TMPL_LOOP>");
  const std::string pageFile =
      dir_.write("page.tpl", "<TMPL_IF on><TMPL_VAR title ESCAPE=URL></TMPL_IF>");
  auto renderList = [&](int i) {
    tmpl::Template page(listFile);
    tmpl::Rows rows;
    for (int k = 0; k < 3; ++k) {
      tmpl::Row row;
      row["n"] = i + k;
      rows.push_back(row);
    }
    page.param("rows") = rows;
    return page.output();
  };
  auto renderPage = [&](int i) {
    tmpl::Template page(pageFile);
    page.param("on") = true;
    page.param("title") = "a b" + std::to_string(i);
    return page.output();
  };
  // One failure list per thread, so neither thread writes the other's vector. They are read only
  // after both joins.
  std::vector<std::string> failures[2];
  std::thread io([&] {
    for (int i = 0; i < 200; ++i) {
      // The included "<i>" comes first, then each row's number with the LF that ends its loop
      // pass. The period appears only in the last row, before its LF.
      const std::string expected = "<i>" + std::to_string(i) + "\n" + std::to_string(i + 1) + "\n" +
                                   std::to_string(i + 2) + ".\n";
      if (renderList(i) != expected) failures[0].push_back(std::to_string(i));
    }
  });
  std::thread ui([&] {
    for (int i = 0; i < 200; ++i) {
      // ESCAPE=URL turns the space in "a b" into +, and the number stays as it is.
      if (renderPage(i) != "a+b" + std::to_string(i)) failures[1].push_back(std::to_string(i));
    }
  });
  io.join();
  ui.join();
  EXPECT_TRUE(failures[0].empty());
  EXPECT_TRUE(failures[1].empty());
}

// The escaper pages share writes what ESCAPE=HTML writes, multi-byte texts untouched.
TEST(HtmlEscapeTest, WritesTheFiveEntitiesAndNothingElse) {
  EXPECT_EQ(tmpl::HtmlEscape("a&b\"c'd<e>f"), "a&amp;b&quot;c&#39;d&lt;e&gt;f");
  EXPECT_EQ(tmpl::HtmlEscape("\xB1\x5C<"), "\xB1\x5C&lt;");
  // Empty input gives empty output.
  EXPECT_EQ(tmpl::HtmlEscape(""), "");
}

}  // namespace
