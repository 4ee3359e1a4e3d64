#pragma once
// The current user's grade as pages show it, from the name RunningEngine::getCurUserGradeName
// gives (ANSI). Pure functions; any thread.

#include <string>

namespace pages {

// "g1" to "g12" for the twelve grade names 一年级 ... 九年级, 高一, 高二, 高三 (compared
// exactly); empty for any other name.
std::string GradeCode(const std::string& gradeName);
// The value of SHOW_ANIMAL: 1 for 一年级 to 六年级, else 0.
int ShowAnimal(const std::string& gradeName);
// The grade names first to last (1 to 12), each in single quotes, joined by "," ('一年级',
// '二年级' ...), in the ANSI code page: the set an SQL "in (...)" takes. Empty unless
// 0 < first and last <= 12.
std::string GradeNameList(int first, int last);

}  // namespace pages
