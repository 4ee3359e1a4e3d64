/*
 * Function-local statics give one mutex and one EngineState per process, each built on its first
 * call.
 */
#include "speech/engine/engine_state.h"

namespace SPEECH_ENGINE_NAMESPACE {

std::recursive_mutex& EngineMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

EngineState& Engine() {
  static EngineState state;  // guarded by EngineMutex()
  return state;
}

}  // namespace SPEECH_ENGINE_NAMESPACE
