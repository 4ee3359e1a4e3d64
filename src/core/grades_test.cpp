/*
 * Checks that each grade's number, ANSI name and code map to each other both ways. Numbers outside
 * 1 to 12, and texts that do not exactly match a name or code, map to nothing.
 */
#include "core/grades.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "core/text.h"

namespace core {
namespace {

TEST(GradesTest, NamesNumbersAndCodesBelongTogether) {
  const char* names[] = {"一年级", "二年级", "三年级", "四年级", "五年级", "六年级",
                         "七年级", "八年级", "九年级", "高一",   "高二",   "高三"};
  // Keeps the local name list as long as the grade count, so a grade added to only one of them
  // fails here.
  ASSERT_EQ(std::size(names), static_cast<size_t>(kGradeCount));
  for (int number = 1; number <= kGradeCount; ++number) {
    SCOPED_TRACE(number);
    const std::string name = Utf8ToAnsi(names[number - 1]);
    const std::string code = "g" + std::to_string(number);
    EXPECT_EQ(GradeName(number), name);
    EXPECT_EQ(GradeOfName(name), number);
    EXPECT_EQ(GradeCode(number), code);
    EXPECT_EQ(GradeOfCode(code), number);
  }
  EXPECT_EQ(GradeName(10), "\xB8\xDF\xD2\xBB");  // CP936 bytes
}

TEST(GradesTest, OtherTextsAndNumbersAreNoGrade) {
  // Padded, zero-led, capitalized, out-of-range and bare-number codes all read as no grade.
  for (const char* code : {"G10", "g01", "g0", "g13", "g100", "g", "", "g1 ", " g1", "10"}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(GradeOfCode(code), 0);
  }
  for (int number : {0, -1, 13}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(GradeName(number), "");
    EXPECT_EQ(GradeCode(number), "");
  }
  // Names compare exactly in the ANSI code page.
  for (const std::string& name : {std::string("高一"), Utf8ToAnsi("高一 "), std::string()}) {
    EXPECT_EQ(GradeOfName(name), 0);
  }
}

}  // namespace
}  // namespace core
