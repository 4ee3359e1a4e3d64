#pragma once
// Texts of one run repeated up to a size: what patterns built to backtrack are searched in.

#include <cstddef>
#include <string>

namespace testsupport {

// count bytes of fill and then end, repeated as long as the text stays within limit bytes.
inline std::string RepeatedRuns(size_t count, char fill, const std::string& end, size_t limit) {
  std::string text;
  while (text.size() + count + end.size() <= limit) text += std::string(count, fill) + end;
  return text;
}

}  // namespace testsupport
