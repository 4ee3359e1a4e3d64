#pragma once
// Texts of runs repeated up to a size: what patterns built to backtrack are searched in; and
// patterns of one alternative repeated.

#include <cstddef>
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

}  // namespace testsupport
