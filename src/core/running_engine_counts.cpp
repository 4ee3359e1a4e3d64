// Task counts, notices, contest participation, points, exam-paper scores and the task upload
// status: placeholders that answer their failure values until the natives over the task, notice,
// points and result tables land.

#include "core/running_engine.h"

namespace core {

int RunningEngine::getTaskListNum() { return 0; }

int RunningEngine::getTaskHistoryListNum() { return 0; }

int RunningEngine::unreadNotice() { return 0; }

bool RunningEngine::setReadNotice(int /*noticeId*/) { return false; }

bool RunningEngine::setUserJoined(int /*stageId*/) { return false; }

bool RunningEngine::saveIntegrationValue(int /*actionType*/, int /*relationId*/, int /*level*/,
                                         double /*fraction*/) {
  return false;
}

bool RunningEngine::sendEvaluationScore(int /*paperId*/, double /*paperScore*/,
                                        double /*evalScore*/,
                                        const std::string& /*evalScoreDetailUtf8*/,
                                        const std::string& /*reportContentUtf8*/) {
  return false;
}

bool RunningEngine::sendEvaluationScoreEx(int /*testId*/, int /*paperId*/, double /*paperScore*/,
                                          double /*evalScore*/,
                                          const std::string& /*evalScoreDetailUtf8*/,
                                          const std::string& /*reportContentUtf8*/,
                                          const std::string& /*resultContentUtf8*/,
                                          const std::string& /*answerUtf8*/) {
  return false;
}

std::string RunningEngine::getTaskUploadStatus(int /*taskId*/) { return "[]"; }

}  // namespace core
