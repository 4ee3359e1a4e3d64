#pragma once
// Test control of the headless window model; only test binaries link it. Any thread.

#include "platform/window.h"

namespace platform {

// One screen of this size with this work area (default 1920 x 1080, the work area the whole
// screen).
void SetScreenForTesting(int width, int height, const RECT& workArea);

}  // namespace platform
