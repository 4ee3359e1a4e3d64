#pragma once
// Test control of the system opener; only test binaries link it. Any thread.

#include "platform/system_opener_internal.h"

namespace platform {

// Runs launcher with the argument vector instead of starting a process, and answers its
// answer; null goes back to starting the opener.
void SetSystemLauncherForTesting(SystemLauncher launcher);

}  // namespace platform
