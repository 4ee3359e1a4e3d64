/*
 * Grade codes and SQL grade lists from ANSI grade names, delegating name lookup to core grades.
 */
#include "pages/base/grade_names.h"

#include "core/grades.h"

namespace pages {
namespace {

// Grades 1 to 6 are the primary grades.
constexpr int kPrimaryGrades = 6;

}  // namespace

std::string GradeCode(const std::string& gradeName) {
  return core::GradeCode(core::GradeOfName(gradeName));
}

int ShowAnimal(const std::string& gradeName) {
  const int number = core::GradeOfName(gradeName);
  return number >= 1 && number <= kPrimaryGrades ? 1 : 0;
}

std::string GradeNameList(int first, int last) {
  // Outside 1 to kGradeCount nothing is built; first greater than last also gives empty, since the
  // loop never runs.
  if (first <= 0 || last > core::kGradeCount) return std::string();
  std::string list;
  for (int grade = first; grade <= last; ++grade) {
    if (!list.empty()) list += ",";
    list += "'" + core::GradeName(grade) + "'";
  }
  return list;
}

}  // namespace pages
