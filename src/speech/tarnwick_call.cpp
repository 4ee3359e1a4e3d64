/*
 * Routes every call into the scoring library through one replaceable callee, holding one
 * process-wide mutex for the whole call.
 */
#include "speech/tarnwick_call.h"

namespace speech {

bool CallTarnwick(tarnwickType type, short* samples, int count, float factor,
                  const std::vector<std::string>& templates, const std::string& dictPath,
                  const std::string& modelPath, const std::string& cacheDir, char* result,
                  char* message) {
  std::lock_guard<std::mutex> lock(TarnwickCallMutex());
  return TarnwickInUse()(type, samples, count, factor, templates, dictPath, modelPath, cacheDir,
                         result, message);
}

TarnwickFunction& TarnwickInUse() {
  // Starts as the library export and keeps whatever was last assigned to it.
  static TarnwickFunction callee = &Tarnwick;
  return callee;
}

std::mutex& TarnwickCallMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace speech
