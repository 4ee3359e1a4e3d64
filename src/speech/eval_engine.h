#pragma once
// The speech engine's process-wide state: started by a login with the model file, released at
// shutdown. One engine per process; its callers do not overlap.

#include <string>

namespace speech {

// Loads the acoustic model at modelPath and prepares the engine. Answers 0 when the engine is
// ready, 2 when it was started already, 1 when the model could not be loaded. Callers count
// every answer but 0 as "not started".
int EvalEngineInit(const std::string& modelPath, const std::string& cacheFolder);

// Frees the model, the decoding network and the decoder and empties the engine's lists, so
// that the next EvalEngineInit starts afresh. Harmless when the engine is not started.
void EvalEngineRelease();

}  // namespace speech
