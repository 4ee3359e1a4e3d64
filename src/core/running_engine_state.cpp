// The natives that only read or change the engine's own state.

#include "core/engine_session.h"
#include "core/json_text.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "platform/update_tool.h"

namespace core {

// Always answers true and reads no state.
bool RunningEngine::isRealTimeEvalMode() const { return true; }

// Starts the updater's silent check only when the last setUpdateInfo recorded a newer version.
void RunningEngine::checkUpdateWithoutUi() {
  if (hasNewVersion()) platform::UpdaterCheckUpdateWithoutUi();
}

// Clears loggedIn and both tokens; nothing here can fail, so the result is always true.
bool RunningEngine::userLogout() {
  loggedIn = false;
  clearArgToken();
  clearZorqToken();
  return true;
}

// Writes one JSON object with versionNo and versionRemark, each passed through AnsiToUtf8 before
// writing, and returns the text through ansi().
std::string RunningEngine::getNewVersionInfo() const {
  const UpdateInfo update = getUpdateInfo();
  AnsiJsonText json;
  json.writer().StartObject();
  json.writer().Key("versionNo");
  json.string(AnsiToUtf8(update.versionNo));
  json.writer().Key("versionRemark");
  json.string(AnsiToUtf8(update.remark));
  json.writer().EndObject();
  return json.ansi();
}

}  // namespace core
