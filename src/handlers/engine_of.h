#pragma once
// How a handler body finds the RunningEngine it works for: through the client that offered it
// the message. A client built over an engine implements EngineHolder; for any other client the
// process-wide engine serves. Header-only; any thread.

#include "core/running_engine.h"
#include "platform/cef_client.h"

namespace handlers {

// Implemented by a client that was built over an engine.
class EngineHolder {
 public:
  // The engine the client was built with; it outlives the client.
  virtual core::RunningEngine& runningEngine() const = 0;

 protected:
  ~EngineHolder() = default;
};

// The engine of client when it is an EngineHolder, else RunningEngine::instance() (also for a
// null client).
inline core::RunningEngine& EngineOf(const CefRefPtr<CefClient>& client) {
  if (const auto* holder = dynamic_cast<const EngineHolder*>(client.get())) {
    return holder->runningEngine();
  }
  return core::RunningEngine::instance();
}

}  // namespace handlers
