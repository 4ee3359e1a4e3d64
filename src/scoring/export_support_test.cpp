/*
 * Checks the export helpers against fixed cases: a score factor kept only inside 0.5 to 1.5, a
 * memory budget read from an environment variable, the decoder ring sized from that budget and the
 * available memory, path kinds, and text copied into a fixed buffer. The ring tests start a real
 * engine on a tone model written to a temporary folder. They feed a made-up available-memory
 * reading through SetAvailableMemorySource, build a network of silence nodes and read the ring
 * size the decoder prepares.
 */
#include "scoring/export_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>

#include "scoring/variant_engine.h"
#include "speech/engine/decoding_network.h"
#include "speech/engine/eval_engine.h"
#include "speech/engine/tone_engine_fixture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace SPEECH_ENGINE_NAMESPACE {
namespace {

TEST(ExportSupport, FactorOutsideItsRangeBecomesOne) {
  struct Case {
    float factor;
    float normalised;
  };
  // Both ends, 0.5 and 1.5, are kept; values just past them (0.49, 1.51) and negatives fall back
  // to 1.
  for (const Case& c : {Case{0.49f, 1}, Case{0.5f, 0.5f}, Case{1.2f, 1.2f}, Case{1.5f, 1.5f},
                        Case{1.51f, 1}, Case{-1, 1}}) {
    EXPECT_EQ(NormalizeFactor(c.factor), c.normalised) << c.factor;
  }
}

TEST(ExportSupport, FactorThatIsNoNumberOrInfiniteBecomesOne) {
  // Each non-finite input, NaN of either sign or an infinity, comes back as exactly 1.
  for (float factor : {std::numeric_limits<float>::quiet_NaN(), -std::nanf(""),
                       std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(NormalizeFactor(factor), 1.0f) << factor;
  }
}

TEST(ExportSupport, MemoryBudgetComesFromTheEnvironment) {
  testsupport::ScopedEnvironment environment;
  struct Case {
    const char* value;  // null: unset
    int mib;
  };
  // Only plain decimal digits from 1 to 1048576 are taken; an empty value, zero, a sign, a leading
  // space, a suffix, a value above the cap and one that overflows all give the default.
  const Case cases[] = {
      {nullptr, kDefaultMemoryBudgetMiB}, {"", kDefaultMemoryBudgetMiB},
      {"64", 64},                         {"1", 1},
      {"1048576", 1048576},               {"1048577", kDefaultMemoryBudgetMiB},
      {"0", kDefaultMemoryBudgetMiB},     {"-5", kDefaultMemoryBudgetMiB},
      {" 64", kDefaultMemoryBudgetMiB},   {"64k", kDefaultMemoryBudgetMiB},
      {"lots", kDefaultMemoryBudgetMiB},  {"99999999999999999999", kDefaultMemoryBudgetMiB},
  };
  for (const Case& c : cases) {
    // nullopt removes the variable, so the first case reads an unset budget rather than an empty
    // one.
    environment.set(kMemoryBudgetVariable,
                    c.value ? std::optional<std::string>(c.value) : std::nullopt);
    EXPECT_EQ(MemoryBudgetMiB(), c.mib) << (c.value ? c.value : "unset");
  }
}

// The ring a started engine's decoder gets for a network of nodes nodes, after the limit of
// availableMiB and the budget; -1 when the budget refuses the network.
int EsRingWithinBudget(const std::string& model, int nodes, double availableMiB) {
  // Released first, so EvalEngineInit starts from no engine; a failed start answers -2, kept apart
  // from the -1 of a refused network.
  ReleaseScoringEngine();
  if (EvalEngineInit(model, "") != 0) return -2;
  // Only LimitDecoderMemory sees the made-up reading; the empty source set right after sends later
  // calls back to the system.
  SetAvailableMemorySource([availableMiB] { return availableMiB; });
  LimitDecoderMemory();
  SetAvailableMemorySource({});
  int ring = -1;
  // The budget is checked before any network exists: with a 1 MiB budget, 7282 nodes × 72 bytes ×
  // 2 rows = 1048608 bytes, just over 1048576.
  if (FitDecoderToBudget(nodes)) {
    DecodingNetwork network;
    for (int i = 0; i < nodes; ++i) network.addNode(kToneSil, -1);
    ViterbiDecoder& decoder = *Engine().decoder;
    decoder.setNetwork(&network);
    decoder.setModel(Engine().model.get());
    decoder.prepare(1);
    ring = decoder.ringSize();
    decoder.reset();
  }
  ReleaseScoringEngine();
  return ring;
}

TEST(ExportSupport, TrellisIsKeptWithinTheCallsBudget) {
  testsupport::TempDir dir;
  ASSERT_TRUE(WriteToneModel(dir.file("model")));
  testsupport::ScopedEnvironment environment;
  struct Case {
    const char* budget;
    int nodes;
    double availableMiB;
    int ring;
  };
  // Each row holds nodes × 72 bytes, so the expected ring is the ruling limit in bytes divided by
  // the row size: 1024 × 1048576 ÷ 144000 = 7456 rows, and 300 × 1048576 ÷ 144000 = 2184 under a
  // budget of 300.
  const Case cases[] = {
      // 20000 rows of 2000 × 72 bytes take 2746 MiB: over the default 1024 MiB they spill.
      {nullptr, 2000, 8000, 1024 * 1048576 / 144000},
      // 20000 rows of 100 nodes take 137 MiB: the budget leaves them.
      {nullptr, 100, 8000, kDefaultRingFrames},
      // A smaller limit from the available memory stays: 600 MiB give 4369 rows.
      {nullptr, 2000, 1000, 4369},
      // The budget is lower than that limit.
      {"300", 2000, 1000, 300 * 1048576 / 144000},
      // Two rows of 7281 nodes fit 1 MiB, two of 7282 do not.
      {"1", 7281, 8000, 2},
      {"1", 7282, 8000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nodes) + " nodes, budget " + (c.budget ? c.budget : "unset"));
    environment.set(kMemoryBudgetVariable,
                    c.budget ? std::optional<std::string>(c.budget) : std::nullopt);
    EXPECT_EQ(EsRingWithinBudget(dir.file("model"), c.nodes, c.availableMiB), c.ring);
  }
}

TEST(ExportSupport, PathKinds) {
  testsupport::TempDir dir;
  const std::string file = dir.write("file", "x");
  // 2 for a folder, 1 for a file, and 0 both for a missing path and for one that runs through a
  // file.
  EXPECT_EQ(PathKind(dir.path()), 2);
  EXPECT_EQ(PathKind(file), 1);
  EXPECT_EQ(PathKind(dir.file("missing")), 0);
  EXPECT_EQ(PathKind(file + "/below"), 0);
}

TEST(ExportSupport, TextIsCutToTheBufferWithItsNul) {
  char buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), '#');
  WriteText(buffer, 5, "abcdefg");
  // At most size − 1 = 4 characters go in, then a NUL; bytes from the size on stay untouched.
  EXPECT_EQ(std::string(buffer, 8), std::string("abcd\0###", 8));
  WriteText(buffer, 5, "ab");
  // A shorter text ends at its own NUL and leaves the 'd' of the earlier write behind it, so only
  // the part up to the first NUL is meaningful.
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
    // The lambda holds c by reference; it is read only while this iteration runs
    // LimitDecoderMemory, and the source is cleared after the loop.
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
