// Login and current-user information and the current book selections: placeholders that answer
// their failure values until the natives over ovt_user, ovt_user_ext and the book catalogues land.

#include "core/running_engine.h"

namespace core {

std::string RunningEngine::getLoginInfo() { return std::string(); }

std::string RunningEngine::getCurUserInfo() { return std::string(); }

bool RunningEngine::setUserCurBook(int /*bookId*/) { return false; }

int RunningEngine::getUserCurBook() { return 0; }

bool RunningEngine::setUserCurBookExt(int /*bookExtId*/) { return false; }

int RunningEngine::getUserCurBookExt() { return 0; }

bool RunningEngine::setUserCurBookPhonics(int /*bookPhonicsId*/) { return false; }

int RunningEngine::getUserCurBookPhonics() { return 0; }

bool RunningEngine::setUserCurBookExercise(int /*bookExerciseId*/) { return false; }

int RunningEngine::getUserCurBookExercise() { return 0; }

}  // namespace core
