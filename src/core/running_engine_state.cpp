// The natives that only read or change the engine's own state.

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "core/engine_session.h"
#include "core/running_engine.h"
#include "platform/update_tool.h"

namespace core {

bool RunningEngine::isRealTimeEvalMode() const { return true; }

void RunningEngine::checkUpdateWithoutUi() {
  if (hasNewVersion()) platform::UpdaterCheckUpdateWithoutUi();
}

bool RunningEngine::userLogout() {
  loggedIn = false;
  clearArgToken();
  clearZorqToken();
  return true;
}

std::string RunningEngine::getNewVersionInfo() const {
  const UpdateInfo update = getUpdateInfo();
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  writer.Key("versionNo");
  writer.String(update.versionNo.c_str(),
                static_cast<rapidjson::SizeType>(update.versionNo.size()));
  writer.Key("versionRemark");
  writer.String(update.remark.c_str(), static_cast<rapidjson::SizeType>(update.remark.size()));
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace core
