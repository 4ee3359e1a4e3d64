/*
 * Collects an HMM model set in memory and writes it out as bytes in one of two layouts. Each add
 * call appends a transition matrix, state or model and answers the new entry's position; models
 * carry those positions as their state and transition indices, and bytes writes them as they are.
 * bytes emits three counts, then every matrix, state and model in insertion order, and in the
 * unnamed layout three more indices. It answers an empty string for anything it cannot encode, and
 * write then writes nothing.
 */
#include "speech/engine/model_file_writer.h"

#include "speech/engine/binary_io.h"

namespace SPEECH_ENGINE_NAMESPACE {

int ModelFileWriter::addTransitionMatrix(const Probabilities& probabilities,
                                         const std::array<int32_t, 5>& reserved) {
  matrices_.push_back(Matrix{reserved, probabilities});
  return static_cast<int>(matrices_.size()) - 1;
}

int ModelFileWriter::addState(const HmmState& state) {
  states_.push_back(state);
  return static_cast<int>(states_.size()) - 1;
}

int ModelFileWriter::addModel(const std::string& name, const std::array<int, 3>& states,
                              int transition) {
  HmmModel model;
  model.name = name;
  model.states = states;
  model.transition = transition;
  models_.push_back(model);
  return static_cast<int>(models_.size()) - 1;
}

// Used only by the unnamed layout, which appends these three after the models; the named layout
// ignores them.
void ModelFileWriter::setUnnamedIndices(int silence, int shortPause, int background) {
  unnamedIndices_ = {{silence, shortPause, background}};
}

std::string ModelFileWriter::bytes(ModelFileLayout layout) const {
  const bool named = layout == ModelFileLayout::kNamed;
  std::string out;
  AppendInt32(&out, static_cast<int32_t>(models_.size()));
  AppendInt32(&out, static_cast<int32_t>(states_.size()));
  AppendInt32(&out, static_cast<int32_t>(matrices_.size()));
  for (const Matrix& matrix : matrices_) {
    for (int32_t v : matrix.reserved) AppendInt32(&out, v);
    for (const auto& row : matrix.probabilities) {
      for (float p : row) AppendFloat(&out, p);
    }
  }
  for (const HmmState& state : states_) {
    for (int32_t v : state.reserved) AppendInt32(&out, v);
    AppendInt32(&out, static_cast<int32_t>(state.mixtures.size()));
    // Each state writes all its mixture weights, then all constants, then for each mixture the
    // mean and variance of every one of the kFeatureColumns dimensions, in pairs.
    for (const GaussianMixture& g : state.mixtures) AppendFloat(&out, g.weight);
    for (const GaussianMixture& g : state.mixtures) AppendFloat(&out, g.constant);
    for (const GaussianMixture& g : state.mixtures) {
      for (int d = 0; d < kFeatureColumns; ++d) {
        AppendFloat(&out, g.mean[d]);
        AppendFloat(&out, g.variance[d]);
      }
    }
  }
  for (const HmmModel& model : models_) {
    if (named) {
      // A name must be shorter than kModelNameBytes and contain no NUL, so the zero padding always
      // leaves at least one terminating zero and the name reads back unchanged.
      if (model.name.size() >= static_cast<size_t>(kModelNameBytes) ||
          model.name.find('\0') != std::string::npos) {
        return "";
      }
      std::string name = model.name;
      name.resize(kModelNameBytes, '\0');
      out += name;
    }
    for (int state : model.states) AppendInt32(&out, state);
    AppendInt32(&out, model.transition);
  }
  if (!named) {
    for (int index : unnamedIndices_) AppendInt32(&out, index);
  }
  // The loader tells the layouts apart by the last byte alone.
  if ((out.back() == 0) != named) return "";
  return out;
}

bool ModelFileWriter::write(const std::string& path, ModelFileLayout layout) const {
  const std::string file = bytes(layout);
  // An empty answer means bytes refused the model set, and WriteFileBytes is then not called.
  return !file.empty() && WriteFileBytes(path, file);
}

}  // namespace SPEECH_ENGINE_NAMESPACE
