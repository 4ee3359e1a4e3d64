#pragma once
// The last safety net of shutdown: a thread that ends the process when the orderly shutdown has
// not done so in time. Started by the program entry once its message loop has returned; any
// thread.

namespace shell {

inline constexpr int kShutdownWatchdogDelayMs = 10000;

// Starts a detached thread that waits delayMs, uninstalls crash reporting and ends the process
// with exit code -1. When the process ends first, nothing of it runs.
void StartShutdownWatchdog(int delayMs = kShutdownWatchdogDelayMs);

}  // namespace shell
