// Settings flags and counters in ovt_initializeInfo and the wipe of a user's resources:
// placeholders that answer their failure values until those natives land.

#include "core/running_engine.h"

namespace core {

bool RunningEngine::alreadyShowAnswerTips() { return false; }

bool RunningEngine::isShowListentestTips() { return false; }

bool RunningEngine::alreadyShowListentestTips() { return false; }

bool RunningEngine::isShowTestHistoryTips() { return false; }

bool RunningEngine::alreadyShowTestHistoryTips() { return false; }

bool RunningEngine::isShowTestVoiceTips() { return false; }

bool RunningEngine::alreadyShowTestVoiceTips() { return false; }

bool RunningEngine::alreadyShowQytkOperationTip() { return false; }

bool RunningEngine::alreadyOnceExitTest(int /*testId*/, int /*paperId*/) { return false; }

bool RunningEngine::updateAnswerStr(int /*testId*/, int /*paperId*/,
                                    const std::string& /*answerStrUtf8*/,
                                    const std::string& /*resultContentUtf8*/) {
  return false;
}

bool RunningEngine::clearResourceAndRecord() { return false; }

bool RunningEngine::clearQytkreocrd() { return false; }

bool RunningEngine::isShowTestingJump(int /*testId*/) { return false; }

bool RunningEngine::alreadyTestingOnce(int /*testId*/) { return false; }

int RunningEngine::checkHasQytk() { return 0; }

bool RunningEngine::hasActivity(int /*stageId*/) { return false; }

int RunningEngine::addTrainSpecial(int /*unitId*/, int /*doneNum*/) { return 0; }

}  // namespace core
