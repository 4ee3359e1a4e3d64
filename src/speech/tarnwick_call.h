#pragma once
// The program's one way into the scoring library's export: every call goes through CallTarnwick,
// which holds one process-wide lock across it, because the library keeps a single engine state
// and serves one call at a time. Tests replace the callee (speech_eval_handler_test_controls.h).
// Any thread.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "scoring/tarnwick.h"

namespace speech {

// The export's signature (scoring/tarnwick.h).
using TarnwickFunction = std::function<bool(
    tarnwickType type, short* samples, int count, float factor,
    const std::vector<std::string>& templates, const std::string& dictPath,
    const std::string& modelPath, const std::string& cacheDir, char* result, char* message)>;

// Calls the callee in use with the same arguments and answers its answer, holding
// TarnwickCallMutex() throughout, so that no two calls overlap.
bool CallTarnwick(tarnwickType type, short* samples, int count, float factor,
                  const std::vector<std::string>& templates, const std::string& dictPath,
                  const std::string& modelPath, const std::string& cacheDir, char* result,
                  char* message);

// The callee: the library's export unless a test has set another. Set only while no call runs.
TarnwickFunction& TarnwickInUse();

// The lock CallTarnwick holds.
std::mutex& TarnwickCallMutex();

}  // namespace speech
