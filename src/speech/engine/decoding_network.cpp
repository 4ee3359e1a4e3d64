/*
 * Builds the decoder's search graph by appending nodes with addNode and linking them with addEdge,
 * while each path builder records its entry and exit nodes in startNodes_ and endNodes_. Node
 * indices are positions in nodes_, so the order of the add calls fixes every index and path
 * position. addItemPath and addPronunciationPath validate everything before adding a node, so a
 * rejected path leaves the network untouched; addTemplatePath always adds its start and end nodes.
 */
#include "speech/engine/decoding_network.h"

#include <algorithm>

namespace SPEECH_ENGINE_NAMESPACE {

namespace {

// True for an empty list, so an entry without models passes every check that uses this.
bool AllModelsKnown(const std::vector<int>& models, int modelCount) {
  return std::all_of(models.begin(), models.end(),
                     [modelCount](int m) { return m >= 0 && m < modelCount; });
}

}  // namespace

int DecodingNetwork::addNode(int model, int tag) {
  NetworkNode node;
  node.model = model;
  node.wordTag = tag;
  nodes_.push_back(std::move(node));
  return static_cast<int>(nodes_.size()) - 1;
}

void DecodingNetwork::addPhoneLoop(const std::vector<int>& phones, int hubModel,
                                   int excludedModel) {
  if (phones.empty()) return;
  const int hub = addNode(hubModel, kNoWordTag);
  startNodes_.push_back(hub);
  endNodes_.push_back(hub);
  for (int phone : phones) {
    // A phone equal to excludedModel gets no member node, so the hub's own model is not repeated
    // inside the loop.
    if (phone == excludedModel) continue;
    const int member = addNode(phone, 0);
    addEdge(hub, member);
    addEdge(member, hub);
  }
}

void DecodingNetwork::addItemPath(const std::vector<int>& models, int shortPauseModel,
                                  int modelCount) {
  // The check runs before any node is added, so a rejected sequence leaves the existing nodes and
  // start and end lists unchanged.
  if (models.empty() || !AllModelsKnown(models, modelCount)) return;
  int previous = addNode(models[0], kNoWordTag);
  startNodes_.push_back(previous);
  int word = 0;
  for (size_t i = 1; i < models.size(); ++i) {
    const int node = addNode(models[i], word);
    addEdge(previous, node);
    // The counter moves only after the short pause is tagged; e.g. sil h ay sp dh eh r sp sil
    // gives tags -1 0 0 0 1 1 1 1 2.
    if (models[i] == shortPauseModel) ++word;
    previous = node;
  }
  endNodes_.push_back(previous);
}

void DecodingNetwork::addPronunciationPath(const ExerciseItem& item,
                                           const std::vector<PronunciationEntry>& pronunciations,
                                           int silenceModel, int shortPauseModel, int modelCount) {
  // The usable entries of each word, checked before anything is added.
  std::vector<std::vector<const PronunciationEntry*>> branches(item.words.size());
  for (size_t i = 0; i < item.words.size(); ++i) {
    for (const PronunciationEntry& entry : pronunciations) {
      // An entry without models is accepted here, and its branch then links previous straight to
      // the pause.
      if (entry.headword == item.words[i] && AllModelsKnown(entry.modelIndices, modelCount)) {
        branches[i].push_back(&entry);
      }
    }
    // Returning here adds nothing, because no node has been created yet.
    if (branches[i].empty()) return;
  }

  const int start = addNode(silenceModel, kNoWordTag);
  startNodes_.push_back(start);
  int previous = start;
  for (size_t i = 0; i < branches.size(); ++i) {
    const int tag = static_cast<int>(i);
    const int pause = addNode(shortPauseModel, tag);
    for (const PronunciationEntry* entry : branches[i]) {
      int last = previous;
      for (int model : entry->modelIndices) {
        const int node = addNode(model, tag);
        addEdge(last, node);
        last = node;
      }
      addEdge(last, pause);
    }
    previous = pause;
  }
  const int end = addNode(silenceModel, kNoWordTag);
  endNodes_.push_back(end);
  addEdge(previous, end);
}

void DecodingNetwork::addTemplatePath(const ExerciseItem& item,
                                      const std::vector<PronunciationEntry>& entries,
                                      int silenceModel, int shortPauseModel, int modelCount) {
  const int start = addNode(silenceModel, kNoWordTag);
  startNodes_.push_back(start);
  // The nodes that run into what comes next: the start, then the last node of each chain.
  std::vector<int> open = {start};
  for (size_t i = 0; i < item.words.size(); ++i) {
    const int tag = static_cast<int>(i);
    const int boundary = addNode(shortPauseModel, tag);
    // When the previous word produced no chain, open is empty and this boundary gets no incoming
    // edge, so the rest of the path stays unreachable yet keeps its start and end positions.
    for (int from : open) addEdge(from, boundary);
    open.clear();
    for (const PronunciationEntry& entry : entries) {
      if (entry.headword != item.words[i] || entry.modelIndices.empty() ||
          !AllModelsKnown(entry.modelIndices, modelCount)) {
        continue;
      }
      int previous = boundary;
      for (int model : entry.modelIndices) {
        const int node = addNode(model, tag);
        addEdge(previous, node);
        previous = node;
      }
      open.push_back(previous);
    }
  }
  const int end = addNode(shortPauseModel, kNoWordTag);
  endNodes_.push_back(end);
  for (int from : open) addEdge(from, end);
  // The closing silence follows the end node but is not recorded as an end node itself.
  addEdge(end, addNode(silenceModel, kNoWordTag));
}

}  // namespace SPEECH_ENGINE_NAMESPACE
