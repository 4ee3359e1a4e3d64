// Result rows and task submission: placeholders that answer their failure values until the savers
// of ovt_resultlist and the task submission land.

#include "core/running_engine.h"

namespace core {

std::string RunningEngine::saveEvalScore(const std::string& /*resultUuidUtf8*/, int /*objId*/,
                                         int /*unitId*/, int /*unitType*/, int /*actionType*/,
                                         double /*score*/, int /*state*/, int /*fileNo*/) {
  return std::string();
}

std::string RunningEngine::saveEvalScoreEx(const std::string& /*resultUuidUtf8*/, int /*objId*/,
                                           int /*unitId*/, int /*unitType*/, int /*actionType*/,
                                           double /*score*/, int /*state*/, int /*fileNo*/,
                                           const std::string& /*sendDataUtf8*/) {
  return std::string();
}

std::string RunningEngine::saveQytkScore(const std::string& /*resultUuidUtf8*/, int /*objId*/,
                                         int /*unitId*/, int /*unitType*/, int /*actionType*/,
                                         double /*score*/, int /*state*/, int /*fileNo*/,
                                         const std::string& /*sendDataUtf8*/) {
  return std::string();
}

bool RunningEngine::submitTask(int /*taskId*/) { return false; }

bool RunningEngine::submitActivityTask(int /*stageId*/, int /*resGroupId*/) { return false; }

}  // namespace core
