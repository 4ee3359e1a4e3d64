#include "scoring/export_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "scoring/variant_engine.h"
#include "speech/engine/decoding_network.h"
#include "speech/engine/eval_engine.h"
#include "speech/engine/tone_engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace SPEECH_ENGINE_NAMESPACE {
namespace {

TEST(ExportSupport, FactorOutsideItsRangeBecomesOne) {
  struct Case {
    float factor;
    float normalised;
  };
  for (const Case& c : {Case{0.49f, 1}, Case{0.5f, 0.5f}, Case{1.2f, 1.2f}, Case{1.5f, 1.5f},
                        Case{1.51f, 1}, Case{-1, 1}}) {
    EXPECT_EQ(NormalizeFactor(c.factor), c.normalised) << c.factor;
  }
}

TEST(ExportSupport, PathKinds) {
  testsupport::TempDir dir;
  const std::string file = dir.write("file", "x");
  EXPECT_EQ(PathKind(dir.path()), 2);
  EXPECT_EQ(PathKind(file), 1);
  EXPECT_EQ(PathKind(dir.file("missing")), 0);
  EXPECT_EQ(PathKind(file + "/below"), 0);
}

TEST(ExportSupport, TextIsCutToTheBufferWithItsNul) {
  char buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), '#');
  WriteText(buffer, 5, "abcdefg");
  EXPECT_EQ(std::string(buffer, 8), std::string("abcd\0###", 8));
  WriteText(buffer, 5, "ab");
  EXPECT_EQ(std::string(buffer, 8), std::string("ab\0d\0###", 8));
  WriteText(nullptr, 5, "ab");  // nothing to write into
}

TEST(ExportSupport, DecoderIsLimitedBelow2000MiBAvailable) {
  testsupport::TempDir dir;
  ASSERT_TRUE(WriteToneModel(dir.file("model")));
  DecodingNetwork network;
  for (int i = 0; i < 2000; ++i) network.addNode(kToneSil, -1);
  struct Case {
    double availableMiB;
    int ring;
  };
  // 600 MiB ÷ (2000 nodes × 72 bytes) = 4369 frames.
  for (const Case& c : {Case{1000, 4369}, Case{1999, 8730}, Case{2000, kDefaultRingFrames},
                        Case{-1, kDefaultRingFrames}}) {
    SCOPED_TRACE(c.availableMiB);
    ReleaseScoringEngine();
    ASSERT_EQ(EvalEngineInit(dir.file("model"), dir.path()), 0);
    SetAvailableMemorySource([&c] { return c.availableMiB; });
    LimitDecoderMemory();
    ViterbiDecoder& decoder = *Engine().decoder;
    decoder.setNetwork(&network);
    decoder.setModel(Engine().model.get());
    decoder.prepare(1);  // the ring's size does not depend on the frames
    EXPECT_EQ(decoder.ringSize(), c.ring);
    decoder.reset();
  }
  SetAvailableMemorySource({});
  ReleaseScoringEngine();
  EXPECT_GT(AvailableMemoryMiB(), 0);  // read from the system
}

}  // namespace
}  // namespace SPEECH_ENGINE_NAMESPACE
