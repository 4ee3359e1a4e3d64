#pragma once
// The program entry of Brevalle: a second start hands its login token to the first instance
// and ends; the first instance runs start-up, the browser engine's message loop and shutdown,
// in a fixed order. Main thread.

#include <functional>
#include <string>
#include <vector>

#include "core/running_engine.h"
#include "platform/single_instance.h"
#include "shell/shutdown_watchdog.h"

namespace shell {

// The name of the program's single-instance lock.
inline constexpr char kSingleInstanceName[] = "Global\\{7F90A6D7-FD15-4216-88C0-20C5EC0E45B9}";
// How long a second start waits for the first instance to take its token.
inline constexpr int kHandOverTimeoutMs = 15000;

// The login token of a start with the command line args (the program path first, bytes in the
// locale's encoding, UTF-8): only with exactly one argument, the value of its first
// "name=value" pair whose name is exactly "token", taken as it stands (no percent-decoding),
// converted to the ANSI code page. Empty otherwise.
std::string LoginToken(const std::vector<std::string>& args);

// The program folder in the ANSI code page, without a trailing separator; filled once by the
// program entry, empty before. Any thread.
std::string GetModuleFolder();

// What the entry runs against; the program uses the defaults.
struct EntryOptions {
  // The engine to start; null: RunningEngine::instance().
  core::RunningEngine* engine = nullptr;
  // Called on the main thread as each step begins, with the step's name ("strings", "token",
  // "lock", then either "hand-over", or "window class", "crash install", "program folder",
  // "application object", "sub-process entry", "settings", "initialize", "engine
  // configuration", "startUp", "window", "update set-up", "loop", and after the loop
  // "update clean-up" (only when the version check started the update tool), "watchdog",
  // "engine shutdown", "core shutdown", "crash uninstall"). Lets tests follow and act.
  std::function<void(const std::string& step, core::RunningEngine& engine)> onStep;
  // How long the shutdown watchdog gives the orderly shutdown.
  int watchdogDelayMs = kShutdownWatchdogDelayMs;
};

// Runs the program with the command line args and the single-instance lock taken before
// anything else. A second start (the lock is another's) brings the first instance's window to
// the front, hands it the login token when there is one, and answers 0. The first instance
// answers 0 after its main window has closed and the shutdown has run, and also, without any
// shutdown step, when its main window cannot be created. The shutdown watchdog ends the process
// with -1 when the shutdown hangs; SIGINT and SIGTERM ask the main window to close.
int RunProgram(platform::SingleInstanceLock& lock, const std::vector<std::string>& args,
               const EntryOptions& options = {});

}  // namespace shell
