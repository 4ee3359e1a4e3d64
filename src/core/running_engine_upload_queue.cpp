// The upload queue's walk over the recordings of results: placeholders that answer "" (no
// recording) until the upload queue lands.

#include "core/running_engine.h"

namespace core {

std::string RunningEngine::getNextUploadResultWav(const std::string& /*preFinishedResultWavUtf8*/) {
  return std::string();
}

std::string RunningEngine::getNextUploadResultWavJson(
    int /*uploadId*/, const std::string& /*preFinishedResultWavUtf8*/) {
  return std::string();
}

}  // namespace core
