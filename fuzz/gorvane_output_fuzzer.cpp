// The outside evaluator's output (a child program's bytes): read into the 46 result texts. The
// reading never fails; what it fills must be what the lines hold (captures trimmed), and the
// split groups are filled whole or not at all.

#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "speech/gorvane_runner.h"

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// How many of count values from first are filled.
size_t FilledCount(const speech::GorvaneResult& result, size_t first, size_t count) {
  size_t filled = 0;
  for (size_t i = first; i < first + count; ++i) filled += result.values[i].empty() ? 0 : 1;
  return filled;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string output = fuzz::InputText(data, size);
  const speech::GorvaneResult result = speech::ParseGorvaneOutput(output);

  const bool complete =
      speech::GorvaneOutputLines(output.substr(0, speech::kGorvaneOutputBytes)).size() ==
      speech::kGorvaneOutputLines;
  for (size_t i = 0; i < result.values.size(); ++i) {
    const std::string& value = result.values[i];
    if (value.empty()) continue;
    if (!complete) fuzz::Fail("a value from output that is not 23 lines");
    // The pieces of the two split groups are cut at one separator only and kept as cut.
    const bool piece = (i >= 28 && i < 38) || i >= 41;
    if (!piece && (IsBlank(value.front()) || IsBlank(value.back()))) {
      fuzz::Fail("an untrimmed value");
    }
    if (value.find('\n') != std::string::npos) fuzz::Fail("a value across lines");
    if (output.find(value) == std::string::npos) fuzz::Fail("a value the output does not hold");
  }
  const size_t points = FilledCount(result, 28, 10);
  if (points != 0 && points != 10) fuzz::Fail("Part C points filled in part");
  const size_t outputs = FilledCount(result, 41, 5);
  if (outputs != 0 && outputs != 5) fuzz::Fail("output values filled in part");
  return 0;
}
