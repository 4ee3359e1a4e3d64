#pragma once
// The update tool's set-up, the version check at start and the rule that decides whether the
// server's version is an update. The set-up and the check run on the main thread during
// start-up; the update rule and StartUpdateToolCheck on any thread.

#include <functional>
#include <string>

#include "core/running_engine.h"

namespace shell {

// True when the server's version versionNo with the update feed updateUrl is newer than this
// program's 1.1: versionNo is not "v1.1" or "V1.1", updateUrl is not empty, versionNo has at
// least 3 characters, and the number read from its second character on (as atof reads it)
// exceeds 1.1 by more than the single-precision epsilon. "v1.10" reads as 1.1: not newer.
bool UpdateRuleHolds(const std::string& versionNo, const std::string& updateUrl);

// Gives the update tool the maker, the product and the version "1.0", switches its automatic
// checks off and registers the shutdown callbacks. Every start, online or not, once the main
// window exists.
void SetUpUpdateTool();

// Has the update tool check feedUrl without its own window.
void StartUpdateToolCheck(const std::string& feedUrl);

// Waits ms milliseconds.
using Sleeper = std::function<void(int ms)>;
void SleepFor(int ms);

inline constexpr int kVersionTries = 3;
inline constexpr int kVersionPauseMs = 200;

// The version check at start; does nothing while engine is offline. Asks the API server for the
// version up to kVersionTries times, sleeping kVersionPauseMs after the first and after the
// second try whether or not the first was answered. When the answer passes UpdateRuleHolds,
// stores the update information in engine (optional when the update is not forced) and starts
// the update tool's check of the answer's feed. Answers true when it started the update tool,
// which then needs its clean-up at exit.
bool CheckVersionAtStart(core::RunningEngine& engine, const Sleeper& sleep = SleepFor);

// Called by the update tool, on its own thread, when the program must end so that an update can
// be installed: uninstalls crash reporting and ends the process with exit code 0 at once,
// without any other shutdown step.
void UpdateShutdownRequest();

}  // namespace shell
