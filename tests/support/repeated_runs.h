#pragma once
// Texts of runs repeated up to a size: what patterns built to backtrack are searched in; and
// patterns of one alternative repeated. Beside them ordinary clauses whose patterns hold many
// alternatives.

#include <cstddef>
#include <cstdint>
#include <string>

namespace testsupport {

// count bytes of fill and then end, repeated as long as the text stays within limit bytes.
inline std::string RepeatedRuns(size_t count, char fill, const std::string& end, size_t limit) {
  std::string text;
  while (text.size() + count + end.size() <= limit) text += std::string(count, fill) + end;
  return text;
}

// count alternatives, each alternative: "alternative|alternative|...".
inline std::string RepeatedAlternatives(const std::string& alternative, size_t count) {
  std::string pattern;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) pattern += '|';
    pattern += alternative;
  }
  return pattern;
}

// Alternatives of a back-reference to "(a?)" repeated 65,535 times, 4,091 bytes: over a text of
// "a", every one compares the rest of the text at every start.
inline std::string BackReferenceAlternatives() {
  return "(a?)(?:" + RepeatedAlternatives("\\1{65535}", 330) + ")[cd]";
}

// size bytes of punctuation after head: a valid pattern of literals that matches no ordinary
// clause and takes long to build.
inline std::string PunctuationPattern(const std::string& head, size_t size) {
  static const char kLiterals[] = ",;:!-#%=~@";
  std::string pattern = head;
  while (pattern.size() < size) pattern += kLiterals[pattern.size() % (sizeof kLiterals - 1)];
  return pattern;
}

// count capture groups of one byte each: "(a)(a)...".
inline std::string CaptureGroups(size_t count) {
  std::string groups;
  for (size_t i = 0; i < count; ++i) groups += "(a)";
  return groups;
}

// The 20 number words "one" to "twenty" as alternatives, "one|two|...|twenty", in upper case when
// upper.
inline std::string NumberWordAlternatives(bool upper) {
  static const char* const kNumbers[] = {"one",     "two",       "three",    "four",     "five",
                                         "six",     "seven",     "eight",    "nine",     "ten",
                                         "eleven",  "twelve",    "thirteen", "fourteen", "fifteen",
                                         "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};
  std::string alternatives;
  for (const char* number : kNumbers) {
    if (!alternatives.empty()) alternatives += '|';
    for (const char* c = number; *c != '\0'; ++c) {
      alternatives += upper ? static_cast<char>(*c - 'a' + 'A') : *c;
    }
  }
  return alternatives;
}

// An ordinary clause of about 300 bytes whose one number word comes last, so that a pattern of
// the number words is tried at every start before it: the content, and the item text (its words
// in upper case, without punctuation).
inline std::string NumberWordClauseContent() {
  return "We went to the park on Saturday and saw many of our friends there. We played ball with "
         "them by the lake, had lunch under a big maple and walked back along the path by the "
         "hill, past the old farm and the tall trees. When our mum asked how many kids had come "
         "along with us, my brother said that we were twelve.";
}
inline std::string NumberWordClauseItemText() {
  std::string text;
  for (char c : NumberWordClauseContent()) {
    if (c == ',' || c == '.') continue;
    text += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return text;
}

// An ordinary clause whose patterns hold groups of many word alternatives, as a unit's phrase
// patterns may: groups groups of words made-up words of letters letters each, all of them
// different for each index, and a sentence that names one word of each group after some
// ordinary words. Both patterns find the group's words one after the other, in lower case in
// the content and in upper case in the item text.
struct WordGroupClause {
  std::string content;
  std::string contentPattern;
  std::string itemText;
  std::string dataPattern;
};

inline WordGroupClause WordGroupClauseOf(size_t index, size_t groups, size_t words,
                                         size_t letters) {
  const auto upper = [](std::string text) {
    for (char& c : text) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
  };
  // A linear congruential generator seeded by the index: the same words at every run.
  uint64_t state = 0x9E3779B97F4A7C15u * (index + 1);
  const auto letter = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<char>('a' + (state >> 33) % 26);
  };
  const std::string sentence = "In the park we met";
  WordGroupClause clause{sentence, "", upper(sentence), ""};
  for (size_t g = 0; g < groups; ++g) {
    std::string alternatives;
    std::string named;
    for (size_t w = 0; w < words; ++w) {
      std::string word;
      for (size_t l = 0; l < letters; ++l) word += letter();
      if (w == (index + 7 * g) % words) named = word;
      alternatives += (w == 0 ? "" : "|") + word;
    }
    const std::string separator = g == 0 ? "" : " ";
    clause.content += " " + named;
    clause.itemText += " " + upper(named);
    clause.contentPattern += separator + "(" + alternatives + ")";
    clause.dataPattern += separator + "(" + upper(alternatives) + ")";
  }
  clause.content += ".";
  return clause;
}

}  // namespace testsupport
