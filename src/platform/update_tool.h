#pragma once
// The update tool stand-in: it records every call with its arguments and goes to no network.
// A test control (update_tool_test_controls.h) plays the tool asking the program to shut
// down. Any thread.

#include <string>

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

}  // namespace platform
