#pragma once
// Test control of the shutdown watchdog; only test binaries link it. Any thread.

namespace shell {

// Every watchdog started so far stands down without ending the process.
void StandDownShutdownWatchdogsForTesting();

}  // namespace shell
