/*
 * Turns the queued items and pronunciation entries into the bytes of an exercise file in one of
 * two layouts. bytes checks every field and returns "" on the first that would not read back, and
 * write stores only a non-empty result. The plain layout has two blocks, the CR LF-ended texts and
 * the per-item records, each length-prefixed and scrambled. The tagged layout has the tag, then
 * one scrambled region of counts and text lines.
 */
#include "speech/engine/exercise_file_writer.h"

#include <cstdint>

#include "speech/engine/binary_io.h"

namespace SPEECH_ENGINE_NAMESPACE {

namespace {

// A tagged field holding any of these would read back split in two.
constexpr char kFieldBreaks[] = " \t\n\v\f\r";

// A field of the tagged text: one or more bytes that neither split nor end the text.
bool IsTaggedField(const std::string& field) {
  return !field.empty() && field.find_first_of(kFieldBreaks) == std::string::npos &&
         field.find('\0') == std::string::npos;
}

// The region is taken by value because it is scrambled in place. The length written before it is
// its size, which scrambling leaves unchanged.
void AppendScrambled(std::string* out, std::string region) {
  const auto length = static_cast<int32_t>(region.size());
  AppendInt32(out, length);
  ScrambleExerciseRegion(region.data(), length);
  *out += region;
}

}  // namespace

void ExerciseFileWriter::addItem(const ExerciseItem& item) { items_.push_back(item); }

void ExerciseFileWriter::addPronunciation(const PronunciationEntry& entry) {
  pronunciations_.push_back(entry);
}

std::string ExerciseFileWriter::bytes(ExerciseLayout layout) const {
  if (layout == ExerciseLayout::kPlain) {
    std::string texts, records;
    for (const ExerciseItem& item : items_) {
      // CR LF ends each text in block 1, so a text containing it would read back as two texts.
      if (item.text.empty() || item.text.find("\r\n") != std::string::npos) return "";
      // Empty wordValues is allowed, and plainRecord then writes 0 for every word.
      if (!item.wordValues.empty() && item.wordValues.size() != item.words.size()) return "";
      for (const std::string& word : item.words) {
        if (word.size() > static_cast<size_t>(kMaxExerciseWordBytes)) return "";
      }
      texts += item.text;
      texts += "\r\n";
      records += plainRecord(item);
    }
    return framePlain(texts, records);
  }

  std::string region;
  AppendInt32(&region, static_cast<int32_t>(items_.size()));
  AppendInt32(&region, static_cast<int32_t>(pronunciations_.size()));
  for (const ExerciseItem& item : items_) {
    // For example, the words {"a", "b"} become the line "2 a b\n".
    region += std::to_string(item.words.size());
    for (const std::string& word : item.words) {
      if (!IsTaggedField(word)) return "";
      region += ' ';
      region += word;
    }
    region += '\n';
  }
  for (const PronunciationEntry& entry : pronunciations_) {
    if (!IsTaggedField(entry.headword)) return "";
    region += entry.headword;
    region += ' ';
    region += std::to_string(entry.modelIndices.size());
    for (int index : entry.modelIndices) {
      region += ' ';
      region += std::to_string(index);
    }
    region += '\n';
  }
  // The NUL marks the end of the text, as frameTagged's region must have it.
  region += '\0';
  return frameTagged(region);
}

bool ExerciseFileWriter::write(const std::string& path, ExerciseLayout layout) const {
  const std::string file = bytes(layout);
  // An empty result means bytes rejected the input, so nothing is written.
  return !file.empty() && WriteFileBytes(path, file);
}

std::string ExerciseFileWriter::plainRecord(const ExerciseItem& item) {
  std::string out;
  AppendInt32(&out, static_cast<int32_t>(item.words.size()));
  for (size_t w = 0; w < item.words.size(); ++w) {
    AppendInt32(&out, static_cast<int32_t>(item.words[w].size()));
    out += item.words[w];
    AppendInt32(&out, w < item.wordValues.size() ? item.wordValues[w] : 0);
  }
  AppendInt32(&out, static_cast<int32_t>(item.modelIndices.size()));
  for (int index : item.modelIndices) AppendInt32(&out, index);
  return out;
}

std::string ExerciseFileWriter::framePlain(const std::string& texts, const std::string& records) {
  std::string out;
  AppendScrambled(&out, texts);
  AppendScrambled(&out, records);
  return out;
}

std::string ExerciseFileWriter::frameTagged(const std::string& region) {
  std::string out(kTaggedExerciseTag, kTaggedExerciseTagBytes);
  AppendScrambled(&out, region);
  return out;
}

}  // namespace SPEECH_ENGINE_NAMESPACE
