#pragma once
// How a handler reaches the RunningEngine it works on: through the client that offered it the
// message. The program's browser client holds the engine it was built with; test clients hold
// the test's engine. Header-only, like the handler frame, so handlers of any layer can use it.
// Any thread.

#include "core/running_engine.h"
#include "platform/cef_client.h"
#include "platform/cef_ref.h"

namespace handlers {

// Implemented by a client that carries its engine. The engine outlives the client.
class EngineHolder {
 public:
  virtual core::RunningEngine& engine() = 0;

 protected:
  ~EngineHolder() = default;
};

// The engine of client when it is an EngineHolder; the process-wide engine for any other
// client, and for none.
inline core::RunningEngine& EngineOf(const CefRefPtr<CefClient>& client) {
  auto* holder = dynamic_cast<EngineHolder*>(client.get());
  return holder != nullptr ? holder->engine() : core::RunningEngine::instance();
}

}  // namespace handlers
