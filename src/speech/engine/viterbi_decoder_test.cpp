/*
 * Tests ViterbiDecoder against a hand-written model file of ten models whose states are
 * unit-variance Gaussians, so every score can be worked out by hand or recomputed. The fixture
 * writes and loads that file before each test, and its helpers run the order the decoder needs:
 * set network and model, prepare, decode every row, then back-trace. The cache tests decode a
 * two-node item path over recordings longer than the ring. They check which block files appear,
 * their sizes, that they are removed, and that spilled, roomy and tight rings give identical
 * alignments.
 */
#include "speech/engine/viterbi_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "speech/engine/decoding_network.h"
#include "speech/engine/model_file_writer.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace SPEECH_ENGINE_NAMESPACE {
namespace {

// The models of the hand-written model file, in file order.
enum VdModel {
  kVdSil = 0,
  kVdSp,  // entry to exit allowed ("tee")
  kVdAa,  // every state fits features of +1
  kVdBb,  // every state fits features of −1
  kVdCc,  // left to right, but 2 → 3 has probability 0
  kVdDd,  // state 2 only, then out
  kVdEe,  // 2 → 3 and no way on from 3: the path dies
  kVdFf,  // a second tee model
  kVdGg,  // left to right over seeded states 3, 4, 5
  kVdHh,  // left to right over seeded states 6, 7, 8
  // As a model index the count names no model in the file; the "model outside the model file" case
  // uses it that way.
  kVdModelCount
};

// One Gaussian of weight 1, unit variances and normalising term 1, so that
// ln b(x) = −½ (1 + Σ_d (x_d − μ_d)²), never 0.
HmmState VdState(const std::vector<float>& mean) {
  // Weight 1 makes ln weight 0, so the log likelihood is just −½(constant + Σ (x − μ)²). For
  // example, features of 0.5 against a mean of 1 add 0.25 per column.
  GaussianMixture g;
  g.weight = 1.0f;
  g.constant = 1.0f;
  for (int d = 0; d < kFeatureColumns; ++d) {
    g.mean[d] = mean[d];
    g.variance[d] = 1.0f;
  }
  HmmState s;
  s.mixtures.push_back(g);
  return s;
}

// mt19937 with a fixed seed gives the same vector on every run, each value in [−2, 2). The seeded
// states and the seeded test features are therefore reproducible.
std::vector<float> VdSeededVector(unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-2.0f, 2.0f);
  std::vector<float> v(kFeatureColumns);
  for (float& x : v) x = value(random);
  return v;
}

ModelFileWriter VdModelFile() {
  using P = ModelFileWriter::Probabilities;
  ModelFileWriter w;
  P leftToRight{};
  // Rows and columns number states 1…5 from 0: [0][1] is entry 1 → 2 and [3][4] is state 4 → exit
  // 5. So tee's [0][4] is entry straight to exit, and oneShot's [1][4] is state 2 straight to
  // exit.
  leftToRight[0][1] = 1.0f;
  leftToRight[1][1] = leftToRight[1][2] = 0.5f;
  leftToRight[2][2] = leftToRight[2][3] = 0.5f;
  leftToRight[3][3] = leftToRight[3][4] = 0.5f;
  P tee{};
  tee[0][1] = 0.6f;
  tee[0][4] = 0.4f;
  tee[1][1] = tee[1][4] = 0.5f;
  P noTwoToThree{};
  noTwoToThree[0][1] = 1.0f;
  // There is no [1][2], so state 3 has no way in: from entry only 2, and from 2 only 2 or 4.
  noTwoToThree[1][1] = noTwoToThree[1][3] = 0.5f;
  noTwoToThree[2][2] = noTwoToThree[2][3] = 0.5f;
  noTwoToThree[3][3] = noTwoToThree[3][4] = 0.5f;
  P oneShot{};
  oneShot[0][1] = 1.0f;
  oneShot[1][4] = 1.0f;
  P deadEnd{};
  deadEnd[0][1] = 1.0f;
  deadEnd[1][2] = 1.0f;
  // Each add returns its index in the order of adding; test BestEndNodeSkipsCellsOfScoreZero
  // relies on leftToRight being index 0.
  const int t0 = w.addTransitionMatrix(leftToRight);
  const int t1 = w.addTransitionMatrix(tee);
  const int t2 = w.addTransitionMatrix(noTwoToThree);
  const int t3 = w.addTransitionMatrix(oneShot);
  const int t4 = w.addTransitionMatrix(deadEnd);

  w.addState(VdState(std::vector<float>(kFeatureColumns, 1.0f)));   // 0
  w.addState(VdState(std::vector<float>(kFeatureColumns, -1.0f)));  // 1
  w.addState(VdState(std::vector<float>(kFeatureColumns, 0.0f)));   // 2
  // Seeds 3…8 land at state indices 3…8, after the three fixed means +1, −1 and 0.
  for (unsigned seed = 3; seed <= 8; ++seed) w.addState(VdState(VdSeededVector(seed)));

  // sil and sp share state 2 (mean 0), so start nodes of either model evaluate one state in frame
  // 0. cc's states 2, 3, 4 use means +1, −1, 0.
  w.addModel("\"sil\"", {{2, 2, 2}}, t0);
  w.addModel("\"sp\"", {{2, 2, 2}}, t1);
  w.addModel("\"aa\"", {{0, 0, 0}}, t0);
  w.addModel("\"bb\"", {{1, 1, 1}}, t0);
  w.addModel("\"cc\"", {{0, 1, 2}}, t2);
  w.addModel("\"dd\"", {{0, 0, 0}}, t3);
  w.addModel("\"ee\"", {{2, 2, 2}}, t4);
  w.addModel("\"ff\"", {{1, 1, 1}}, t1);
  w.addModel("\"gg\"", {{3, 4, 5}}, t0);
  w.addModel("\"hh\"", {{6, 7, 8}}, t0);
  return w;
}

// frames rows of features, every value of row t being value(t).
FeatureMatrix VdFeatures(int frames, const std::function<float(int)>& value) {
  FeatureMatrix f;
  f.resize(frames, kFeatureColumns);
  for (int t = 0; t < frames; ++t) {
    for (int d = 0; d < kFeatureColumns; ++d) f.row(t)[d] = value(t);
  }
  return f;
}

// +1 (aa) before frame 10000 and −1 (bb) from it on.
FeatureMatrix VdLongRecording(int frames) {
  // With aa then bb on the cache tests' path, the best path switches model at frame 10000, deep
  // inside the first block.
  return VdFeatures(frames, [](int t) { return t < 10000 ? 1.0f : -1.0f; });
}

std::vector<std::string> VdFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  // directory_iterator throws when the folder is missing; callers list only cache_, which SetUp
  // makes, or a folder the decoder still holds.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorted so that comparisons do not depend on directory order.
  std::sort(names.begin(), names.end());
  return names;
}

void VdExpectSameAlignment(const Alignment& a, const Alignment& b) {
  // Exact equality, doubles included: cells read back from a cache file must match the in-memory
  // run bit for bit, which the float64 round trip allows.
  EXPECT_EQ(a.wordTags, b.wordTags);
  EXPECT_EQ(a.models, b.models);
  EXPECT_EQ(a.modelStates, b.modelStates);
  EXPECT_EQ(a.pathScores, b.pathScores);
  EXPECT_EQ(a.emissions, b.emissions);
  EXPECT_EQ(a.frameBest, b.frameBest);
  EXPECT_EQ(a.frameMean, b.frameMean);
}

class ViterbiDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(VdModelFile().write(dir_.file("model"), ModelFileLayout::kNamed));
    ASSERT_TRUE(model_.load(dir_.file("model")));
    // The decoder makes its private folder inside cache_, so that folder must exist first; an
    // empty cache_ afterwards shows the private folder was removed.
    std::filesystem::create_directory(cache_);
  }

  // Prepares for and decodes every row of features; the decoder keeps the trellis.
  void decode(ViterbiDecoder* decoder, const DecodingNetwork& network,
              const FeatureMatrix& features) {
    // Network and model before prepare: prepare returns without resetting when either is missing.
    decoder->setNetwork(&network);
    decoder->setModel(&model_);
    decoder->prepare(features.rows());
    decoder->decodeFrames(features, 0, features.rows());
  }

  std::optional<Alignment> align(ViterbiDecoder* decoder, const DecodingNetwork& network,
                                 const FeatureMatrix& features, int start, int end) {
    decode(decoder, network, features);
    return decoder->backTrace(start, end);
  }

  // States are numbered 1…5 as in the decoder: from 1…4, to 2…5.
  double transition(int m, int from, int to) const { return model_.transitionLogProb(m, from, to); }

  testsupport::TempDir dir_;
  const std::string cache_ = dir_.file("cache");
  AcousticModel model_;
};

TEST_F(ViterbiDecoderTest, FirstFrameEntersOnlyTheStartNodesAtState2) {
  DecodingNetwork network;
  network.addPhoneLoop({kVdAa, kVdBb}, kVdSil, kVdSp);                 // nodes 0…2
  network.addItemPath({kVdSil, kVdAa, kVdSil}, kVdSp, kVdModelCount);  // nodes 3…5
  const FeatureMatrix features = VdFeatures(3, [](int) { return 0.5f; });
  ViterbiDecoder decoder;
  decoder.setNetwork(&network);
  decoder.setModel(&model_);
  decoder.prepare(3);
  decoder.decodeFrames(features, 0, 1);

  ASSERT_EQ(decoder.framesDecoded(), 1);
  // ln b = −½ (1 + 39 · 0.5²) for sil's state.
  const double silence = -0.5 * (1 + kFeatureColumns * 0.25);
  // Six nodes of three cells make 18 cells; only cells 0 and 9, state 2 of nodes 0 and 3, may be
  // active after frame 0.
  for (int c = 0; c < 18; ++c) {
    const TrellisCell& cell = decoder.cell(0, c);
    if (c == 0 || c == 9) {
      EXPECT_EQ(cell.backPointer, 0) << c;
      EXPECT_NEAR(cell.emission, silence, 1e-4) << c;
      // A cell starts at score 0 and frame 0 adds only the emission, with no entry transition, so
      // score and emission are equal exactly.
      EXPECT_EQ(cell.score, cell.emission) << c;
    } else {
      EXPECT_EQ(cell.backPointer, -1) << c;
    }
  }
  // Both start nodes use the same state: one state evaluated.
  EXPECT_NEAR(decoder.frameBest()[0], silence, 1e-4);
  EXPECT_NEAR(decoder.frameMean()[0], silence, 1e-4);
}

TEST_F(ViterbiDecoderTest, TransitionOfProbabilityZeroIsNeverTaken) {
  DecodingNetwork network;
  network.addItemPath({kVdCc, kVdCc}, kVdSp, kVdModelCount);
  // Features that cc's state 3 fits best.
  const FeatureMatrix features = VdFeatures(8, [](int) { return -1.0f; });
  ViterbiDecoder decoder;
  const std::optional<Alignment> a = align(&decoder, network, features, 0, 0);
  ASSERT_TRUE(a);
  for (int t = 0; t < 8; ++t) {
    // Cells 1 and 4 are state 3 of nodes 0 and 1, which no transition reaches.
    EXPECT_EQ(decoder.cell(t, 1).backPointer, -1) << t;
    EXPECT_EQ(decoder.cell(t, 4).backPointer, -1) << t;
    EXPECT_NE(a->modelStates[t], kVdCc * 10 + 3) << t;
  }
  // Frame 1's cell 2 is node 0's state 4, reached from cell 0 by 2 → 4.
  EXPECT_EQ(decoder.cell(1, 2).backPointer, 0);  // 2 → 4 is taken instead
}

TEST_F(ViterbiDecoderTest, EqualPathsKeepTheLowerSourceCell) {
  // Two identical members leave in the same frame into the hub.
  DecodingNetwork network;
  network.addPhoneLoop({kVdDd, kVdDd}, kVdDd, kVdSp);
  const FeatureMatrix features = VdFeatures(3, [](int t) { return 0.25f * t; });
  ViterbiDecoder decoder;
  decode(&decoder, network, features);

  // Cells 3 and 6 are state 2 of the two identical members, both entered from the hub's cell 0
  // with equal scores.
  ASSERT_EQ(decoder.cell(1, 3).backPointer, 0);
  ASSERT_EQ(decoder.cell(1, 6).backPointer, 0);
  ASSERT_EQ(decoder.cell(1, 3).score, decoder.cell(1, 6).score);
  const TrellisCell& hub = decoder.cell(2, 0);
  // step expands the previous row in index order and replaces only on a strictly higher score, so
  // cell 3 wins over cell 6.
  EXPECT_EQ(hub.backPointer, 3);
  // Hub score = member score + ln a(2, 5) out of dd + ln a(1, 2) into dd + emission; dd's 1 → 2
  // has probability 1, so its log is 0.
  EXPECT_EQ(hub.score, decoder.cell(1, 3).score + transition(kVdDd, 2, 5) +
                           transition(kVdDd, 1, 2) + hub.emission);
}

TEST_F(ViterbiDecoderTest, TeeModelIsCrossedWithinOneFrame) {
  DecodingNetwork network;
  network.addItemPath({kVdDd, kVdSp, kVdAa}, kVdSp, kVdModelCount);  // nodes 0, 1, 2
  const FeatureMatrix features = VdFeatures(2, [](int) { return 1.0f; });
  ViterbiDecoder decoder;
  decode(&decoder, network, features);

  // dd exits in frame 1 into sp's entry; sp's 1 → 2 lands in cell 3, while sp's 1 → 5 carries the
  // same path on into aa's entry.
  EXPECT_EQ(decoder.cell(1, 3).backPointer, 0);  // into sp's state 2
  const TrellisCell& aa = decoder.cell(1, 6);    // and through sp into aa's state 2
  EXPECT_EQ(aa.backPointer, 0);
  EXPECT_EQ(aa.score, decoder.cell(0, 0).score + transition(kVdDd, 2, 5) + transition(kVdSp, 1, 5) +
                          transition(kVdAa, 1, 2) + aa.emission);
  const std::optional<Alignment> a = decoder.backTrace(0, 0);
  ASSERT_TRUE(a);
  // sp emits in no frame of the best path, so it never appears among the per-frame models.
  EXPECT_EQ(a->models, (std::vector<int>{kVdDd, kVdAa}));
  EXPECT_EQ(a->wordTags, (std::vector<int>{-1, 1}));
}

// ln b(x) of a state of the file, in double precision.
double VdReferenceLikelihood(const HmmState& state, const float* x) {
  const GaussianMixture& g = state.mixtures[0];
  double distance = g.constant;
  for (int d = 0; d < kFeatureColumns; ++d) {
    const double diff = static_cast<double>(x[d]) - g.mean[d];
    distance += diff * diff / g.variance[d];
  }
  return std::log(static_cast<double>(g.weight)) - 0.5 * distance;
}

TEST_F(ViterbiDecoderTest, FrameBestAndMeanAreThoseOfTheStatesEvaluated) {
  DecodingNetwork network;
  network.addPhoneLoop({kVdHh}, kVdGg, kVdSp);  // hub gg ⇄ member hh
  const int frames = 12;
  FeatureMatrix features;
  features.resize(frames, kFeatureColumns);
  for (int t = 0; t < frames; ++t) {
    const std::vector<float> x = VdSeededVector(100 + t);
    std::copy(x.begin(), x.end(), features.row(t));
  }
  ViterbiDecoder decoder;
  const std::optional<Alignment> a = align(&decoder, network, features, 0, 0);
  ASSERT_TRUE(a);

  // Brute force: the cells reachable from the previous frame's, by transitions that exist; each
  // reached cell's state is evaluated once.
  const std::vector<NetworkNode>& nodes = network.nodes();
  // Frame 0 has cell 0 alone active, as step enters the start nodes at state 2 only.
  std::set<int> active = {0};
  for (int t = 0; t < frames; ++t) {
    if (t > 0) {
      std::set<int> next;
      // Mirrors expand: emitting targets become cells, and an exit enters each successor at state
      // 1 in the same frame.
      std::function<void(int, int)> reach = [&](int n, int from) {
        for (int to = 2; to <= 5; ++to) {
          if (transition(nodes[n].model, from, to) <= kLogZero) continue;
          if (to < 5) next.insert(n * 3 + to - 2);
          if (to == 5) {
            for (int s : nodes[n].successors) reach(s, 1);
          }
        }
      };
      for (int c : active) reach(c / 3, c % 3 + 2);
      active = next;
    }
    // Distinct state indices: two cells sharing a state count once in the mean, as the existing
    // comment says.
    std::set<int> states;
    for (int c : active) states.insert(model_.model(nodes[c / 3].model).states[c % 3]);
    // Starting at kLogZero lets any real likelihood become the best.
    double best = kLogZero, sum = 0;
    for (int s : states) {
      const double l = VdReferenceLikelihood(model_.states()[s], features.row(t));
      best = std::max(best, l);
      sum += l;
    }
    EXPECT_NEAR(decoder.frameBest()[t], best, 1e-3) << t;
    EXPECT_NEAR(decoder.frameMean()[t], sum / states.size(), 1e-3) << t;
  }
  EXPECT_EQ(a->frameBest, decoder.frameBest());
  EXPECT_EQ(a->frameMean, decoder.frameMean());
}

TEST_F(ViterbiDecoderTest, InactiveEndStateFallsBackToTheNearestLowerActiveCell) {
  DecodingNetwork network;
  network.addPhoneLoop({kVdAa}, kVdSil, kVdSp);                        // nodes 0, 1
  network.addItemPath({kVdSil, kVdAa, kVdSil}, kVdSp, kVdModelCount);  // nodes 2, 3, 4
  // Four frames reach aa's first state; the closing silence is out of reach.
  const FeatureMatrix features = VdFeatures(4, [](int) { return 1.0f; });
  ViterbiDecoder decoder;
  // Position 1 picks the item path, nodes 2…4. Four frames fill sil's states 2, 3, 4 and then aa's
  // state 2, so the end node 4 (cells 12…14) is inactive. backTrace steps down 14, 13, … to the
  // first active cell, 9: node 3, state 2.
  const std::optional<Alignment> a = align(&decoder, network, features, 1, 1);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->modelStates,
            (std::vector<int>{kVdSil * 10 + 2, kVdSil * 10 + 3, kVdSil * 10 + 4, kVdAa * 10 + 2}));
  EXPECT_EQ(a->models, (std::vector<int>{kVdSil, kVdSil, kVdSil, kVdAa}));
  EXPECT_EQ(a->wordTags, (std::vector<int>{-1, -1, -1, 0}));
  EXPECT_EQ(a->pathScores[3], decoder.cell(3, 9).score);
  EXPECT_EQ(a->emissions[3], decoder.cell(3, 9).emission);
  // Frame 0's cell 6 is node 2's state 2, the item's first silence.
  EXPECT_EQ(a->pathScores[0], decoder.cell(0, 6).score);
}

TEST_F(ViterbiDecoderTest, GivesNoAlignment) {
  ExerciseItem twoWords;
  twoWords.words = {"a", "b"};
  // Each network holds a phone loop (start and end position 0) and the item (position 1).
  const auto loop = [](DecodingNetwork* n) { n->addPhoneLoop({kVdAa}, kVdSil, kVdSp); };
  struct Case {
    const char* name;
    std::function<void(DecodingNetwork*)> build;
    int start;
    int end;
  };
  const Case cases[] = {
      {"item path dies out before the last frame",
       [&](DecodingNetwork* n) {
         loop(n);
         n->addItemPath({kVdEe, kVdAa}, kVdSp, kVdModelCount);
       },
       1, 1},
      {"start position names no node",
       [&](DecodingNetwork* n) {
         loop(n);
         n->addItemPath({kVdSil, kVdAa}, kVdSp, kVdModelCount);
       },
       2, 1},
      {"end position below 0",
       [&](DecodingNetwork* n) {
         loop(n);
         n->addItemPath({kVdSil, kVdAa}, kVdSp, kVdModelCount);
       },
       1, -1},
      {"word without a pronunciation",
       [&](DecodingNetwork* n) {
         loop(n);
         n->addPronunciationPath(twoWords, {{"a", {kVdAa}}}, kVdSil, kVdSp, kVdModelCount);
       },
       1, 1},
      {"model outside the model file",
       [&](DecodingNetwork* n) {
         loop(n);
         n->addItemPath({kVdSil, kVdModelCount, kVdSil}, kVdSp, kVdModelCount);
       },
       1, 1},
      // Hub sp and member ff both pass from entry to exit: an endless expansion.
      {"loop of tee phones",
       [](DecodingNetwork* n) {
         // sp and ff both pass entry to exit, so expand recurses without end until its depth
         // reaches the node count and sets failed.
         n->addPhoneLoop({kVdFf, kVdSil}, kVdSp, -1);
         n->addItemPath({kVdSil, kVdAa, kVdSil}, kVdSp, kVdModelCount);
       },
       1, 1},
  };
  const FeatureMatrix features = VdFeatures(4, [](int) { return 1.0f; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh network and decoder per case, so no failure or trellis carries over.
    DecodingNetwork network;
    c.build(&network);
    ViterbiDecoder decoder;
    EXPECT_FALSE(align(&decoder, network, features, c.start, c.end));
  }
}

// Features of +1 suit aa far better than bb; the path through ee dies out, so its end node stays
// inactive.
TEST_F(ViterbiDecoderTest, BestEndNodeIsTheBestActiveEndFromTheGivenPosition) {
  DecodingNetwork network;
  network.addPhoneLoop({kVdBb}, kVdSil, kVdSp);                        // position 0
  network.addItemPath({kVdSil, kVdAa, kVdSil}, kVdSp, kVdModelCount);  // 1
  network.addItemPath({kVdSil, kVdBb, kVdSil}, kVdSp, kVdModelCount);  // 2
  network.addItemPath({kVdEe, kVdAa}, kVdSp, kVdModelCount);           // 3
  const FeatureMatrix features = VdFeatures(8, [](int) { return 1.0f; });
  ViterbiDecoder decoder;
  // Before any decode framesDecoded is 0, which bestEndNode answers with −1.
  EXPECT_EQ(decoder.bestEndNode(0), -1);  // nothing decoded
  decode(&decoder, network, features);

  const int dead = network.endNodes()[3] * kCellsPerNode;
  for (int c = 0; c < kCellsPerNode; ++c) ASSERT_LT(decoder.cell(7, dead + c).backPointer, 0);
  // Features of +1 fit aa's mean exactly, so the aa item at position 1 outscores the bb loop at 0
  // and the bb item at 2.
  EXPECT_EQ(decoder.bestEndNode(0), 1);
  EXPECT_EQ(decoder.bestEndNode(1), 1);
  EXPECT_EQ(decoder.bestEndNode(2), 2);
  // Position 3's path through ee has died, and position 4 is past the end nodes, so the loop looks
  // at nothing.
  EXPECT_EQ(decoder.bestEndNode(3), -1);
  EXPECT_EQ(decoder.bestEndNode(4), -1);
}

// A state whose likelihood is exactly 1 (log 0) makes an active cell of score exactly 0 in the
// first frame, where only the start nodes (here two hubs, each also an end node) are entered.
TEST_F(ViterbiDecoderTest, BestEndNodeSkipsCellsOfScoreZero) {
  ModelFileWriter w = VdModelFile();
  GaussianMixture g;
  g.weight = 1.0f;
  // Constant 0 with mean 1 and features of 1 gives ln b = −½(0 + 0) = 0 exactly.
  g.constant = 0.0f;
  for (int d = 0; d < kFeatureColumns; ++d) {
    g.mean[d] = 1.0f;
    g.variance[d] = 1.0f;
  }
  HmmState certain;
  certain.mixtures.push_back(g);
  const int state = w.addState(certain);
  // Transition matrix 0 is leftToRight, the first one VdModelFile adds.
  const int zz = w.addModel("\"zz\"", {{state, state, state}}, 0);
  ASSERT_TRUE(w.write(dir_.file("zz-model"), ModelFileLayout::kNamed));
  ASSERT_TRUE(model_.load(dir_.file("zz-model")));

  DecodingNetwork network;
  network.addPhoneLoop({kVdAa}, kVdSil, kVdSp);  // position 0
  network.addPhoneLoop({kVdAa}, zz, kVdSp);      // position 1
  const FeatureMatrix features = VdFeatures(1, [](int) { return 1.0f; });
  ViterbiDecoder decoder;
  decode(&decoder, network, features);
  const TrellisCell& zero = decoder.cell(0, network.endNodes()[1] * kCellsPerNode);
  ASSERT_GE(zero.backPointer, 0);
  ASSERT_EQ(zero.score, 0.0);
  // From position 0, the sil hub's negative score still counts, so position 0 wins; from 1, only
  // the zero-score cell remains and is skipped.
  EXPECT_EQ(decoder.bestEndNode(0), 0);
  EXPECT_EQ(decoder.bestEndNode(1), -1);
}

TEST_F(ViterbiDecoderTest, PrepareWithoutNetworkOrModelDoesNothing) {
  DecodingNetwork network;
  network.addItemPath({kVdSil, kVdAa}, kVdSp, kVdModelCount);
  const FeatureMatrix features = VdFeatures(3, [](int) { return 1.0f; });

  ViterbiDecoder modelOnly;
  modelOnly.setModel(&model_);
  modelOnly.prepare(3);
  modelOnly.decodeFrames(features, 0, 3);
  // prepare returned early, leaving frameBest empty; decodeFrames stops at once because frame 0 is
  // not below its size.
  EXPECT_EQ(modelOnly.framesDecoded(), 0);
  EXPECT_TRUE(modelOnly.frameBest().empty());
  // backTrace answers none without a network.
  EXPECT_FALSE(modelOnly.backTrace(0, 0));

  ViterbiDecoder networkOnly;
  networkOnly.setNetwork(&network);
  networkOnly.prepare(3);
  networkOnly.decodeFrames(features, 0, 3);
  EXPECT_EQ(networkOnly.framesDecoded(), 0);

  // A decoded recording stays as it was.
  ViterbiDecoder decoder;
  decode(&decoder, network, features);
  decoder.setNetwork(nullptr);
  // With the network gone, prepare returns before reset, so the three decoded frames stay.
  decoder.prepare(10);
  EXPECT_EQ(decoder.framesDecoded(), 3);
  EXPECT_EQ(decoder.frameBest().size(), 3u);
}

// Two nodes: aa for the first 10000 frames, bb after them.
class ViterbiDecoderCacheTest : public ViterbiDecoderTest {
 protected:
  void SetUp() override {
    ViterbiDecoderTest::SetUp();
    network_.addItemPath({kVdAa, kVdBb}, kVdSp, kVdModelCount);
  }

  // Two nodes × three cells × 20 bytes = 120 bytes per row; a block of 20000 rows is 2,400,000
  // bytes.
  static constexpr int kBlockBytesPerRow = 2 * 3 * kCacheCellBytes;
  DecodingNetwork network_;
};

TEST_F(ViterbiDecoderCacheTest, LongRecordingSpillsBlocksAndLeavesNothingBehind) {
  // 20000 frames fit the ring.
  {
    ViterbiDecoder decoder;
    decoder.setCacheDirectory(cache_);
    decode(&decoder, network_, VdLongRecording(20000));
    // Row 0 would first be reused at frame 20000, which 20000 frames never reach, so nothing is
    // spilled.
    EXPECT_EQ(decoder.ringSize(), 20000);
    EXPECT_TRUE(decoder.cacheFolder().empty());
    EXPECT_TRUE(VdFilesIn(cache_).empty());
    EXPECT_TRUE(decoder.backTrace(0, 0));
  }

  // 20001 frames save the ring as block 1 at frame 20000.
  const FeatureMatrix features = VdLongRecording(20001);
  ViterbiDecoder decoder;
  decoder.setCacheDirectory(cache_);
  // At frame 20000, row 20000 mod 20000 = 0 is reused, so the ring is saved as block 20000 / 20000
  // = 1.
  decode(&decoder, network_, features);
  const std::string folder = decoder.cacheFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(std::filesystem::path(folder).parent_path(), std::filesystem::path(cache_));
  EXPECT_EQ(VdFilesIn(folder), std::vector<std::string>{"TolqCacheMap_1"});
  EXPECT_EQ(std::filesystem::file_size(folder + "/TolqCacheMap_1"), 20000u * kBlockBytesPerRow);
  const std::optional<Alignment> spilled = decoder.backTrace(0, 0);
  ASSERT_TRUE(spilled);
  EXPECT_TRUE(VdFilesIn(cache_).empty());
  // The ring now holds block 1 again, not the recording's end.
  EXPECT_FALSE(decoder.backTrace(0, 0));

  ASSERT_EQ(spilled->models.size(), 20001u);
  EXPECT_EQ(spilled->modelStates.front(), kVdAa * 10 + 2);
  EXPECT_EQ(spilled->models[9999], kVdAa);
  EXPECT_EQ(spilled->models[10000], kVdBb);
  EXPECT_EQ(spilled->modelStates.back(), kVdBb * 10 + 4);
  EXPECT_EQ(spilled->wordTags[10000], 0);

  // 3 MB hold 21845 rows of two nodes: no file.
  ViterbiDecoder roomy;
  roomy.setCacheDirectory(cache_);
  roomy.setMemoryLimit(3);
  decode(&roomy, network_, features);
  // 3 × 1048576 / (2 nodes × 72) = 21845.3, rounded down by integer division.
  EXPECT_EQ(roomy.ringSize(), 21845);
  EXPECT_TRUE(roomy.cacheFolder().empty());
  const std::optional<Alignment> inMemory = roomy.backTrace(0, 0);
  ASSERT_TRUE(inMemory);
  VdExpectSameAlignment(*inMemory, *spilled);

  // 1 MB holds 7281 rows: blocks 1 and 2 go out and come back.
  ViterbiDecoder tight;
  tight.setCacheDirectory(cache_);
  tight.setMemoryLimit(1);
  decode(&tight, network_, features);
  // 1048576 / 144 = 7281.8 gives 7281 rows. Blocks are written at frames 7281 (block 1) and 14562
  // (block 2); the next would be 21843, past the recording.
  EXPECT_EQ(tight.ringSize(), 7281);
  ASSERT_FALSE(tight.cacheFolder().empty());
  EXPECT_EQ(VdFilesIn(tight.cacheFolder()),
            (std::vector<std::string>{"TolqCacheMap_1", "TolqCacheMap_2"}));
  for (const char* name : {"/TolqCacheMap_1", "/TolqCacheMap_2"}) {
    EXPECT_EQ(std::filesystem::file_size(tight.cacheFolder() + name), 7281u * kBlockBytesPerRow);
  }
  const std::optional<Alignment> twoBlocks = tight.backTrace(0, 0);
  ASSERT_TRUE(twoBlocks);
  VdExpectSameAlignment(*twoBlocks, *spilled);
  EXPECT_TRUE(VdFilesIn(cache_).empty());
}

TEST_F(ViterbiDecoderCacheTest, LostBlockGivesNoAlignment) {
  struct Case {
    const char* name;
    std::function<void(const std::string& file)> damage;
  };
  const Case cases[] = {
      {"cut short",
       [](const std::string& f) {
         std::filesystem::resize_file(f, std::filesystem::file_size(f) - 1);
       }},
      {"grown", [](const std::string& f) { std::ofstream(f, std::ios::app) << 'x'; }},
      {"removed", [](const std::string& f) { std::filesystem::remove(f); }},
  };
  const FeatureMatrix features = VdLongRecording(20001);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViterbiDecoder decoder;
    decoder.setCacheDirectory(cache_);
    decode(&decoder, network_, features);
    ASSERT_FALSE(decoder.cacheFolder().empty());
    c.damage(decoder.cacheFolder() + "/TolqCacheMap_1");
    EXPECT_FALSE(decoder.backTrace(0, 0));
    // The back-trace removes the private folder on every outcome, failure included.
    EXPECT_TRUE(VdFilesIn(cache_).empty());
  }

  // Nothing can be made inside a regular file, whoever runs the test.
  ViterbiDecoder decoder;
  // mkdtemp cannot make a folder under a regular file, so the first spill fails, no folder is
  // recorded, and the search is marked failed.
  decoder.setCacheDirectory(dir_.write("plain", "x"));
  decode(&decoder, network_, features);
  EXPECT_TRUE(decoder.cacheFolder().empty());
  EXPECT_FALSE(decoder.backTrace(0, 0));
}

TEST_F(ViterbiDecoderCacheTest, EachDecoderHasItsOwnFolderUntilResetOrDestruction) {
  const FeatureMatrix features = VdLongRecording(20001);
  std::string second;
  {
    ViterbiDecoder a;
    ViterbiDecoder b;
    a.setCacheDirectory(cache_);
    b.setCacheDirectory(cache_);
    decode(&a, network_, features);
    decode(&b, network_, features);
    const std::string first = a.cacheFolder();
    second = b.cacheFolder();
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    // mkdtemp picks a unique name, so two decoders in one directory never share a folder.
    EXPECT_NE(first, second);

    a.reset();
    EXPECT_TRUE(a.cacheFolder().empty());
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::exists(second + "/TolqCacheMap_1"));
  }
  // b's destructor removed its folder when the scope ended.
  EXPECT_FALSE(std::filesystem::exists(second));
  EXPECT_TRUE(VdFilesIn(cache_).empty());
}

TEST_F(ViterbiDecoderCacheTest, EmptyCacheDirectoryMeansTheTemporaryFolder) {
  testsupport::ScopedEnvironment environment;
  // std::filesystem::temp_directory_path takes TMPDIR on POSIX, so an empty cache directory lands
  // in cache_.
  environment.set("TMPDIR", cache_);
  ViterbiDecoder decoder;
  decoder.setCacheDirectory("");
  decode(&decoder, network_, VdLongRecording(20001));
  ASSERT_FALSE(decoder.cacheFolder().empty());
  EXPECT_EQ(std::filesystem::path(decoder.cacheFolder()).parent_path(),
            std::filesystem::path(cache_));
  EXPECT_TRUE(decoder.backTrace(0, 0));
  EXPECT_TRUE(VdFilesIn(cache_).empty());
}

TEST_F(ViterbiDecoderTest, MemoryLimitTooSmallForOneRowGivesARingOfOne) {
  // 14564 nodes of 72 bytes need more than 1 MB for a single row.
  DecodingNetwork network;
  // 14564 nodes × 72 bytes = 1048608 bytes, just over 1048576, so the ring count rounds to 0 and
  // is clamped to 1.
  network.addPhoneLoop(std::vector<int>(14563, kVdAa), kVdSil, kVdSp);
  ASSERT_EQ(network.nodes().size(), 14564u);
  const FeatureMatrix features = VdFeatures(4, [](int t) { return t < 2 ? 0.0f : 1.0f; });

  ViterbiDecoder unlimited;
  const std::optional<Alignment> expected = align(&unlimited, network, features, 0, 0);
  ASSERT_TRUE(expected);

  ViterbiDecoder decoder;
  decoder.setCacheDirectory(cache_);
  decoder.setMemoryLimit(1);
  decode(&decoder, network, features);
  // With one row, every frame from 1 on reuses row 0, writing blocks 1, 2 and 3 for frames 1…3 and
  // expanding from a copy of the row.
  EXPECT_EQ(decoder.ringSize(), 1);
  ASSERT_FALSE(decoder.cacheFolder().empty());
  EXPECT_EQ(VdFilesIn(decoder.cacheFolder()),
            (std::vector<std::string>{"TolqCacheMap_1", "TolqCacheMap_2", "TolqCacheMap_3"}));
  const std::optional<Alignment> a = decoder.backTrace(0, 0);
  ASSERT_TRUE(a);
  VdExpectSameAlignment(*a, *expected);
  EXPECT_TRUE(VdFilesIn(cache_).empty());
}

}  // namespace
}  // namespace SPEECH_ENGINE_NAMESPACE
