#pragma once
// The update tool's record and callbacks, shared with its test controls; not for the
// program's code.

#include <atomic>

#include "platform/call_log.h"
#include "platform/update_tool.h"

namespace platform::detail {

struct UpdaterState {
  CallLog log;
  std::atomic<UpdaterCanShutdownCallback> canShutdown{nullptr};
  std::atomic<UpdaterShutdownRequestCallback> shutdownRequest{nullptr};
};
// Never destroyed.
UpdaterState& updater();

}  // namespace platform::detail
