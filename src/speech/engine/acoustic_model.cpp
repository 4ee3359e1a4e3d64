#include "speech/engine/acoustic_model.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "speech/engine/binary_io.h"

namespace SPEECH_ENGINE_NAMESPACE {

namespace {

// Bytes on file: a matrix is 5 reserved int32 and 25 floats; a state at least its 6 int32 and
// per mixture a weight, a constant and 39 (mean, variance) pairs; a model 4 int32 after its name.
constexpr int64_t kMatrixBytes = 4 * (5 + kHmmStates * kHmmStates);
constexpr int64_t kStateHeadBytes = 4 * 6;
constexpr int64_t kMixtureBytes = 4 * (2 + 2 * kFeatureColumns);
constexpr int64_t kUnnamedModelBytes = 4 * 4;
constexpr int64_t kNamedModelBytes = kModelNameBytes + kUnnamedModelBytes;
constexpr int64_t kUnnamedTrailerBytes = 4 * 3;

// Mixtures lighter than this weigh nothing, and so do those whose log weight is at most
// kMixtureLogFloor (weights below about 1.01e-5).
constexpr float kMinMixtureWeight = 0.00001f;
constexpr float kMixtureLogFloor = -11.5f;

bool ReadReserved(ByteReader* in, std::array<int32_t, 5>* reserved) {
  for (int32_t& v : *reserved) {
    if (!in->readInt32(&v)) return false;
  }
  return true;
}

bool ReadMatrix(ByteReader* in, TransitionMatrix* matrix) {
  if (!ReadReserved(in, &matrix->reserved)) return false;
  for (auto& row : matrix->logProb) {
    for (float& value : row) {
      float p = 0;
      if (!in->readFloat(&p)) return false;
      value = p > 0 ? static_cast<float>(std::log(static_cast<double>(p)))
                    : static_cast<float>(kLogZero);
    }
  }
  return true;
}

bool ReadState(ByteReader* in, HmmState* state) {
  int32_t k = 0;
  if (!ReadReserved(in, &state->reserved) || !in->readInt32(&k)) return false;
  // The count is checked against the bytes left before anything is allocated for it.
  if (k < 0 || k * kMixtureBytes > static_cast<int64_t>(in->remaining())) return false;
  state->mixtures.resize(k);
  for (GaussianMixture& g : state->mixtures) in->readFloat(&g.weight);
  for (GaussianMixture& g : state->mixtures) in->readFloat(&g.constant);
  for (GaussianMixture& g : state->mixtures) {
    for (int d = 0; d < kFeatureColumns; ++d) {
      in->readFloat(&g.mean[d]);
      in->readFloat(&g.variance[d]);
    }
  }
  return true;
}

bool ReadModel(ByteReader* in, bool named, HmmModel* model) {
  if (named) {
    const char* name = nullptr;
    if (!in->readBytes(kModelNameBytes, &name)) return false;
    model->name.assign(name, strnlen(name, kModelNameBytes));
  }
  int32_t v = 0;
  for (int& state : model->states) {
    if (!in->readInt32(&v)) return false;
    state = v;
  }
  if (!in->readInt32(&v)) return false;
  model->transition = v;
  return true;
}

bool IsVowelPhone(const std::string& phone) {
  return phone.find_first_of("aeiou") != std::string::npos;
}

}  // namespace

bool AcousticModel::load(const std::string& path) {
  clear();
  std::string bytes;
  if (!ReadFileBytes(path, &bytes)) return false;
  ByteReader in(bytes.data(), bytes.size());
  int32_t m = 0, s = 0, t = 0;
  if (!in.readInt32(&m) || !in.readInt32(&s) || !in.readInt32(&t)) return false;
  if (m < 0 || s < 0 || t < 0) return false;
  // A named file ends with the high byte of the last transition index, 0 for any real model set.
  const bool named = bytes.back() == 0;

  // Every count is checked against the bytes left before its list is allocated.
  std::vector<TransitionMatrix> transitions;
  if (t * kMatrixBytes > static_cast<int64_t>(in.remaining())) return false;
  transitions.resize(t);
  for (TransitionMatrix& matrix : transitions) ReadMatrix(&in, &matrix);

  std::vector<HmmState> states;
  if (s * kStateHeadBytes > static_cast<int64_t>(in.remaining())) return false;
  states.resize(s);
  for (HmmState& state : states) {
    if (!ReadState(&in, &state)) return false;
  }

  const int64_t modelBytes = named ? kNamedModelBytes : kUnnamedModelBytes;
  const int64_t trailerBytes = named ? 0 : kUnnamedTrailerBytes;
  if (m * modelBytes + trailerBytes > static_cast<int64_t>(in.remaining())) return false;
  std::vector<HmmModel> models(m);
  for (HmmModel& model : models) {
    ReadModel(&in, named, &model);
    for (int state : model.states) {
      if (state < 0 || state >= s) return false;
    }
    if (model.transition < 0 || model.transition >= t) return false;
  }

  int silence = -1, shortPause = -1, background = -1;
  if (named) {
    for (int i = 0; i < m; ++i) {
      HmmModel& model = models[i];
      model.vowel = IsVowelPhone(centrePhone(model.name));
      if (model.name == kSilenceModelName) silence = i;
      if (model.name == kShortPauseModelName) shortPause = i;
      if (model.name == kBackgroundModelName) background = i;
    }
  } else {
    int32_t v = 0;
    in.readInt32(&v);
    silence = v;
    in.readInt32(&v);
    shortPause = v;
    in.readInt32(&v);
    background = v;  // nothing uses it, so it is taken as it is
  }
  // Every path through the decoder begins and ends in silence and joins words by short pauses.
  if (silence < 0 || silence >= m || shortPause < 0 || shortPause >= m) return false;

  transitions_ = std::move(transitions);
  states_ = std::move(states);
  models_ = std::move(models);
  silence_ = silence;
  shortPause_ = shortPause;
  background_ = background;
  named_ = named;
  return true;
}

void AcousticModel::clear() {
  states_.clear();
  states_.shrink_to_fit();
  transitions_.clear();
  transitions_.shrink_to_fit();
  models_.clear();
  models_.shrink_to_fit();
}

float AcousticModel::transitionLogProb(int m, int from, int to) const {
  assert(m >= 0 && m < modelCount());
  assert(from >= 1 && from <= kHmmStates && to >= 1 && to <= kHmmStates);
  return transitions_[models_[m].transition].logProb[from - 1][to - 1];
}

// log b(x) = LogAdd over the mixtures k of  ln w_k − ½·(C_k + Σ_d (x_d − μ_kd)² ÷ σ²_kd)
// with C_k the mixture's constant. The weight's log, each difference, each partial sum of the
// distance and its half are rounded to float, as the model was trained; mixtures of log weight
// kMixtureLogFloor or less are left out, so a state without any scores kLogZero.
double AcousticModel::stateLogLikelihood(const float* features, int m, int state) {
  assert(m >= 0 && m < modelCount());
  assert(state >= 2 && state <= 4);
  HmmState& s = states_[models_[m].states[state - 2]];
  if (s.cachedLogLikelihood != 0) return s.cachedLogLikelihood;

  double acc = kLogZero;
  for (const GaussianMixture& g : s.mixtures) {
    const float lw = g.weight < kMinMixtureWeight
                         ? static_cast<float>(kLogZero)
                         : static_cast<float>(std::log(static_cast<double>(g.weight)));
    if (lw <= kMixtureLogFloor) continue;
    float e = g.constant;
    for (int d = 0; d < kFeatureColumns; ++d) {
      const float diff = features[d] - g.mean[d];
      e += diff * diff / g.variance[d];
    }
    const float half = -0.5f * e;
    acc = LogAdd(acc, static_cast<double>(lw) + half);
  }

  s.cachedLogLikelihood = acc;
  ++frameCount_;
  frameSum_ += acc;
  if (acc > frameBest_) frameBest_ = acc;
  return acc;
}

void AcousticModel::resetFrame() {
  for (HmmState& s : states_) s.cachedLogLikelihood = 0;
  frameBest_ = kLogZero;
  frameSum_ = 0;
  frameCount_ = 0;
}

std::string AcousticModel::centrePhone(const std::string& name) {
  const size_t dash = name.find('-');
  const size_t plus = name.find('+');
  const int64_t p = dash == std::string::npos ? 0 : static_cast<int64_t>(dash);
  const int64_t q = plus == std::string::npos ? static_cast<int64_t>(name.size()) - 1
                                              : static_cast<int64_t>(plus);
  if (q - p - 1 <= 0) return "";
  return name.substr(p + 1, q - p - 1);
}

double LogAdd(double a, double b) {
  const double hi = a >= b ? a : b;
  const double lo = a >= b ? b : a;
  const double diff = lo - hi;
  if (diff < kMinLogExp) return hi < kLogSmall ? kLogZero : hi;
  return hi + std::log(1.0 + std::exp(diff));
}

void BuildPhoneSet(const AcousticModel& model, std::vector<int>* phones) {
  if (!model.named()) return;
  phones->clear();
  std::unordered_set<std::string> seen;
  for (int i = 0; i < model.modelCount(); ++i) {
    if (i == model.silenceModel() || i == model.shortPauseModel()) continue;
    if (seen.insert(AcousticModel::centrePhone(model.model(i).name)).second) phones->push_back(i);
  }
}

}  // namespace SPEECH_ENGINE_NAMESPACE
