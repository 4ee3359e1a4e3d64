#include "core/bounded_regex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/repeated_runs.h"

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
      {"a leading look-ahead tests the byte the match starts with", "(?=s)(\\w*s)", "so", "0:s 0:s",
       "no match"},
      {"a group repeated {0} anchors nothing", "(a c|^a?){0}b", "a b", "2:b -", "no match"},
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

// Clause patterns of the ordinary kinds, over upper-cased item texts and display texts in GBK,
// find what std::regex finds under the counted-work budget.
TEST(BoundedRegexTest, OrdinaryClausePatternsFindWhatStdRegexFinds) {
  struct Ordinary {
    std::string pattern;
    std::string text;
    std::string search;
  };
  const std::string gbk = "Tom, \xC4\xE3\xBA\xC3\xD6\xD0\xCE\xC4 good";  // 你好中文
  std::string longWord;
  for (int i = 0; i < 1000; ++i) longWord += static_cast<char>('a' + i % 26);
  const std::vector<Ordinary> cases = {
      {"(DO NOT) (\\w+)", "I DO NOT KNOW", "2:DO NOT KNOW 2:DO NOT 9:KNOW"},
      {"(?:SO )?(GOING TO)", "WE GOING TO WIN", "3:GOING TO 3:GOING TO"},
      {"(can't|won't)", "I won't go", "2:won't 2:won't"},
      {"([A-Z]+) \\1", "IT IS SO SO GOOD", "4:S S 4:S"},
      {"(\xC4\xE3\xBA\xC3)(\\S*)", gbk,
       "5:\xC4\xE3\xBA\xC3\xD6\xD0\xCE\xC4 5:\xC4\xE3\xBA\xC3 9:\xD6\xD0\xCE\xC4"},
      {"^(\\w+) (.+?) (\\w+)$", "I DO NOT KNOW", "0:I DO NOT KNOW 0:I 2:DO NOT 9:KNOW"},
      {"(?=KNOW)(\\w+)", "I DO NOT KNOW", "9:KNOW 9:KNOW"},
      {"([a-z']+) (\\d+)", "He's 12 now", "1:e's 12 1:e's 5:12"},
      // The group is tried from its longest, where less text is left than it holds: those tries
      // compare nothing.
      {"(.+)\\1", longWord + longWord, "0:" + longWord + longWord + " 0:" + longWord},
  };
  for (const Ordinary& c : cases) {
    SCOPED_TRACE(c.pattern);
    const BoundedRegex regex(c.pattern);
    MatchBudget budget(BoundedRegex::kSearchWork);
    std::vector<BoundedRegex::Group> groups;
    const BoundedRegex::Outcome outcome = regex.search(c.text, &groups, &budget);
    EXPECT_EQ(BoundedDescribe(outcome, c.text, groups), c.search);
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

// Texts of runs up to 4 KB, the size of the texts clause patterns are searched in.
std::string Runs(size_t count, char fill, const std::string& end) {
  return testsupport::RepeatedRuns(count, fill, end, 4096);
}

// Patterns whose single steps cost far more than others, or that backtrack at every one of
// thousands of start positions: each search ends within one search's counted work, as a failure.
TEST(BoundedRegexTest, AWholeSearchSpendsOneBudget) {
  struct Hostile {
    const char* name;
    std::string pattern;
    std::string text;
  };
  // head, then 2,000 alternatives "x", then tail.
  const auto manyAlternatives = [](const std::string& head, const std::string& tail) {
    return head + "|" + testsupport::RepeatedAlternatives("x", 2000) + tail;
  };
  const std::string as(4096, 'a');
  const std::string abs = Runs(0, 'a', "ab");
  const std::vector<Hostile> cases = {
      // Single items that compare or walk over far more than the position shows: counted by
      // their steps alone, these answer "no match" after many times a search's work, or take
      // seconds.
      {"a back-reference repeated a count of times", "(a?)\\1{65535}[bc]", as},
      {"a back-reference repeated at least a count of times", "(a?)\\1{65535,}[bc]", as},
      {"a back-reference repeated lazily from a count", "(a?)\\1{4000,65535}?[bc]", as},
      {"a back-reference to a longer group", "((?:ab)?)\\1{65535}[cd]", abs},
      {"alternatives of back-references repeated a count of times",
       testsupport::BackReferenceAlternatives(), as},
      {"a look-ahead that matched its first of many alternatives",
       manyAlternatives("(?=a", ")[bc]"), as},
      {"a group of many alternatives skipped by {0}", manyAlternatives("a*(?:x", "){0}[bc]"),
       std::string(300, 'a')},
      {"a group of many alternatives skipped by ?", manyAlternatives("a*(?:x", ")?[bc]"),
       std::string(300, 'a')},
      {"a group of many alternatives skipped by *", manyAlternatives("a*(?:x", ")*[bc]"),
       std::string(300, 'a')},
      {"a group of many alternatives put off by *?", manyAlternatives("a*(?:x", ")*?[bc]"),
       std::string(300, 'a')},
      // Three copies of 2,000 alternatives would compile to more than a pattern may.
      {"a group of many alternatives skipped by {0,3}",
       "a*(?:" + testsupport::RepeatedAlternatives("x", 1000) + "){0,3}[bc]",
       std::string(300, 'a')},
      {"a group compiled as 2,000 nested optional copies", "(?:a){0,2000}[bc]",
       std::string(300, 'a')},

      {"backtracking at every start position", "(a|aa)*[cd]", Runs(24, 'a', "!")},
      {"a look-ahead that scans the rest of the text", "a*a*(?=[^!]*!)[cd]", Runs(800, 'a', " ")},
      {"a minimum repeat that scans before it fails", "(?:a|a)*[a ]{4000}", Runs(800, 'a', " ")},
      {"back-references that compare long groups", "(a*)(?:a|a)*\\1\\1[cd]", Runs(800, 'a', " ")},
      {"a frame of many capture groups",
       std::string(200, '(') + "a|aa" + std::string(200, ')') + "*[cd]", Runs(24, 'a', "!")},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    const BoundedRegex regex(c.pattern);
    ASSERT_TRUE(regex.valid());
    MatchBudget budget(10 * BoundedRegex::kSearchWork);
    std::vector<BoundedRegex::Group> groups;
    EXPECT_EQ(regex.search(c.text, &groups, &budget), BoundedRegex::Outcome::kFailed);
    // The search spent its own limit, and no more than the item or the allocation that went
    // over it.
    EXPECT_LE(budget.left(), 9 * BoundedRegex::kSearchWork);
    EXPECT_GE(budget.left(), 8 * BoundedRegex::kSearchWork);
  }

  // A group repeated thousands of times compiles to more than a pattern may.
  EXPECT_FALSE(BoundedRegex("(?:a*){8000}[bc]").valid());
  // So do more capture groups than a pattern may hold.
  EXPECT_FALSE(BoundedRegex(std::string(BoundedRegex::kMaxCaptures + 1, '(') + "a" +
                            std::string(BoundedRegex::kMaxCaptures + 1, ')'))
                   .valid());
}

// A group that must match at least once is never skipped, so nothing is charged for walking over
// its alternatives to skip it: a search with a group of 20 number words, repeated or not, spends
// exactly what its steps, moves and heap come to, as it did before any walk was charged.
TEST(BoundedRegexTest, AGroupThatCannotBeSkippedIsNotChargedForSkipping) {
  const std::string numbers = testsupport::NumberWordAlternatives(true);
  const std::string text = testsupport::NumberWordClauseItemText();
  const struct {
    std::string pattern;
    uint64_t work;
  } cases[] = {
      {"(" + numbers + ")", 3797},        // once
      {"(?:" + numbers + ")+", 3816},     // at least once
      {"(?:" + numbers + ")+?", 3796},    // at least once, lazily
      {"(?:" + numbers + "){1,}", 3816},  // at least once, counted
      {"(?:" + numbers + "){2}", 3838},   // twice: no match
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern.substr(c.pattern.size() - 12));
    const BoundedRegex regex(c.pattern);
    MatchBudget budget(BoundedRegex::kSearchWork);
    std::vector<BoundedRegex::Group> groups;
    EXPECT_NE(regex.search(text, &groups, &budget), BoundedRegex::Outcome::kFailed);
    EXPECT_EQ(BoundedRegex::kSearchWork - budget.left(), c.work);
  }
}

// Building a pattern with a budget costs kBuildWorkPerByte units a byte of it, whether or not it
// compiles, and a unit for each kCompiledBytesPerWork bytes it compiled to: a counted repeat of a
// few bytes, which PCRE2 writes out as one copy per repeat, pays for every copy, and a pattern
// refused for its size (by the cap, or by PCRE2 before writing it out) pays for the largest
// build. With less left than that, nothing is built and the budget is spent.
TEST(BoundedRegexTest, BuildingAPatternIsChargedByItsLengthAndWhatItCompilesTo) {
  const std::string captures = testsupport::CaptureGroups(BoundedRegex::kMaxCaptures + 1);
  constexpr size_t kLargest = BoundedRegex::kMaxCompiledBytes;
  const struct {
    const char* name;
    std::string pattern;
    bool valid;
    // The compiled bytes charged, at least and at most.
    size_t leastCompiled;
    size_t mostCompiled;
  } cases[] = {
      {"a pattern that compiles", "(DO NOT) (\\S+)", true, 1, 1024},
      {"a pattern that does not compile", "(DO NOT", false, 0, 0},
      {"a pattern of more capture groups than a pattern may hold", captures, false, 1024, kLargest},
      // Every copy of the group takes well over 16 bytes.
      {"a short counted repeat of a starred atom", "(?:a*){0,1000}Z", true, 1000 * 16, kLargest},
      {"a short counted repeat of an optional atom", "(?:a?){2000}", true, 2000 * 16, kLargest},
      {"a short counted repeat refused by the size cap", "(?:a*b*){0,1870}Z", false, kLargest,
       kLargest},
      {"a short counted repeat too large for PCRE2", "(?:a*b*){0,65535}", false, kLargest,
       kLargest},
      {"a pattern that compiles to more than a pattern may", "(?:a*){8000}[bc]", false, kLargest,
       kLargest},
      {"the empty pattern", "", true, 1, 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t length = c.pattern.size() * BoundedRegex::kBuildWorkPerByte;
    MatchBudget ample(BoundedRegex::kSearchWork);
    EXPECT_EQ(BoundedRegex(c.pattern, &ample).valid(), c.valid);
    const uint64_t cost = BoundedRegex::kSearchWork - ample.left();
    EXPECT_GE(cost, length + c.leastCompiled / BoundedRegex::kCompiledBytesPerWork);
    EXPECT_LE(cost, length + c.mostCompiled / BoundedRegex::kCompiledBytesPerWork);

    MatchBudget budget(cost + 1);
    EXPECT_EQ(BoundedRegex(c.pattern, &budget).valid(), c.valid);
    EXPECT_EQ(budget.left(), 1u);
    if (cost == 0) continue;
    // One unit too little, for what it compiles to or for its length.
    for (const uint64_t tooLittle : {cost - 1, length == 0 ? 0 : length - 1}) {
      MatchBudget scant(tooLittle);
      EXPECT_FALSE(BoundedRegex(c.pattern, &scant).valid());
      EXPECT_TRUE(scant.spent());
    }
  }
  // Without a budget nothing is charged, and the pattern is built as it is.
  EXPECT_TRUE(BoundedRegex("(DO NOT)", nullptr).valid());
}

// Searches that share a budget spend it one after the other; once it is spent, every further
// search fails at once, also one that would need no work at all.
TEST(BoundedRegexTest, SearchesSharingABudgetStopWhenItIsSpent) {
  const BoundedRegex hostile("(a|aa)*[cd]");
  const BoundedRegex ordinary("(DO NOT)");
  const std::string runs = Runs(24, 'a', "!");
  const std::string sentence = "I DO NOT KNOW";
  std::vector<BoundedRegex::Group> groups;

  MatchBudget budget(BoundedRegex::kSearchWork + BoundedRegex::kSearchWork / 2);
  EXPECT_EQ(ordinary.search(sentence, &groups, &budget), BoundedRegex::Outcome::kMatched);
  const uint64_t afterOrdinary = budget.left();
  EXPECT_LT(afterOrdinary, BoundedRegex::kSearchWork + BoundedRegex::kSearchWork / 2);
  EXPECT_EQ(hostile.search(runs, &groups, &budget), BoundedRegex::Outcome::kFailed);
  EXPECT_FALSE(budget.spent());
  // The second hostile search may only spend what is left, and then nothing is.
  EXPECT_EQ(hostile.search(runs, &groups, &budget), BoundedRegex::Outcome::kFailed);
  EXPECT_TRUE(budget.spent());
  EXPECT_EQ(ordinary.search(sentence, &groups, &budget), BoundedRegex::Outcome::kFailed);
  EXPECT_TRUE(groups.empty());

  // Without a budget, each search has its own.
  EXPECT_EQ(ordinary.search(sentence, &groups), BoundedRegex::Outcome::kMatched);
  EXPECT_EQ(BoundedDescribe(BoundedRegex::Outcome::kMatched, sentence, groups),
            "2:DO NOT 2:DO NOT");
}

}  // namespace
}  // namespace core
