#pragma once
// The update tool stand-in: it records every call with its arguments and goes to no network.
// A test control plays the tool asking the program to shut down. Any thread.

#include <string>
#include <vector>

#include "platform/call_log.h"

namespace platform {

// Answers non-zero when the program may be shut down now.
using UpdaterCanShutdownCallback = int (*)();
// Asks the program to end so that the update can be installed.
using UpdaterShutdownRequestCallback = void (*)();

void UpdaterSetAppDetails(const std::u16string& companyName, const std::u16string& appName,
                          const std::u16string& appVersion);
// state 0: no automatic checks; 1: automatic checks.
void UpdaterSetAutomaticCheckForUpdates(int state);
void UpdaterSetCanShutdownCallback(UpdaterCanShutdownCallback callback);
void UpdaterSetShutdownRequestCallback(UpdaterShutdownRequestCallback callback);
// The address of the update feed.
void UpdaterSetFeedUrl(const std::string& url);
void UpdaterInit();
void UpdaterCheckUpdateWithoutUi();
void UpdaterCleanup();

// Test controls. Every call so far, oldest first: texts as UTF-8, numbers in decimal,
// callbacks as "set" or "null".
std::vector<RecordedCall> UpdaterCalls();
// Forgets the calls and the callbacks.
void ResetUpdaterForTesting();
// Plays the tool wanting to install: on a thread of its own it asks the can-shutdown callback
// (when set) and, unless that answers 0, calls the shutdown-request callback. Waits for it
// and answers whether the request was made (false without a shutdown-request callback). The
// callback may end the process.
bool FireUpdaterShutdownRequest();

}  // namespace platform
