/*
 * Replaces the launcher under the hook's mutex, the same lock OpenUtf8 takes to copy it, so a swap
 * never overlaps an open that is reading the hook.
 */
#include "platform/system_opener_test_controls.h"

#include <mutex>
#include <utility>

#include "platform/system_opener_internal.h"

namespace platform {

void SetSystemLauncherForTesting(SystemLauncher launcher) {
  detail::LauncherHook& hook = detail::launcherHook();
  std::lock_guard<std::mutex> lock(hook.mutex);
  hook.launcher = std::move(launcher);
}

}  // namespace platform
