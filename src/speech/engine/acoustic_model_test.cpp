/*
 * Writes model files with ModelFileWriter in both layouts, loads them with AcousticModel and
 * checks what comes back. The checks cover names, special indices, log transition probabilities,
 * per-frame cached state likelihoods against a double-precision reference, the phone set, LogAdd's
 * guards, and the refusal of damaged and truncated files. The helpers beginning with Am build
 * seeded mixtures, features and small model sets, so every run sees the same numbers. The last
 * test round-trips randomly sized models through write and load in both layouts and compares every
 * field.
 */
#include "speech/engine/acoustic_model.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "speech/engine/model_file_writer.h"
#include "tests/support/temp_dir.h"

namespace SPEECH_ENGINE_NAMESPACE {
namespace {

// A mixture with seeded means in −1…1 and variances in 0.5…2, and the usual normalising term
// 39·ln 2π + Σ ln σ².
GaussianMixture AmMixture(float weight, unsigned seed) {
  // Fixed seeds make every mixture, and so every expected likelihood, the same on every run.
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> mean(-1.0f, 1.0f);
  std::uniform_real_distribution<float> variance(0.5f, 2.0f);
  GaussianMixture g;
  g.weight = weight;
  double constant = kFeatureColumns * std::log(2 * 3.14159265358979323846);
  for (int d = 0; d < kFeatureColumns; ++d) {
    g.mean[d] = mean(random);
    g.variance[d] = variance(random);
    constant += std::log(g.variance[d]);
  }
  // The sum is kept in double over the float variances and rounded to float once, since the file
  // stores the constant as a float.
  g.constant = static_cast<float>(constant);
  return g;
}

HmmState AmState(std::vector<GaussianMixture> mixtures) {
  HmmState s;
  s.mixtures = std::move(mixtures);
  return s;
}

// Left to right, entering at state 2 and leaving from state 4; from 3 the jump to 5 has
// probability 0.
ModelFileWriter::Probabilities AmLeftToRight() {
  // Indices are [from − 1][to − 1]: p[0][1] is the entry move 1→2, and p[2][4] (3→5) stays 0, so
  // it loads as kLogZero.
  ModelFileWriter::Probabilities p{};
  p[0][1] = 1.0f;
  p[1][1] = 0.6f;
  p[1][2] = 0.4f;
  p[2][2] = 0.7f;
  p[2][3] = 0.3f;
  p[3][3] = 0.5f;
  p[3][4] = 0.5f;
  return p;
}

std::vector<float> AmFeatures(unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-2.0f, 2.0f);
  std::vector<float> x(kFeatureColumns);
  for (float& v : x) v = value(random);
  return x;
}

// Models "sil", "sp" (on sil's centre state), "aa", "b-aa+k" and "k", each state one or two
// mixtures; the states of "k" are 9, 10 and 11.
ModelFileWriter AmFiveModels() {
  ModelFileWriter w;
  // The second argument is the matrix's reserved ints, which load keeps as read; the named test
  // reads them back as 1…5.
  const int leftToRight = w.addTransitionMatrix(AmLeftToRight(), {{1, 2, 3, 4, 5}});
  // Tee matrix: from entry 1 either to state 2 with 0.6 or straight to exit 5 with 0.4, so sp can
  // be passed without emitting.
  ModelFileWriter::Probabilities tee{};
  tee[0][1] = 0.6f;
  tee[0][4] = 0.4f;
  tee[1][1] = 0.5f;
  tee[1][4] = 0.5f;
  const int teeMatrix = w.addTransitionMatrix(tee);
  // Twelve states: even ones have one mixture of weight 1, odd ones have two of 0.6 and 0.4, each
  // seeded by its own index so that no two are alike.
  for (int s = 0; s < 12; ++s) {
    std::vector<GaussianMixture> mixtures{AmMixture(s % 2 ? 0.6f : 1.0f, 100 + s)};
    if (s % 2) mixtures.push_back(AmMixture(0.4f, 200 + s));
    w.addState(AmState(std::move(mixtures)));
  }
  w.addModel("\"sil\"", {{0, 1, 2}}, leftToRight);
  w.addModel("\"sp\"", {{1, 1, 1}}, teeMatrix);
  w.addModel("\"aa\"", {{3, 4, 5}}, leftToRight);
  w.addModel("\"b-aa+k\"", {{6, 7, 8}}, leftToRight);
  w.addModel("\"k\"", {{9, 10, 11}}, leftToRight);
  // Loading the unnamed layout takes silence, short pause and background from these; the named
  // layout finds them by name.
  w.setUnnamedIndices(0, 1, -1);
  return w;
}

// log Σ_k w_k·exp(−½(C_k + Σ_d (x_d − μ_kd)² ÷ σ²_kd)) over the mixtures of weight 1e-5 or
// more, all in double precision.
double AmReferenceLikelihood(const HmmState& state, const std::vector<float>& x) {
  // Leaves out the mixtures the loader treats as negligible and works wholly in double. It sums
  // after shifting by the largest term, so that term adds exp(0) = 1 and the log stays finite.
  std::vector<double> terms;
  for (const GaussianMixture& g : state.mixtures) {
    if (g.weight < 1.01e-5) continue;
    double e = g.constant;
    for (int d = 0; d < kFeatureColumns; ++d) {
      const double diff = static_cast<double>(x[d]) - g.mean[d];
      e += diff * diff / g.variance[d];
    }
    terms.push_back(std::log(static_cast<double>(g.weight)) - 0.5 * e);
  }
  // No mixture left: kLogZero, the same as stateLogLikelihood gives for a state with no counted
  // mixture.
  if (terms.empty()) return kLogZero;
  double top = terms[0];
  for (double t : terms) top = std::max(top, t);
  double sum = 0;
  for (double t : terms) sum += std::exp(t - top);
  return top + std::log(sum);
}

TEST(AcousticModel, LoadsTheNamedLayout) {
  testsupport::TempDir dir;
  const std::string path = dir.file("model.bin");
  ASSERT_TRUE(AmFiveModels().write(path, ModelFileLayout::kNamed));
  AcousticModel model;
  ASSERT_TRUE(model.load(path));

  EXPECT_TRUE(model.named());
  ASSERT_EQ(model.modelCount(), 5);
  EXPECT_EQ(model.silenceModel(), 0);
  EXPECT_EQ(model.shortPauseModel(), 1);
  EXPECT_EQ(model.backgroundModel(), -1);
  const std::string names[] = {"\"sil\"", "\"sp\"", "\"aa\"", "\"b-aa+k\"", "\"k\""};
  // Vowel is decided from centrePhone: "sil" holds an i, while "sp" and "k" hold no a, e, i, o or
  // u.
  const bool vowels[] = {true, false, true, true, false};  // sil holds an i
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(model.model(i).name, names[i]);
    EXPECT_EQ(model.model(i).vowel, vowels[i]) << names[i];
  }
  EXPECT_EQ(model.model(4).states, (std::array<int, 3>{{9, 10, 11}}));
  // The tee matrix was added second, so sp's transition index is 1.
  EXPECT_EQ(model.model(1).transition, 1);
  EXPECT_EQ(model.transitions()[0].reserved, (std::array<int32_t, 5>{{1, 2, 3, 4, 5}}));

  // 1→2 has probability 1 and ln 1 = 0.
  EXPECT_EQ(model.transitionLogProb(2, 1, 2), 0.0f);
  EXPECT_EQ(model.transitionLogProb(2, 2, 3),
            static_cast<float>(std::log(static_cast<double>(0.4f))));
  EXPECT_EQ(model.transitionLogProb(2, 3, 5), -1e10f);  // probability 0
  // Model 1 is sp on the tee matrix: 1→5 with 0.4, the log rounded to float as load stores it.
  EXPECT_EQ(model.transitionLogProb(1, 1, 5),
            static_cast<float>(std::log(static_cast<double>(0.4f))));
}

TEST(AcousticModel, StateLikelihoodFollowsTheMixtureFormula) {
  // The three new states become 12, 13 and 14 after the writer's twelve, and "ih" becomes model 5.
  ModelFileWriter w = AmFiveModels();
  // State 12: three mixtures; state 13: the same plus a weight of 0.000005 sitting right on
  // the features, which would dominate were it counted; state 14: only negligible weights.
  const std::vector<float> x = AmFeatures(7);
  GaussianMixture onTheFrame = AmMixture(0.000005f, 300);
  std::copy(x.begin(), x.end(), onTheFrame.mean.begin());
  const HmmState three =
      AmState({AmMixture(0.5f, 301), AmMixture(0.3f, 302), AmMixture(0.2f, 303)});
  HmmState withNegligible = three;
  withNegligible.mixtures.push_back(onTheFrame);
  w.addState(three);
  w.addState(withNegligible);
  w.addState(AmState({AmMixture(0.000005f, 304), AmMixture(0.0f, 305)}));
  const int t = 0;
  w.addModel("\"ih\"", {{12, 13, 14}}, t);

  testsupport::TempDir dir;
  ASSERT_TRUE(w.write(dir.file("m"), ModelFileLayout::kNamed));
  AcousticModel model;
  ASSERT_TRUE(model.load(dir.file("m")));
  model.resetFrame();
  const double full = model.stateLogLikelihood(x.data(), 5, 2);
  // The tolerance covers the float rounding of the weight's log, the differences and the partial
  // sums in the loader.
  EXPECT_NEAR(full, AmReferenceLikelihood(three, x), 1e-4);
  // Equal to state 12, not merely near it: the extra mixture of weight 0.000005 is below
  // kMinMixtureWeight and is skipped before it reaches LogAdd.
  EXPECT_EQ(model.stateLogLikelihood(x.data(), 5, 3), full);
  // Both weights, 0.000005 and 0, are negligible, so no mixture counts.
  EXPECT_EQ(model.stateLogLikelihood(x.data(), 5, 4), kLogZero);

  for (unsigned seed = 0; seed < 5; ++seed) {
    SCOPED_TRACE(seed);
    const std::vector<float> y = AmFeatures(seed);
    // Without a reset the cache would return the likelihoods of the previous seed's features.
    model.resetFrame();
    // Models 2 to 4 are aa, b-aa+k and k; the reference reads the same state through
    // model(m).states[s − 2].
    for (int m = 2; m < 5; ++m) {
      for (int s = 2; s <= 4; ++s) {
        const HmmState& state = model.states()[model.model(m).states[s - 2]];
        EXPECT_NEAR(model.stateLogLikelihood(y.data(), m, s), AmReferenceLikelihood(state, y),
                    1e-4);
      }
    }
  }
}

TEST(AcousticModel, ComputesEachStateOncePerFrame) {
  testsupport::TempDir dir;
  ASSERT_TRUE(AmFiveModels().write(dir.file("m"), ModelFileLayout::kNamed));
  AcousticModel model;
  ASSERT_TRUE(model.load(dir.file("m")));
  const std::vector<float> x = AmFeatures(1);
  const std::vector<float> y = AmFeatures(2);

  model.resetFrame();
  EXPECT_EQ(model.frameCount(), 0);
  EXPECT_EQ(model.frameBest(), kLogZero);
  // sil's centre state is state 1 of the list; the repeated calls return the cached value.
  const double silCentre = model.stateLogLikelihood(x.data(), 0, 3);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(model.stateLogLikelihood(x.data(), 0, 3), silCentre);
  // sp shares sil's centre state: asking through it computes nothing new.
  EXPECT_EQ(model.stateLogLikelihood(x.data(), 1, 2), silCentre);
  EXPECT_EQ(model.stateLogLikelihood(x.data(), 1, 4), silCentre);
  EXPECT_EQ(model.frameCount(), 1);
  // State 2 of k is state 9 of the list, the frame's second computation.
  const double k2 = model.stateLogLikelihood(x.data(), 4, 2);
  EXPECT_EQ(model.frameCount(), 2);
  EXPECT_EQ(model.frameSum(), silCentre + k2);
  EXPECT_EQ(model.frameBest(), std::max(silCentre, k2));
  // Within the frame the cached value stands whatever features come along.
  EXPECT_EQ(model.stateLogLikelihood(y.data(), 4, 2), k2);

  model.resetFrame();
  EXPECT_EQ(model.frameCount(), 0);
  EXPECT_EQ(model.frameSum(), 0.0);
  EXPECT_EQ(model.frameBest(), kLogZero);
  // After the reset, the other features give a new value that matches the reference on state 9.
  const double k2y = model.stateLogLikelihood(y.data(), 4, 2);
  EXPECT_NE(k2y, k2);
  EXPECT_NEAR(k2y, AmReferenceLikelihood(model.states()[9], y), 1e-4);
  EXPECT_EQ(model.frameCount(), 1);
}

TEST(AcousticModel, CentrePhone) {
  // Worked cases: for "\"a\"" the bounds are 0 and 2, giving "a". For "\"k+-b\"" the '+' lies at 2
  // before the '-' at 3, so 2 − 3 − 1 = −2 gives "". For "" the bounds are 0 and −1, so the length
  // is −2 and the result is "".
  const struct {
    const char* name;
    const char* centre;
  } cases[] = {
      {"\"b-aa+k\"", "aa"}, {"\"b-aa\"", "aa"}, {"\"aa+k\"", "aa"},
      {"\"aa\"", "aa"},     {"\"sil\"", "sil"}, {"\"a\"", "a"},
      {"\"\"", ""},         {"", ""},           {"\"k+-b\"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AcousticModel::centrePhone(c.name), c.centre) << c.name;
  }
}

TEST(AcousticModel, PhoneSetKeepsTheFirstModelOfEachCentrePhone) {
  testsupport::TempDir dir;
  ModelFileWriter w = AmFiveModels();
  // Centre phone k again, added after "k", so k keeps index 4 as its phone's first model.
  w.addModel("\"p-k+aa\"", {{9, 10, 11}}, 0);
  ASSERT_TRUE(w.write(dir.file("named"), ModelFileLayout::kNamed));
  ASSERT_TRUE(w.write(dir.file("unnamed"), ModelFileLayout::kUnnamed));

  AcousticModel model;
  ASSERT_TRUE(model.load(dir.file("named")));
  // Starts non-empty to show that the named layout clears the list before filling it.
  std::vector<int> phones{7, 7, 7};
  BuildPhoneSet(model, &phones);
  // aa comes first at 2 (b-aa+k at 3 repeats it) and k at 4; sil and sp are skipped by index, not
  // by name.
  EXPECT_EQ(phones, (std::vector<int>{2, 4}));  // aa, k; not b-aa+k, p-k+aa, sil or sp

  // Without names there is nothing to compare: the list stays as it was.
  ASSERT_TRUE(model.load(dir.file("unnamed")));
  BuildPhoneSet(model, &phones);
  EXPECT_EQ(phones, (std::vector<int>{2, 4}));
}

TEST(AcousticModel, LogAdd) {
  const struct {
    const char* name;
    double a, b, sum;
  } cases[] = {
      {"equal terms", 0.0, 0.0, std::log(2.0)},
      {"either order", -2.0, -1.0, -1.0 + std::log(1.0 + std::exp(-1.0))},
      {"just within 1e10", -3.0, -26.0, -3.0 + std::log(1.0 + std::exp(-23.0))},
      {"below 1e10 keeps the larger", -3.0, -26.03, -3.0},
      {"larger below -5e9 is zero", -6e9, -1e10, kLogZero},
      {"larger above -5e9 stays", -4e9, -1e10, -4e9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(LogAdd(c.a, c.b), c.sum);
    // Each case runs in both orders, since LogAdd picks the larger term itself.
    EXPECT_DOUBLE_EQ(LogAdd(c.b, c.a), c.sum);
  }
}

TEST(AcousticModel, ReadsTheUnnamedLayoutByItsLastByte) {
  testsupport::TempDir dir;
  ModelFileWriter w = AmFiveModels();
  ASSERT_TRUE(w.write(dir.file("m"), ModelFileLayout::kUnnamed));
  AcousticModel model;
  ASSERT_TRUE(model.load(dir.file("m")));
  EXPECT_FALSE(model.named());
  ASSERT_EQ(model.modelCount(), 5);
  EXPECT_EQ(model.model(0).name, "");
  EXPECT_FALSE(model.model(2).vowel);
  EXPECT_EQ(model.model(4).states, (std::array<int, 3>{{9, 10, 11}}));
  EXPECT_EQ(model.silenceModel(), 0);
  EXPECT_EQ(model.shortPauseModel(), 1);
  EXPECT_EQ(model.backgroundModel(), -1);

  // A background index of 0…2^24 − 1 would end the file with 0 and select the named layout.
  w.setUnnamedIndices(0, 1, 4);
  EXPECT_EQ(w.bytes(ModelFileLayout::kUnnamed), "");
}

// Offsets in the bytes of AmSmallModel: the counts, then 2 matrices, then the states.
constexpr size_t kAmFirstStateOffset = 12 + 2 * 120;

// "sil", "sp" and "aa" over 3 states of one mixture each and 2 matrices.
ModelFileWriter AmSmallModel() {
  ModelFileWriter w;
  w.addTransitionMatrix(AmLeftToRight());
  w.addTransitionMatrix(AmLeftToRight());
  for (int s = 0; s < 3; ++s) w.addState(AmState({AmMixture(1.0f, 400 + s)}));
  w.addModel("\"sil\"", {{0, 1, 2}}, 0);
  w.addModel("\"sp\"", {{1, 1, 1}}, 1);
  w.addModel("\"aa\"", {{2, 1, 0}}, 0);
  w.setUnnamedIndices(0, 1, -1);
  return w;
}

// Writes value little-endian, low byte first, over the four bytes at offset.
void AmPutInt32(std::string* bytes, size_t offset, int32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[offset + i] = static_cast<char>(value >> (8 * i));
}

TEST(AcousticModel, RefusesDamagedFiles) {
  testsupport::TempDir dir;
  const std::string good = dir.file("good");
  ASSERT_TRUE(AmSmallModel().write(good, ModelFileLayout::kNamed));
  const std::string named = AmSmallModel().bytes(ModelFileLayout::kNamed);

  struct Case {
    std::string name;
    std::string bytes;
  };
  std::vector<Case> cases;
  // A copy of the good named file with one int32 replaced.
  auto patched = [&named](size_t offset, int32_t value) {
    std::string b = named;
    AmPutInt32(&b, offset, value);
    return b;
  };
  cases.push_back({"empty", ""});
  // Offsets 0, 4 and 8 are the model, state and matrix counts, in the order load reads them.
  cases.push_back({"negative model count", patched(0, -1)});
  cases.push_back({"negative state count", patched(4, -1)});
  cases.push_back({"negative matrix count", patched(8, -1)});
  // INT_MAX times its record size far exceeds the bytes left, so load refuses before allocating
  // anything.
  cases.push_back({"huge model count", patched(0, INT_MAX)});
  cases.push_back({"huge state count", patched(4, INT_MAX)});
  cases.push_back({"huge matrix count", patched(8, INT_MAX)});
  // The first state's five reserved int32 fill 20 bytes; its mixture count follows. The states
  // begin after 12 bytes of counts and two matrices of 4 · (5 + 25) = 120 bytes each.
  cases.push_back({"mixture count -1", patched(kAmFirstStateOffset + 20, -1)});
  cases.push_back({"huge mixture count", patched(kAmFirstStateOffset + 20, INT_MAX)});
  auto withModel = [](const std::string& name, std::array<int, 3> states, int transition,
                      ModelFileLayout layout) {
    ModelFileWriter w = AmSmallModel();
    w.addModel(name, states, transition);
    return w.bytes(layout);
  };
  // AmSmallModel has 3 states and 2 matrices, so 3 and 2 are each one past the end.
  cases.push_back({"state index = S", withModel("\"b\"", {{0, 3, 1}}, 0, ModelFileLayout::kNamed)});
  cases.push_back({"state index -1", withModel("\"b\"", {{0, 1, -1}}, 0, ModelFileLayout::kNamed)});
  cases.push_back(
      {"matrix index = T", withModel("\"b\"", {{0, 1, 2}}, 2, ModelFileLayout::kNamed)});
  cases.push_back(
      {"unnamed, state index = S", withModel("", {{3, 0, 0}}, 0, ModelFileLayout::kUnnamed)});
  // A named file in which one of sil or sp is absent, so no model carries that name.
  auto without = [](const std::string& missing) {
    ModelFileWriter w;
    w.addTransitionMatrix(AmLeftToRight());
    w.addState(AmState({AmMixture(1.0f, 1)}));
    for (const char* name : {"\"sil\"", "\"sp\"", "\"aa\""}) {
      if (name != missing) w.addModel(name, {{0, 0, 0}}, 0);
    }
    return w.bytes(ModelFileLayout::kNamed);
  };
  cases.push_back({"no sp", without("\"sp\"")});
  cases.push_back({"no sil", without("\"sil\"")});
  auto unnamedWith = [](int silence, int shortPause) {
    ModelFileWriter w = AmSmallModel();
    w.setUnnamedIndices(silence, shortPause, -1);
    return w.bytes(ModelFileLayout::kUnnamed);
  };
  // Silence index 3 equals the model count of AmSmallModel.
  cases.push_back({"unnamed, silence index = M", unnamedWith(3, 1)});
  cases.push_back({"unnamed, short-pause index -1", unnamedWith(0, -1)});
  // Shorter files of both layouts, cut at every field boundary and one byte into every field
  // (all fields are whole int32 or floats, names 5 of them), so each section is cut everywhere.
  for (ModelFileLayout layout : {ModelFileLayout::kNamed, ModelFileLayout::kUnnamed}) {
    const std::string whole = AmSmallModel().bytes(layout);
    // Sizes run 0, 1, 4, 5, 8, 9 and so on. Whichever layout the last byte of a cut file selects,
    // load must refuse it.
    for (size_t size = 0; size < whole.size(); size += size % 4 == 0 ? 1 : 3) {
      cases.push_back({(layout == ModelFileLayout::kNamed ? "named cut at " : "unnamed cut at ") +
                           std::to_string(size),
                       whole.substr(0, size)});
    }
  }

  // Each file under a name of its own: rewriting one file thousands of times waits on the disk.
  AcousticModel model;
  // Each case gets a file named after its index, so bad0 is the empty file.
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_FALSE(model.load(dir.write("bad" + std::to_string(i), cases[i].bytes)));
  }

  // A refused file leaves the model empty but keeps the special indices of the last good one.
  ASSERT_TRUE(model.load(good));
  ASSERT_EQ(model.modelCount(), 3);
  EXPECT_FALSE(model.load(dir.file("bad0")));
  EXPECT_EQ(model.modelCount(), 0);
  EXPECT_TRUE(model.states().empty());
  EXPECT_TRUE(model.transitions().empty());
  EXPECT_EQ(model.silenceModel(), 0);
  EXPECT_TRUE(model.named());
  ASSERT_TRUE(model.load(good));
  // A file that cannot be read also leaves the model empty, since load clears before reading.
  EXPECT_FALSE(model.load(dir.file("missing")));
  EXPECT_EQ(model.modelCount(), 0);
}

TEST(ModelFileWriter, RefusesWhatWouldNotReadBack) {
  ModelFileWriter longName = AmSmallModel();
  // A quote, 18 letters and a quote make 20 bytes, filling kModelNameBytes with no room for the
  // NUL that strnlen stops at; one letter fewer fits.
  longName.addModel("\"abcdefghijklmnopqr\"", {{0, 0, 0}}, 0);  // 20 bytes leave no NUL
  ModelFileWriter fits = AmSmallModel();
  fits.addModel("\"abcdefghijklmnopq\"", {{0, 0, 0}}, 0);
  ModelFileWriter highIndex = AmSmallModel();
  // In the named layout the last model's transition index ends the file, and 1 << 24 puts 1 in its
  // last byte, which would select the unnamed layout on reading.
  highIndex.addModel("\"b\"", {{0, 0, 0}}, 1 << 24);
  ModelFileWriter nul = AmSmallModel();
  // A NUL inside the name would cut it short on reading, as strnlen stops there.
  nul.addModel(std::string("\"a\0b\"", 5), {{0, 0, 0}}, 0);

  EXPECT_EQ(longName.bytes(ModelFileLayout::kNamed), "");
  EXPECT_NE(fits.bytes(ModelFileLayout::kNamed), "");
  EXPECT_EQ(highIndex.bytes(ModelFileLayout::kNamed), "");
  EXPECT_EQ(nul.bytes(ModelFileLayout::kNamed), "");
  testsupport::TempDir dir;
  EXPECT_FALSE(longName.write(dir.file("m"), ModelFileLayout::kNamed));
  // Writing into a folder that does not exist fails.
  EXPECT_FALSE(AmSmallModel().write(dir.file("no/such/folder"), ModelFileLayout::kNamed));
}

TEST(ModelFileWriter, RoundTripsSeededModels) {
  testsupport::TempDir dir;
  for (unsigned seed = 1; seed <= 20; ++seed) {
    // Odd seeds use the named layout, even seeds the unnamed one.
    const ModelFileLayout layout = seed % 2 ? ModelFileLayout::kNamed : ModelFileLayout::kUnnamed;
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    auto uniform = [&random](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    std::uniform_real_distribution<float> real(-100.0f, 100.0f);

    ModelFileWriter w;
    std::vector<ModelFileWriter::Probabilities> probabilities(uniform(1, 4));
    std::vector<std::array<int32_t, 5>> reserved(probabilities.size());
    for (size_t t = 0; t < probabilities.size(); ++t) {
      for (auto& row : probabilities[t]) {
        // About one probability in three is 0, so kLogZero entries appear in every matrix.
        for (float& p : row) p = uniform(0, 2) == 0 ? 0.0f : std::abs(real(random)) / 100.0f;
      }
      for (int32_t& v : reserved[t]) v = uniform(INT_MIN, INT_MAX);
      w.addTransitionMatrix(probabilities[t], reserved[t]);
    }
    std::vector<HmmState> states(uniform(1, 8));
    for (HmmState& s : states) {
      for (int32_t& v : s.reserved) v = uniform(INT_MIN, INT_MAX);
      // Zero to three mixtures, so empty states are written too. Weights and variances may be
      // negative, since this test only compares fields and never computes a likelihood.
      s.mixtures.resize(uniform(0, 3));
      for (GaussianMixture& g : s.mixtures) {
        g.weight = real(random);
        g.constant = real(random);
        for (float& v : g.mean) v = real(random);
        for (float& v : g.variance) v = real(random);
      }
      w.addState(s);
    }
    std::vector<HmmModel> models(uniform(2, 9));
    const int silence = uniform(0, static_cast<int>(models.size()) - 1);
    // Drawn from M − 1 values and moved past silence, so the two indices always differ.
    int shortPause = uniform(0, static_cast<int>(models.size()) - 2);
    if (shortPause >= silence) ++shortPause;
    for (size_t i = 0; i < models.size(); ++i) {
      HmmModel& m = models[i];
      if (static_cast<int>(i) == silence) {
        m.name = kSilenceModelName;
      } else if (static_cast<int>(i) == shortPause) {
        m.name = kShortPauseModelName;
      } else {
        m.name = "\"";
        // One to 17 letters between two quotes: at most 19 bytes, so a NUL still fits in the name
        // field.
        for (int c = uniform(1, 17); c > 0; --c) m.name += static_cast<char>(uniform('a', 'z'));
        m.name += "\"";
      }
      for (int& s : m.states) s = uniform(0, static_cast<int>(states.size()) - 1);
      m.transition = uniform(0, static_cast<int>(probabilities.size()) - 1);
      w.addModel(m.name, m.states, m.transition);
    }
    // Negative, so as the last int32 of the unnamed trailer its high byte is nonzero and the file
    // keeps the unnamed layout. In the named layout the file ends with a transition index below 4,
    // whose high byte is 0.
    const int background = -uniform(1, 1000);
    w.setUnnamedIndices(silence, shortPause, background);

    const std::string path = dir.file("m" + std::to_string(seed));
    ASSERT_TRUE(w.write(path, layout));
    AcousticModel model;
    ASSERT_TRUE(model.load(path));
    EXPECT_EQ(model.named(), layout == ModelFileLayout::kNamed);
    EXPECT_EQ(model.silenceModel(), silence);
    EXPECT_EQ(model.shortPauseModel(), shortPause);
    // The named layout reads no background index, and no random name here is "bghmm".
    EXPECT_EQ(model.backgroundModel(), layout == ModelFileLayout::kNamed ? -1 : background);
    ASSERT_EQ(model.transitions().size(), probabilities.size());
    for (size_t t = 0; t < probabilities.size(); ++t) {
      EXPECT_EQ(model.transitions()[t].reserved, reserved[t]);
      for (int from = 0; from < kHmmStates; ++from) {
        for (int to = 0; to < kHmmStates; ++to) {
          const float p = probabilities[t][from][to];
          // Each loaded entry is ln p rounded to float, and −1e10f where p is 0.
          EXPECT_EQ(model.transitions()[t].logProb[from][to],
                    p > 0 ? static_cast<float>(std::log(static_cast<double>(p))) : -1e10f);
        }
      }
    }
    ASSERT_EQ(model.states().size(), states.size());
    for (size_t s = 0; s < states.size(); ++s) {
      const HmmState& got = model.states()[s];
      EXPECT_EQ(got.reserved, states[s].reserved);
      ASSERT_EQ(got.mixtures.size(), states[s].mixtures.size());
      for (size_t k = 0; k < got.mixtures.size(); ++k) {
        EXPECT_EQ(got.mixtures[k].weight, states[s].mixtures[k].weight);
        EXPECT_EQ(got.mixtures[k].constant, states[s].mixtures[k].constant);
        EXPECT_EQ(got.mixtures[k].mean, states[s].mixtures[k].mean);
        EXPECT_EQ(got.mixtures[k].variance, states[s].mixtures[k].variance);
      }
    }
    ASSERT_EQ(model.modelCount(), static_cast<int>(models.size()));
    for (size_t i = 0; i < models.size(); ++i) {
      // The unnamed layout stores no names.
      EXPECT_EQ(model.model(i).name, layout == ModelFileLayout::kNamed ? models[i].name : "");
      EXPECT_EQ(model.model(i).states, models[i].states);
      EXPECT_EQ(model.model(i).transition, models[i].transition);
    }
  }
}

}  // namespace
}  // namespace SPEECH_ENGINE_NAMESPACE
