/*
 * Setters for the lock's process-wide settings, each writing under the settings' mutex, so that
 * readers taking it see whole values.
 */
#include "platform/single_instance_test_controls.h"

#include <mutex>

#include "platform/single_instance_internal.h"

namespace platform {

void SetRuntimeFolderForTesting(const std::string& folder) {
  detail::SingleInstanceSettings& s = detail::singleInstanceSettings();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.runtimeFolder = folder;
}

void SetAcceptedPeerUidForTesting(std::optional<uid_t> uid) {
  detail::SingleInstanceSettings& s = detail::singleInstanceSettings();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.acceptedUid = uid;
}

// Both time-outs change under one lock, so no reader sees one new value and one old.
void SetHandOverTimeoutsForTesting(int requestTimeoutMs, int uiTimeoutMs) {
  detail::SingleInstanceSettings& s = detail::singleInstanceSettings();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.requestTimeoutMs = requestTimeoutMs;
  s.uiTimeoutMs = uiTimeoutMs;
}

}  // namespace platform
