// The unit-package download relay: placeholders until the relay lands; no download is started,
// no callback kept and every reply is dropped.

#include "core/running_engine.h"
#include "platform/cef_process_message.h"
#include "platform/cef_v8.h"

namespace core {

std::string RunningEngine::downloadUnitZipFile(int /*unitType*/, int /*unitId*/,
                                               const std::string& /*remotePath*/,
                                               const std::string& /*extra*/, int /*browserId*/,
                                               CefRefPtr<CefV8Context> /*context*/,
                                               CefRefPtr<CefV8Value> /*callback*/, int& progress) {
  progress = 0;
  return std::string();
}

void RunningEngine::dispatchUzfDownload(int /*unitType*/, int /*unitId*/,
                                        CefRefPtr<CefProcessMessage> /*message*/) {}

bool RunningEngine::RemoveUzfDownloadCallback(int /*unitType*/, int /*unitId*/,
                                              const std::string& /*handleUtf8*/,
                                              int /*browserId*/) {
  return false;
}

bool RunningEngine::RemoveAllUzfDownloadCallback(CefRefPtr<CefV8Context> /*context*/) {
  return true;
}

}  // namespace core
