#pragma once
// The speech engine's start with a model file, tried a few times: shared by the login and the
// recording scorer, each with its own wait between tries. The start holds an engine session
// throughout, so other engine users wait until it has ended. Any thread.

#include <chrono>
#include <string>

namespace core {
class RunningEngine;
}

namespace speech {

inline constexpr int kEngineStartTries = 3;
// The acoustic model's file in the program folder.
inline constexpr char kModelFileName[] = "qvdhmms.dll";

// Starts the engine with the model at modelPath and no cache folder: up to kEngineStartTries
// calls of EvalEngineInit until one answers 0. Each failed try is followed by
// EvalEngineRelease, so that the next try starts afresh, and, when another try follows, by a
// wait of `wait`. True when a try answered 0.
bool StartEvalEngine(const std::string& modelPath, std::chrono::milliseconds wait);

// Starts the engine with the model file of engine's program folder (StartEvalEngine) unless
// engine.evalEngineStarted is set, and sets the flag to the outcome. The flag is read and
// written inside the caller's engine session or one of its own, so that two threads never start
// the engine at once. True when the engine is started.
bool EnsureEvalEngineStarted(core::RunningEngine& engine, std::chrono::milliseconds wait);

}  // namespace speech
