/*
 * Reads and resets the shared updater state, and plays the tool's shutdown request on a new thread
 * that is joined before the answer is given.
 */
#include "platform/update_tool_test_controls.h"

#include <thread>

#include "platform/update_tool_internal.h"

namespace platform {

std::vector<RecordedCall> UpdaterCalls() { return detail::updater().log.calls(); }

void ResetUpdaterForTesting() {
  detail::UpdaterState& u = detail::updater();
  u.log.clear();
  u.canShutdown = nullptr;
  u.shutdownRequest = nullptr;
}

bool FireUpdaterShutdownRequest() {
  bool requested = false;
  std::thread tool([&requested] {
    // Each callback is loaded once from its atomic, so a setter running at the same time cannot
    // change which function is asked and which is called.
    UpdaterCanShutdownCallback canShutdown = detail::updater().canShutdown;
    UpdaterShutdownRequestCallback shutdownRequest = detail::updater().shutdownRequest;
    if (shutdownRequest == nullptr || (canShutdown != nullptr && canShutdown() == 0)) return;
    requested = true;
    shutdownRequest();
  });
  // Joining before reading requested makes the thread's write to it visible here.
  tool.join();
  return requested;
}

}  // namespace platform
