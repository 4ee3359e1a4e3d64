#pragma once
// Test controls of the update tool stand-in; only test binaries link them. Any thread.

#include <vector>

#include "platform/call_log.h"

namespace platform {

// Every call so far, oldest first: texts as UTF-8, numbers in decimal, callbacks as "set" or
// "null".
std::vector<RecordedCall> UpdaterCalls();
// Forgets the calls and the callbacks.
void ResetUpdaterForTesting();
// Plays the tool wanting to install: on a thread of its own it asks the can-shutdown callback
// (when set) and, unless that answers 0, calls the shutdown-request callback. Waits for it
// and answers whether the request was made (false without a shutdown-request callback). The
// callback may end the process.
bool FireUpdaterShutdownRequest();

}  // namespace platform
