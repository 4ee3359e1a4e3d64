#pragma once
// The acoustic model: five-state left-to-right HMMs (entry 1 and exit 5 emit nothing) with
// diagonal Gaussian-mixture states over the front end's features, loaded from the model file.
// The engine owns one; one caller at a time (the per-frame cache makes even reading a write).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "speech/engine/engine_namespace.h"
#include "speech/engine/front_end.h"

namespace SPEECH_ENGINE_NAMESPACE {

// Log-domain zero and its guards: ln of a sum is ln of its larger term once the other lies more
// than kMinLogExp below it (a factor of 1e10); sums below kLogSmall stay zero.
constexpr double kLogZero = -1e10;
constexpr double kLogSmall = -5e9;
constexpr double kMinLogExp = -23.025850929940457;  // −ln 1e10

constexpr int kHmmStates = 5;  // states 1…5; 2, 3 and 4 emit
constexpr int kModelNameBytes = 20;

// Model names carry their quote characters as the file stores them.
constexpr char kSilenceModelName[] = "\"sil\"";
constexpr char kShortPauseModelName[] = "\"sp\"";
constexpr char kBackgroundModelName[] = "\"bghmm\"";

struct GaussianMixture {
  float weight = 0;
  float constant = 0;  // the normalising term, added to the distance before halving
  std::array<float, kFeatureColumns> mean{};
  std::array<float, kFeatureColumns> variance{};
};

struct HmmState {
  std::array<int32_t, 5> reserved{};  // kept as read, never interpreted
  std::vector<GaussianMixture> mixtures;
  double cachedLogLikelihood = 0;  // of the current frame; 0 = not computed yet
};

struct TransitionMatrix {
  std::array<int32_t, 5> reserved{};  // kept as read, never interpreted
  // ln p rounded to float (kLogZero for p = 0), [from − 1][to − 1].
  std::array<std::array<float, kHmmStates>, kHmmStates> logProb{};
};

struct HmmModel {
  std::string name;             // as stored, quotes included; empty in the unnamed layout
  std::array<int, 3> states{};  // indices into the state list of states 2, 3 and 4
  int transition = 0;           // index into the transition list
  bool vowel = false;           // its centre phone holds a, e, i, o or u (named layout)
};

class AcousticModel {
 public:
  // Replaces the model by the file at path, in the named layout when its last byte is 0 and
  // in the unnamed layout otherwise. False, leaving the model empty, when the file cannot be
  // read, is shorter than its counts announce, has a negative count, a model naming a state or
  // transition outside its list, or no silence or short-pause model (named layout: no model of
  // that name; unnamed layout: an index outside the model list). Whatever the file says,
  // nothing is read past its end and nothing is allocated beyond what its size can hold.
  // The three special indices and the layout flag change only when a file is accepted.
  bool load(const std::string& path);
  // Empties the states, transitions and models.
  void clear();

  // The log probability of moving from state from to state to (1…5) in model m.
  float transitionLogProb(int m, int from, int to) const;
  // The log likelihood of one frame (kFeatureColumns values) in state 2, 3 or 4 of model m,
  // computed once per frame and state; counted into the frame's statistics when computed.
  double stateLogLikelihood(const float* features, int m, int state);
  // Starts a frame: forgets every cached likelihood and the frame's statistics.
  void resetFrame();

  int modelCount() const { return static_cast<int>(models_.size()); }
  const HmmModel& model(int i) const { return models_[i]; }
  const std::vector<HmmState>& states() const { return states_; }
  const std::vector<TransitionMatrix>& transitions() const { return transitions_; }

  // Indices of the models "sil", "sp" and "bghmm"; −1 before the first accepted file and for a
  // background model the named layout does not hold.
  int silenceModel() const { return silence_; }
  int shortPauseModel() const { return shortPause_; }
  int backgroundModel() const { return background_; }
  // The accepted file carried model names.
  bool named() const { return named_; }

  // Since the last resetFrame: the best state log likelihood computed (kLogZero when none), their
  // sum and their number.
  double frameBest() const { return frameBest_; }
  double frameSum() const { return frameSum_; }
  int frameCount() const { return frameCount_; }

  // The phone in the middle of a model name: between the first '-' (or the first character)
  // and the first '+' (or the last character), so "b-aa+k", "b-aa", "aa+k" and "aa" all give
  // aa. "" when nothing lies between them.
  static std::string centrePhone(const std::string& name);

 private:
  int silence_ = -1;
  int shortPause_ = -1;
  int background_ = -1;
  bool named_ = false;
  std::vector<HmmState> states_;
  std::vector<TransitionMatrix> transitions_;
  std::vector<HmmModel> models_;
  double frameBest_ = kLogZero;
  double frameSum_ = 0;
  int frameCount_ = 0;
};

// ln(e^a + e^b) without leaving the log domain; kLogZero stays zero.
double LogAdd(double a, double b);

// Replaces *phones by one model index per distinct centre phone, the first model in file order
// that has it, leaving out the silence and short-pause models. Does nothing for a model loaded
// from the unnamed layout, which gives no names to compare.
void BuildPhoneSet(const AcousticModel& model, std::vector<int>* phones);

}  // namespace SPEECH_ENGINE_NAMESPACE
