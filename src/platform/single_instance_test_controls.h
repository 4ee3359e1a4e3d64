#pragma once
// Test controls of the single-instance lock; only test binaries link them. Any thread.

#include <sys/types.h>

#include <optional>
#include <string>

namespace platform {

// The runtime folder to use instead of the system's (empty: the system's).
void SetRuntimeFolderForTesting(const std::string& folder);
// The user whose peers the listener accepts instead of its own (to play a peer of another
// user when the test cannot switch users); nullopt goes back to its own.
void SetAcceptedPeerUidForTesting(std::optional<uid_t> uid);
// The listener's time-outs: how long an accepted peer has to send its request and take the
// answer (2000 ms), and how long a connection waits for UI (5000 ms). For connections accepted
// after the call.
void SetHandOverTimeoutsForTesting(int requestTimeoutMs, int uiTimeoutMs);

}  // namespace platform
