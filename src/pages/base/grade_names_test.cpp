/*
 * Checks the grade functions on ANSI names converted from UTF-8 literals, because they compare
 * ANSI text exactly; the raw UTF-8 bytes must not match.
 */
#include "pages/base/grade_names.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text.h"

namespace pages {
namespace {

TEST(GradeNames, GradeNamesGiveCodesAndShowAnimalForTheFirstSix) {
  const char* names[] = {"一年级", "二年级", "三年级", "四年级", "五年级", "六年级",
                         "七年级", "八年级", "九年级", "高一",   "高二",   "高三"};
  // Index i holds the name of grade i + 1, so i below 6 gives the primary grades, with SHOW_ANIMAL
  // 1.
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(names[i]);
    const std::string ansi = core::Utf8ToAnsi(names[i]);
    EXPECT_EQ(GradeCode(ansi), "g" + std::to_string(i + 1));
    EXPECT_EQ(ShowAnimal(ansi), i < 6 ? 1 : 0);
  }
  // Exact comparison of ANSI texts: a trailing blank, the UTF-8 bytes or nothing give no grade.
  for (const std::string& other :
       {core::Utf8ToAnsi("高一 "), std::string("高一"), core::Utf8ToAnsi("一年"), std::string()}) {
    EXPECT_EQ(GradeCode(other), "");
    EXPECT_EQ(ShowAnimal(other), 0);
  }
}

TEST(GradeNames, GradeNameListQuotesTheFixedNames) {
  EXPECT_EQ(GradeNameList(1, 3), core::Utf8ToAnsi("'一年级','二年级','三年级'"));
  EXPECT_EQ(GradeNameList(10, 12), core::Utf8ToAnsi("'高一','高二','高三'"));
  // A first of 0 and a last of 13 fall outside 1 to 12, so both give the empty text.
  EXPECT_EQ(GradeNameList(0, 3), "");
  EXPECT_EQ(GradeNameList(10, 13), "");
}

}  // namespace
}  // namespace pages
