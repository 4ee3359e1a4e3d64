#include "scoring/variant_engine.h"

// The counts come from the build (TARNWICK_MODEL_COUNTS, "models,states,transitions"), so that
// the library and its tests can be built for different model files.

#ifndef TARNWICK_MODEL_COUNTS
#error "TARNWICK_MODEL_COUNTS gives the shipped model's counts; src/scoring/CMakeLists.txt sets it"
#endif

namespace SPEECH_ENGINE_NAMESPACE {

ModelCounts ExpectedModelCounts() { return ModelCounts{TARNWICK_MODEL_COUNTS}; }

}  // namespace SPEECH_ENGINE_NAMESPACE
