#pragma once
// The twelve school grades, numbered 1 to 12 in school order: 一年级 to 九年级 are 1 to 9,
// 高一, 高二 and 高三 are 10 to 12. Grade n's code is "g" followed by n in decimal. Names are in
// the ANSI code page, converted once on first use. Any thread.

#include <string>

namespace core {

inline constexpr int kGradeCount = 12;

// The name of grade number; empty for a number outside 1 to 12.
std::string GradeName(int number);
// The number of the grade named gradeName (compared exactly); 0 for any other text.
int GradeOfName(const std::string& gradeName);

// The code of grade number ("g1" to "g12"); empty for a number outside 1 to 12.
std::string GradeCode(int number);
// The number of code, which must be exactly one of "g1" to "g12"; 0 for any other text
// ("G10", "g01", "g13" included).
int GradeOfCode(const std::string& code);

}  // namespace core
