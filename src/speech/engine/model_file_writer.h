#pragma once
// Builds acoustic-model files for the tests, the model trainer and other subsystems' fixtures: the
// file's layout is defined here and in the loader only. Not part of the program. A writer
// belongs to one thread at a time.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "speech/engine/acoustic_model.h"
#include "speech/engine/engine_namespace.h"

namespace SPEECH_ENGINE_NAMESPACE {

enum class ModelFileLayout { kNamed, kUnnamed };

class ModelFileWriter {
 public:
  // [from − 1][to − 1], plain probabilities: the loader takes their logs.
  using Probabilities = std::array<std::array<float, kHmmStates>, kHmmStates>;

  // Each add answers the index of what it appended. Values are written as given, indices
  // included, so that a test can name a state or matrix that does not exist.
  int addTransitionMatrix(const Probabilities& probabilities,
                          const std::array<int32_t, 5>& reserved = {});
  // The state's reserved values and mixtures; its cache is not part of the file.
  int addState(const HmmState& state);
  // name as stored, quotes included (named layout only); the states of states 2, 3 and 4.
  int addModel(const std::string& name, const std::array<int, 3>& states, int transition);
  // The three model indices that end the unnamed layout (silence, short pause, background).
  void setUnnamedIndices(int silence, int shortPause, int background);

  // The file, or "" when it would not read back as written: a name of kModelNameBytes bytes or
  // more or holding a NUL, or a last byte selecting the other layout. The named layout ends with
  // the high byte of the last model's transition index, which must be 0; the unnamed layout with
  // that of the background index, which must not be (−1, no background model, serves).
  std::string bytes(ModelFileLayout layout) const;
  // Writes bytes(layout) to path; false when they are "" or the file cannot be written.
  bool write(const std::string& path, ModelFileLayout layout) const;

 private:
  struct Matrix {
    std::array<int32_t, 5> reserved;
    Probabilities probabilities;
  };

  std::vector<Matrix> matrices_;
  std::vector<HmmState> states_;
  std::vector<HmmModel> models_;
  std::array<int, 3> unnamedIndices_{{-1, -1, -1}};
};

}  // namespace SPEECH_ENGINE_NAMESPACE
