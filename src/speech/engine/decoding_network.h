#pragma once
// The graph of model instances that the Viterbi decoder searches for one recording: a free phone
// loop, whose hub is start and end node 0, beside the item's expected pronunciation, start and
// end node 1. Built and owned by the scoring pass; one thread at a time.

#include <vector>

#include "speech/engine/engine_namespace.h"
#include "speech/engine/exercise_file.h"

namespace SPEECH_ENGINE_NAMESPACE {

// Word tag of the silence at either end of a path and of the phone-loop hub; loop members carry 0.
constexpr int kNoWordTag = -1;

struct NetworkNode {
  int model = 0;                // index into the acoustic model's models
  std::vector<int> successors;  // node indices
  int wordTag = kNoWordTag;     // the word's position in the item, or kNoWordTag
};

class DecodingNetwork {
 public:
  // Appends a node without edges and answers its index (0, 1, …).
  int addNode(int model, int tag);

  // A hub node (hubModel, kNoWordTag), appended to the start and the end nodes, and one member
  // (tag 0) per phone other than excludedModel, with an edge to and one from the hub. Adds
  // nothing for an empty phone list.
  void addPhoneLoop(const std::vector<int>& phones, int hubModel, int excludedModel);

  // The plain layout's path: one node per model in a chain, the first tagged kNoWordTag and
  // appended to the start nodes, the last appended to the end nodes. The words are counted from
  // 0 and each short-pause node carries the word before it, so a closing silence after the last
  // short pause carries the word count. Adds nothing for an empty sequence or one naming a model
  // outside 0…modelCount − 1: the item then cannot be aligned.
  void addItemPath(const std::vector<int>& models, int shortPauseModel, int modelCount);

  // The tagged layout's path: a silence start node, per word a parallel branch for each
  // pronunciation whose headword equals the word (case-sensitive) ending in the word's
  // short-pause node, and a silence end node. An entry naming a model outside 0…modelCount − 1
  // adds no branch. Adds nothing when a word is left without a branch, which the item then
  // could not reach its end through: such an item cannot be aligned.
  void addPronunciationPath(const ExerciseItem& item,
                            const std::vector<PronunciationEntry>& pronunciations, int silenceModel,
                            int shortPauseModel, int modelCount);

  // An answer item's path for the scoring library, whose items compete in one search: a
  // silence start node; per word a boundary short-pause node tagged with the word's position and
  // from it one chain per entry whose headword equals the word (case-sensitive), each running
  // into the next word's boundary; after the last word a new end node (a short pause without a
  // word) and a closing silence. An entry without models, or naming a model outside
  // 0…modelCount − 1, adds no chain. Always adds one start and one end node, so that after the
  // phone loop the k-th path is start and end node k; a word without a chain leaves that end
  // node unreachable.
  void addTemplatePath(const ExerciseItem& item, const std::vector<PronunciationEntry>& entries,
                       int silenceModel, int shortPauseModel, int modelCount);

  const std::vector<NetworkNode>& nodes() const { return nodes_; }
  const std::vector<int>& startNodes() const { return startNodes_; }
  const std::vector<int>& endNodes() const { return endNodes_; }

 private:
  void addEdge(int from, int to) { nodes_[from].successors.push_back(to); }

  std::vector<NetworkNode> nodes_;
  std::vector<int> startNodes_;
  std::vector<int> endNodes_;
};

}  // namespace SPEECH_ENGINE_NAMESPACE
