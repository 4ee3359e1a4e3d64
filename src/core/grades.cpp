/*
 * Translates grade numbers 1 to 12 to names and codes and back. Names come from one UTF-8 table
 * converted once to the ANSI code page, codes are built from the number, and each reverse lookup
 * scans all twelve.
 */
#include "core/grades.h"

#include <array>

#include "core/text.h"

namespace core {
namespace {

// The names in school order, as UTF-8.
constexpr const char* kGradeNamesUtf8[kGradeCount] = {"一年级", "二年级", "三年级", "四年级",
                                                      "五年级", "六年级", "七年级", "八年级",
                                                      "九年级", "高一",   "高二",   "高三"};

const std::array<std::string, kGradeCount>& AnsiGradeNames() {
  // A function-local static is built once, thread-safe since C++11, and shared by every later
  // call.
  static const std::array<std::string, kGradeCount> names = [] {
    std::array<std::string, kGradeCount> converted;
    for (int i = 0; i < kGradeCount; ++i) converted[i] = Utf8ToAnsi(kGradeNamesUtf8[i]);
    return converted;
  }();
  return names;
}

}  // namespace

std::string GradeName(int number) {
  if (number < 1 || number > kGradeCount) return std::string();
  return AnsiGradeNames()[number - 1];
}

int GradeOfName(const std::string& gradeName) {
  const std::array<std::string, kGradeCount>& names = AnsiGradeNames();
  for (int i = 0; i < kGradeCount; ++i) {
    if (names[i] == gradeName) return i + 1;
  }
  return 0;
}

std::string GradeCode(int number) {
  if (number < 1 || number > kGradeCount) return std::string();
  return "g" + std::to_string(number);
}

int GradeOfCode(const std::string& code) {
  for (int number = 1; number <= kGradeCount; ++number) {
    // Matching whole built codes rejects "g01", "G10" and "g13", because none of them is ever
    // built.
    if (code == GradeCode(number)) return number;
  }
  return 0;
}

}  // namespace core
