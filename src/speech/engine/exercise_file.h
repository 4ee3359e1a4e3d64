#pragma once
// Exercise files: the items a learner reads aloud, with their words and expected pronunciation,
// in the plain layout or the tagged layout that begins "QVDSFORM". Loading keeps no state and
// reads the model only; any thread, while nobody changes the model.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "speech/engine/acoustic_model.h"
#include "speech/engine/engine_namespace.h"

namespace SPEECH_ENGINE_NAMESPACE {

constexpr char kTaggedExerciseTag[] = "QVDSFORM";  // the first 8 bytes of a tagged file
constexpr int kTaggedExerciseTagBytes = 8;
constexpr int kMaxExerciseWordBytes = 99;

struct ExerciseItem {
  std::string text;                 // as shown; in the tagged layout every word followed by a space
  int wordCount = 0;                // as the file declares it
  std::vector<std::string> words;   // "_" removed (plain layout)
  std::vector<int32_t> wordValues;  // one per word in the plain layout; scoring ignores them
  std::vector<int> modelIndices;    // plain layout: the expected models, sil and sp included
  float score = -1.0f;              // −1 until scored, then the item score × 100
};

// One pronunciation of a word (tagged layout): its models without sil and sp. Entries sharing a
// headword are alternatives.
struct PronunciationEntry {
  std::string headword;
  std::vector<int> modelIndices;
};

struct LoadedExercise {
  // The number of items; 0 on a format error (the lists keep what was read before it); 1 with
  // empty lists when the file cannot be opened (the layout flag then means nothing, and a caller
  // keeping one leaves it as it was).
  int result = 0;
  std::vector<ExerciseItem> items;
  std::vector<PronunciationEntry> pronunciations;  // tagged layout only
  bool tagged = false;  // the file was read completely in the tagged layout
};

// Reads the exercise file at path. In the tagged layout the entries lose the silence and
// short-pause indices of model; without a model (the engine not started) they keep every index.
// Every length, count and text is read within the file: a length or count running past its
// region or out of range (negative; in the plain layout above the block's length), a
// plain-layout word longer than kMaxExerciseWordBytes, a tagged text without its NUL or with
// fewer fields than its counts announce stops the load with result 0.
LoadedExercise LoadExerciseFile(const std::string& path, const AcousticModel* model);

// Scrambles or unscrambles (the same operation) one body region of length bytes in place: byte
// i is XORed with byte i mod 4 (least significant first) of the (i div 4 + 1)-th output of the
// 32-bit xorshift generator x ^= x << 13, x ^= x >> 17, x ^= x << 5, seeded with
// kExerciseScrambleKey XOR length. The key's top bit keeps the seed non-zero for every length.
constexpr uint32_t kExerciseScrambleKey = 0x9E3779B9u;
void ScrambleExerciseRegion(char* data, int32_t length);

}  // namespace SPEECH_ENGINE_NAMESPACE
