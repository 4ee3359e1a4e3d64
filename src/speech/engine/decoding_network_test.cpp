#include "speech/engine/decoding_network.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SPEECH_ENGINE_NAMESPACE {
namespace {

// Model indices of a small model set.
enum DnModel {
  kDnSil = 0,
  kDnSp,
  kDnP,
  kDnQ,
  kDnH,
  kDnAy,
  kDnDh,
  kDnEh,
  kDnR,
  kDnIy,
  kDnD,
  kDnCount
};

struct DnNode {
  int model;
  int tag;
  std::vector<int> successors;
};

std::vector<DnNode> DnNodes(const DecodingNetwork& network) {
  std::vector<DnNode> out;
  for (const NetworkNode& n : network.nodes()) out.push_back({n.model, n.wordTag, n.successors});
  return out;
}

void DnExpectNodes(const DecodingNetwork& network, const std::vector<DnNode>& expected) {
  const std::vector<DnNode> actual = DnNodes(network);
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].model, expected[i].model) << "node " << i;
    EXPECT_EQ(actual[i].tag, expected[i].tag) << "node " << i;
    EXPECT_EQ(actual[i].successors, expected[i].successors) << "node " << i;
  }
}

TEST(DecodingNetwork, PhoneLoopHubIsStartAndEndAndSkipsTheExcludedModel) {
  DecodingNetwork network;
  network.addPhoneLoop({kDnP, kDnQ, kDnSp}, kDnSp, kDnSp);
  DnExpectNodes(network, {{kDnSp, -1, {1, 2}}, {kDnP, 0, {0}}, {kDnQ, 0, {0}}});
  EXPECT_EQ(network.startNodes(), std::vector<int>{0});
  EXPECT_EQ(network.endNodes(), std::vector<int>{0});

  DecodingNetwork empty;
  empty.addPhoneLoop({}, kDnSp, kDnSp);
  EXPECT_TRUE(empty.nodes().empty());
  EXPECT_TRUE(empty.startNodes().empty());
}

TEST(DecodingNetwork, ItemPathTagsEachWordUpToItsShortPause) {
  DecodingNetwork network;
  network.addPhoneLoop({kDnP, kDnQ}, kDnSp, kDnSp);
  network.addItemPath({kDnSil, kDnH, kDnAy, kDnSp, kDnDh, kDnEh, kDnR, kDnSp, kDnSil}, kDnSp,
                      kDnCount);

  const std::vector<int> tags = {-1, 0, 0, 0, 1, 1, 1, 1, 2};
  ASSERT_EQ(network.nodes().size(), 3 + tags.size());
  for (size_t i = 0; i < tags.size(); ++i) {
    const NetworkNode& node = network.nodes()[3 + i];
    EXPECT_EQ(node.wordTag, tags[i]) << "position " << i;
    const std::vector<int> next =
        i + 1 < tags.size() ? std::vector<int>{static_cast<int>(4 + i)} : std::vector<int>{};
    EXPECT_EQ(node.successors, next) << "position " << i;
  }
  EXPECT_EQ(network.startNodes(), (std::vector<int>{0, 3}));
  EXPECT_EQ(network.endNodes(), (std::vector<int>{0, 11}));
}

TEST(DecodingNetwork, ItemPathThatCannotBeBuiltAddsNothing) {
  const std::vector<std::vector<int>> sequences = {
      {}, {kDnSil, kDnH, kDnCount, kDnSil}, {kDnSil, -1, kDnSil}};
  for (const std::vector<int>& sequence : sequences) {
    DecodingNetwork network;
    network.addPhoneLoop({kDnP}, kDnSp, kDnSp);
    network.addItemPath(sequence, kDnSp, kDnCount);
    EXPECT_EQ(network.nodes().size(), 2u) << sequence.size() << " models";
    EXPECT_EQ(network.startNodes().size(), 1u);
    EXPECT_EQ(network.endNodes().size(), 1u);
  }
}

TEST(DecodingNetwork, PronunciationsBranchAndJoinAtTheWordsShortPause) {
  ExerciseItem item;
  item.words = {"read", "it"};
  item.wordCount = 2;
  const std::vector<PronunciationEntry> entries = {
      {"it", {kDnIy, kDnD}},         {"read", {kDnR, kDnIy, kDnD}}, {"Read", {kDnH}},
      {"read", {kDnR, kDnEh, kDnD}}, {"read", {kDnR, kDnCount}},  // names no model: no branch
  };
  DecodingNetwork network;
  network.addPronunciationPath(item, entries, kDnSil, kDnSp, kDnCount);

  DnExpectNodes(network, {
                             {kDnSil, -1, {2, 5}},  // 0: start, into both branches of "read"
                             {kDnSp, 0, {9}},       // 1: after "read", into "it"
                             {kDnR, 0, {3}},        // 2…4: r iy d
                             {kDnIy, 0, {4}},
                             {kDnD, 0, {1}},
                             {kDnR, 0, {6}},  // 5…7: r eh d
                             {kDnEh, 0, {7}},
                             {kDnD, 0, {1}},
                             {kDnSp, 1, {11}},  // 8: after "it"
                             {kDnIy, 1, {10}},  // 9, 10: iy d
                             {kDnD, 1, {8}},
                             {kDnSil, -1, {}},  // 11: end
                         });
  EXPECT_EQ(network.startNodes(), std::vector<int>{0});
  EXPECT_EQ(network.endNodes(), std::vector<int>{11});
}

TEST(DecodingNetwork, EntryWithoutModelsJoinsTheShortPauseDirectly) {
  ExerciseItem item;
  item.words = {"uh"};
  DecodingNetwork network;
  network.addPronunciationPath(item, {{"uh", {}}}, kDnSil, kDnSp, kDnCount);
  DnExpectNodes(network, {{kDnSil, -1, {1}}, {kDnSp, 0, {2}}, {kDnSil, -1, {}}});
}

// A word that no usable entry spells would leave the end unreachable; the path is not built, so
// the item has no path to align (start and end position 1 stay missing).
TEST(DecodingNetwork, WordWithoutUsableEntryAddsNoPath) {
  ExerciseItem item;
  item.words = {"read", "it"};
  const std::vector<std::vector<PronunciationEntry>> cases = {
      {{"read", {kDnR, kDnIy, kDnD}}},                      // "it" has no entry
      {{"read", {kDnR, kDnIy, kDnD}}, {"It", {kDnIy}}},     // nor one in another case
      {{"read", {kDnR, kDnIy, kDnD}}, {"it", {kDnCount}}},  // its only entry names no model
      {{"read", {kDnR, -1, kDnD}}, {"it", {kDnIy, kDnD}}},  // nor does that of "read"
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    DecodingNetwork network;
    network.addPhoneLoop({kDnP}, kDnSp, kDnSp);
    network.addPronunciationPath(item, cases[i], kDnSil, kDnSp, kDnCount);
    EXPECT_EQ(network.nodes().size(), 2u) << "case " << i;
    EXPECT_EQ(network.startNodes().size(), 1u) << "case " << i;
    EXPECT_EQ(network.endNodes().size(), 1u) << "case " << i;
  }
}

// The scoring library's items compete after the phone loop: each path adds exactly one start and
// one end node, so item k is position k + 1 even when its end cannot be reached. Unlike
// addPronunciationPath, the short pause opens each word, an entry without models adds nothing
// (rather than linking through), and the end node is a short pause followed by a silence.
TEST(DecodingNetwork, TemplatePathsKeepOnePositionPerItem) {
  ExerciseItem readIt;
  readIt.words = {"read", "it"};
  readIt.wordCount = 2;
  ExerciseItem uh;
  uh.words = {"uh"};
  uh.wordCount = 1;
  const ExerciseItem nothing;
  const std::vector<PronunciationEntry> entries = {
      {"it", {kDnIy, kDnD}},
      {"read", {kDnR, kDnIy, kDnD}},
      {"Read", {kDnH}},
      {"read", {}},  // no models: no chain
      {"read", {kDnR, kDnEh, kDnD}},
      {"read", {kDnR, kDnCount}},  // names no model: no chain
      {"uh", {}},
  };
  DecodingNetwork network;
  network.addPhoneLoop({kDnP, kDnQ}, kDnSp, kDnSp);
  network.addTemplatePath(readIt, entries, kDnSil, kDnSp, kDnCount);
  network.addTemplatePath(uh, entries, kDnSil, kDnSp, kDnCount);
  network.addTemplatePath(nothing, entries, kDnSil, kDnSp, kDnCount);

  DnExpectNodes(network, {
                             {kDnSp, -1, {1, 2}},  // 0: the phone loop's hub
                             {kDnP, 0, {0}},       // 1
                             {kDnQ, 0, {0}},       // 2
                             {kDnSil, -1, {4}},    // 3: "read it" starts
                             {kDnSp, 0, {5, 8}},   // 4: before "read", into both branches
                             {kDnR, 0, {6}},       // 5: r iy d
                             {kDnIy, 0, {7}},      // 6
                             {kDnD, 0, {11}},      // 7
                             {kDnR, 0, {9}},       // 8: r eh d
                             {kDnEh, 0, {10}},     // 9
                             {kDnD, 0, {11}},      // 10
                             {kDnSp, 1, {12}},     // 11: before "it"
                             {kDnIy, 1, {13}},     // 12: iy d
                             {kDnD, 1, {14}},      // 13
                             {kDnSp, -1, {15}},    // 14: the item's end
                             {kDnSil, -1, {}},     // 15: closing silence
                             {kDnSil, -1, {17}},   // 16: "uh" starts
                             {kDnSp, 0, {}},       // 17: before "uh", which has no chain
                             {kDnSp, -1, {19}},    // 18: its end, out of reach
                             {kDnSil, -1, {}},     // 19
                             {kDnSil, -1, {21}},   // 20: the item without words
                             {kDnSp, -1, {22}},    // 21: its end
                             {kDnSil, -1, {}},     // 22
                         });
  EXPECT_EQ(network.startNodes(), (std::vector<int>{0, 3, 16, 20}));
  EXPECT_EQ(network.endNodes(), (std::vector<int>{0, 14, 18, 21}));

  // The program's path for the same "uh" links the empty entry through to its end.
  DecodingNetwork program;
  program.addPronunciationPath(uh, entries, kDnSil, kDnSp, kDnCount);
  DnExpectNodes(program, {{kDnSil, -1, {1}}, {kDnSp, 0, {2}}, {kDnSil, -1, {}}});
}

}  // namespace
}  // namespace SPEECH_ENGINE_NAMESPACE
