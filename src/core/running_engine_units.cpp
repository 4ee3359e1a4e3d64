// Unit content map, oral-test part and test information, inner templates and dubbing files:
// placeholders that answer their failure values until the catalogue readers and the inner-template
// renderers land.

#include "core/running_engine.h"

namespace core {

bool RunningEngine::loadUnitTypeContentMap() { return false; }

std::string RunningEngine::getPartAbcUnitInfo(int /*objId*/, int /*unitId*/, int /*unitType*/,
                                              const std::string& /*grade*/) {
  return std::string();
}

std::string RunningEngine::getPartAbcTestUnitInfo(int /*objId*/, int /*testId*/,
                                                  const std::string& /*grade*/) {
  return std::string();
}

std::string RunningEngine::getInnerTplFmtHtml(int /*unitId*/, int /*unitType*/) {
  return std::string();
}

std::string RunningEngine::getInnerTplFmtHtml_L2(int /*unitId*/, int /*clauseId*/,
                                                 int /*unitType*/) {
  return std::string();
}

std::string RunningEngine::getActivityInnerTplFmtHtml(const std::string& /*fileId*/) {
  return std::string();
}

std::string RunningEngine::getActivityInnerTplFmtHtml_L2(const std::string& /*fileId*/,
                                                         int /*clauseId*/) {
  return std::string();
}

bool RunningEngine::isDubbingFileReady(const std::string& /*mp3FileUtf8*/) { return false; }

}  // namespace core
