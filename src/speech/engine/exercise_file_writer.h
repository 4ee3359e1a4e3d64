#pragma once
// Builds exercise files, scrambled, in both layouts, for the tests, the exercise compiler and
// other subsystems' fixtures: the file's layout is defined here and in the loader only. Not part
// of the program. A writer belongs to one thread at a time.

#include <string>
#include <vector>

#include "speech/engine/engine_namespace.h"
#include "speech/engine/exercise_file.h"

namespace SPEECH_ENGINE_NAMESPACE {

enum class ExerciseLayout { kPlain, kTagged };

class ExerciseFileWriter {
 public:
  // The plain layout writes the item's text, words with their values (none: all 0) and model
  // indices; the tagged layout only its words, from which the loader makes the text. The word
  // count written is the number of words.
  void addItem(const ExerciseItem& item);
  // Written in the tagged layout only.
  void addPronunciation(const PronunciationEntry& entry);

  // The file, or "" when it would not read back as written. Plain layout: an empty text or one
  // holding CR LF, a word longer than kMaxExerciseWordBytes, values not one per word. Tagged
  // layout: an empty word or headword, or one holding whitespace or a NUL. Words keep their
  // "_", which the plain loader removes.
  std::string bytes(ExerciseLayout layout) const;
  // Writes bytes(layout) to path; false when they are "" or the file cannot be written.
  bool write(const std::string& path, ExerciseLayout layout) const;

  // The pieces of the layouts, for tests that build damaged files. One item's record of block 2,
  // unscrambled: n, n times (length, word, value), m, m indices; nothing checked.
  static std::string plainRecord(const ExerciseItem& item);
  // A plain file of the unscrambled blocks: each scrambled after its length.
  static std::string framePlain(const std::string& texts, const std::string& records);
  // A tagged file of the unscrambled region (item count, entry count, NUL-terminated text): the
  // tag, the region's length and the scrambled region.
  static std::string frameTagged(const std::string& region);

 private:
  std::vector<ExerciseItem> items_;
  std::vector<PronunciationEntry> pronunciations_;
};

}  // namespace SPEECH_ENGINE_NAMESPACE
