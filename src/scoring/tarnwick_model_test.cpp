// The scoring library on the trained test model of build/speech-model (scripts/build makes it).

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "scoring/variant_engine.h"
#include "speech/engine/binary_io.h"
#include "speech/engine/eval_engine.h"

namespace SPEECH_ENGINE_NAMESPACE {
namespace {

const std::string kTmModelDir = BREVALLE_SPEECH_MODEL_DIR;
const std::string kTmModel = kTmModelDir + "/qvdhmms.dll";

// A retrained model with other counts shows up here first, not as failed starts everywhere.
TEST(TarnwickModel, CountsAreThoseTheLibraryAccepts) {
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(kTmModel, &bytes))
      << kTmModel << " is missing: scripts/make-speech-model trains it";
  ModelCounts counts;
  ByteReader reader(bytes.data(), bytes.size());
  ASSERT_TRUE(reader.readInt32(&counts.models) && reader.readInt32(&counts.states) &&
              reader.readInt32(&counts.transitions));
  const ModelCounts expected = ExpectedModelCounts();
  EXPECT_TRUE(counts.models == expected.models && counts.states == expected.states &&
              counts.transitions == expected.transitions)
      << kTmModel << " has the counts " << counts.models << "," << counts.states << ","
      << counts.transitions << "; set the CMake setting TARNWICK_MODEL_COUNTS to them (it is "
      << expected.models << "," << expected.states << "," << expected.transitions << ")";

  ReleaseScoringEngine();
  EXPECT_EQ(EvalEngineInit(kTmModel, ""), 0);
  ReleaseScoringEngine();
}

}  // namespace
}  // namespace SPEECH_ENGINE_NAMESPACE
