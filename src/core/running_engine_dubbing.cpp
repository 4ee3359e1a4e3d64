// Recording joins and dubbing publishing: placeholders that answer false until the joins, the
// encoder's use and ovt_filmsharedtrack land.

#include "core/running_engine.h"

namespace core {

bool RunningEngine::JoinWavFiles(int /*unitId*/, int /*unitType*/,
                                 const std::vector<std::string>& /*fileList*/,
                                 const std::string& /*destFile*/) {
  return false;
}

bool RunningEngine::PublishDubbingData(int /*unitId*/, const std::string& /*publicName*/,
                                       int /*publicType*/, const std::string& /*mp3FileUtf8*/,
                                       float /*fraction*/) {
  return false;
}

bool RunningEngine::UpdatePublishDubbingData(int /*unitId*/, const std::string& /*publicName*/,
                                             int /*publicType*/) {
  return false;
}

}  // namespace core
