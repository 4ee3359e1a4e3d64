#include "core/bounded_regex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace core {
namespace {

// A match as "position:text" for each group, "-" for a group that is not matched; "no match"
// and "failed" for the other outcomes.
std::string BoundedDescribe(BoundedRegex::Outcome outcome, const std::string& text,
                            const std::vector<BoundedRegex::Group>& groups) {
  if (outcome == BoundedRegex::Outcome::kNotMatched) return groups.empty() ? "no match" : "?";
  if (outcome == BoundedRegex::Outcome::kFailed) return groups.empty() ? "failed" : "?";
  std::string described;
  for (const BoundedRegex::Group& group : groups) {
    if (!described.empty()) described += " ";
    described += group.matched
                     ? std::to_string(group.position) + ":" + BoundedRegex::groupText(text, group)
                     : "-";
  }
  return described;
}

struct BoundedCase {
  const char* name;
  std::string pattern;
  std::string text;
  std::string search;      // what search() finds
  std::string matchWhole;  // what matchWhole() finds
};

// The results std::regex (ECMAScript) gives for the same pattern and text.
TEST(BoundedRegexTest, MatchesAsEcmaScriptDoes) {
  const std::string nul12 = std::string(1, '\0') + "12";
  const std::vector<BoundedCase> cases = {
      {"first match anywhere, groups in order", "(\\w+) (\\w+)", "say hello world",
       "0:say hello 0:say 4:hello", "no match"},
      {"greedy groups take the last separator", "(.+)=(.+)", "a=b=c", "0:a=b=c 0:a=b 4:c",
       "0:a=b=c 0:a=b 4:c"},
      {"a group outside the match is unset", "(a)|(b)", "b", "0:b - 0:b", "0:b - 0:b"},
      {"a back-reference to an unset group matches nothing", "(a)?\\1b", "b", "no match",
       "no match"},
      {"the dot stops at CR and LF", "a.c", "a\rc a\nc abc", "8:abc", "no match"},
      {"$ only at the very end", "a$", "a\n", "no match", "no match"},
      {"[] matches nothing, [^] any byte", "x[]*[^]", "x\n", "0:x\n", "0:x\n"},
      {"a quantifier on a quantifier repeats the repetition", "a*+b", "aab", "0:aab", "0:aab"},
      {"unknown escapes stand for their letter", "\\A\\e\\Q", "AeQ", "0:AeQ", "0:AeQ"},
      {"\\v is a vertical tab", "x\\v", "x\x0b", "0:x\x0b", "0:x\x0b"},
      {"\\0 is a zero byte, the digits after it are digits", "\\012", nul12, "0:" + nul12,
       "0:" + nul12},
      {"\\c takes the next byte as it is", "\\cA", "A", "0:A", "0:A"},
      {"\\u keeps the low byte", "\\u0141", "A", "0:A", "0:A"},
      {"a range wraps from a high byte to a low one", "[\xF0-\x10]+", "\xFF\x05", "0:\xFF\x05",
       "0:\xFF\x05"},
      {"double-byte characters are bytes", "(\xD6\xD0+)", "\xD6\xD0\xD0",
       "0:\xD6\xD0\xD0 0:\xD6\xD0\xD0", "0:\xD6\xD0\xD0 0:\xD6\xD0\xD0"},
      {"look-ahead", "(?=(I DO))(I)", "I DO", "0:I 0:I DO 0:I", "no match"},
  };
  for (const BoundedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const BoundedRegex regex(c.pattern);
    ASSERT_TRUE(regex.valid());
    std::vector<BoundedRegex::Group> groups(1);
    BoundedRegex::Outcome outcome = regex.search(c.text, &groups);
    EXPECT_EQ(BoundedDescribe(outcome, c.text, groups), c.search);
    groups.resize(1);
    outcome = regex.matchWhole(c.text, &groups);
    EXPECT_EQ(BoundedDescribe(outcome, c.text, groups), c.matchWhole);
  }
}

// Patterns that std::regex refuses, and the syntax only PCRE2 would give a meaning, do not
// compile; every search with them fails.
TEST(BoundedRegexTest, PatternsOutsideEcmaScriptDoNotCompile) {
  const char* const patterns[] = {"(",       "a)",      "[a",        "a{2,1}",  "a{,2}",  "a{",
                                  "*a",      "^*",      "x(?=y)?",   "\\1(a)",  "(a\\1)", "[\\1]",
                                  "[a-\\d]", "[b-a]",   "[a-\xFF]",  "\\x4",    "\\u004", "\\c",
                                  "\\",      "(?i)a",   "(?<n>a)",   "(?<=a)b", "(?>a)",  "(?#x)",
                                  "(*FAIL)", "[[.a.]]", "[[:word:]]"};
  for (const char* pattern : patterns) {
    const BoundedRegex regex(pattern);
    EXPECT_FALSE(regex.valid()) << pattern;
    std::vector<BoundedRegex::Group> groups(1);
    EXPECT_EQ(regex.search("a", &groups), BoundedRegex::Outcome::kFailed) << pattern;
    EXPECT_TRUE(groups.empty()) << pattern;
  }
}

// What a backtracking matcher would spend minutes or its stack on ends within the limits: a
// group repeated once per character runs on the heap, a pattern that tries exponentially many
// ways fails.
TEST(BoundedRegexTest, RunawayMatchesStayWithinTheLimits) {
  const std::vector<BoundedCase> cases = {
      {"a nested group once per character", "((((((((a|b))))))))*", std::string(4000, 'a'),
       "0:" + std::string(4000, 'a') + " 3999:a 3999:a 3999:a 3999:a 3999:a 3999:a 3999:a 3999:a",
       "0:" + std::string(4000, 'a') + " 3999:a 3999:a 3999:a 3999:a 3999:a 3999:a 3999:a 3999:a"},
      {"exponential alternatives", "(a|aa)*$", std::string(40, 'a') + "!", "failed", "failed"},
      {"exponential alternatives before a missing byte", "(a|aa)*c", std::string(40, 'a') + "!",
       "no match", "no match"},
  };
  for (const BoundedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const BoundedRegex regex(c.pattern);
    std::vector<BoundedRegex::Group> groups;
    EXPECT_EQ(BoundedDescribe(regex.search(c.text, &groups), c.text, groups), c.search);
    EXPECT_EQ(BoundedDescribe(regex.matchWhole(c.text, &groups), c.text, groups), c.matchWhole);
  }
}

}  // namespace
}  // namespace core
