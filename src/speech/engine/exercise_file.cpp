#include "speech/engine/exercise_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "speech/engine/binary_io.h"

namespace SPEECH_ENGINE_NAMESPACE {

namespace {

constexpr char kLineBreak[] = "\r\n";

// Reads the length that precedes a region and unscrambles the region into *region. False when
// the length is negative or runs past the end.
bool ReadRegion(ByteReader* in, std::string* region) {
  int32_t length = 0;
  const char* bytes = nullptr;
  if (!in->readInt32(&length) || length < 0) return false;
  if (!in->readBytes(static_cast<size_t>(length), &bytes)) return false;
  region->assign(bytes, static_cast<size_t>(length));
  ScrambleExerciseRegion(region->data(), length);
  return true;
}

// The whitespace-separated fields of the tagged layout's text, one at a time.
class FieldReader {
 public:
  explicit FieldReader(const char* text) : p_(text) {}

  // The next field, or false when the text has none left.
  bool next(std::string* field) {
    while (*p_ != '\0' && IsSpace(*p_)) ++p_;
    if (*p_ == '\0') return false;
    const char* start = p_;
    while (*p_ != '\0' && !IsSpace(*p_)) ++p_;
    field->assign(start, p_);
    return true;
  }
  // The next field as a count from 0 to INT_MAX; false when there is none or it is no count.
  bool nextCount(int* value) {
    std::string field;
    if (!next(&field)) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(field.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < 0 || v > INT_MAX) return false;
    *value = static_cast<int>(v);
    return true;
  }
  // The next field as an int; false when there is none or it is no number.
  bool nextInt(int* value) {
    std::string field;
    if (!next(&field)) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(field.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
    *value = static_cast<int>(v);
    return true;
  }

 private:
  static bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  }

  const char* p_;
};

// The tagged layout after its tag: int32 L, then L scrambled bytes holding the item count, the
// entry count and a NUL-terminated text of fields: per item n and n words, per entry a headword,
// m and m model indices. Items and entries are appended as they are read, so that a format
// error keeps what came before it.
int LoadTagged(ByteReader* in, const AcousticModel* model, LoadedExercise* out) {
  std::string region;
  if (!ReadRegion(in, &region)) return 0;
  ByteReader counts(region.data(), region.size());
  int32_t itemCount = 0, entryCount = 0;
  if (!counts.readInt32(&itemCount) || !counts.readInt32(&entryCount)) return 0;
  if (itemCount < 0 || entryCount < 0) return 0;
  const size_t textStart = counts.position();
  if (std::memchr(region.data() + textStart, '\0', region.size() - textStart) == nullptr) return 0;
  FieldReader fields(region.data() + textStart);

  for (int32_t i = 0; i < itemCount; ++i) {
    int n = 0;
    if (!fields.nextCount(&n)) return 0;
    out->items.emplace_back();
    ExerciseItem& item = out->items.back();
    item.wordCount = n;
    std::string word;
    for (int w = 0; w < n; ++w) {
      if (!fields.next(&word)) return 0;
      item.text += word;
      item.text += ' ';
      item.words.push_back(word);
    }
  }

  const int silence = model != nullptr ? model->silenceModel() : -1;
  const int shortPause = model != nullptr ? model->shortPauseModel() : -1;
  for (int32_t j = 0; j < entryCount; ++j) {
    std::string headword;
    int m = 0;
    if (!fields.next(&headword) || !fields.nextCount(&m)) return 0;
    out->pronunciations.emplace_back();
    PronunciationEntry& entry = out->pronunciations.back();
    entry.headword = headword;
    for (int k = 0; k < m; ++k) {
      int index = 0;
      if (!fields.nextInt(&index)) return 0;
      if (model != nullptr && (index == silence || index == shortPause)) continue;
      entry.modelIndices.push_back(index);
    }
  }
  out->tagged = true;
  return static_cast<int>(out->items.size());
}

// Block 1: the item texts, one per non-empty line.
void SplitItemTexts(const std::string& texts, std::vector<ExerciseItem>* items) {
  size_t start = 0;
  while (start < texts.size()) {
    size_t end = texts.find(kLineBreak, start);
    if (end == std::string::npos) end = texts.size();
    if (end > start) {
      items->emplace_back();
      items->back().text = texts.substr(start, end - start);
    }
    start = end + 2;
  }
}

// Block 2: one record per item in block 1's order, until the items or the block run out or a
// count of −1 ends it: n, n times (length, word, value), m, m model indices.
bool ReadItemRecords(const std::string& block, std::vector<ExerciseItem>* items) {
  // Counts above the block's length cannot be real; they stop the load like a truncated record.
  const auto limit = static_cast<int32_t>(block.size());
  ByteReader in(block.data(), block.size());
  for (ExerciseItem& item : *items) {
    if (in.remaining() == 0) break;
    int32_t n = 0;
    if (!in.readInt32(&n)) return false;
    if (n == -1) break;
    if (n < -1 || n > limit) return false;
    item.wordCount = n;
    for (int32_t w = 0; w < n; ++w) {
      int32_t length = 0, value = 0;
      const char* text = nullptr;
      if (!in.readInt32(&length) || length < 0 || length > kMaxExerciseWordBytes) return false;
      if (!in.readBytes(static_cast<size_t>(length), &text)) return false;
      std::string word(text, static_cast<size_t>(length));
      word.erase(std::remove(word.begin(), word.end(), '_'), word.end());
      item.words.push_back(std::move(word));
      if (!in.readInt32(&value)) return false;
      item.wordValues.push_back(value);
    }
    int32_t m = 0;
    if (!in.readInt32(&m) || m < 0 || m > limit) return false;
    for (int32_t k = 0; k < m; ++k) {
      int32_t index = 0;
      if (!in.readInt32(&index)) return false;
      item.modelIndices.push_back(index);
    }
  }
  return true;
}

int LoadPlain(ByteReader* in, LoadedExercise* out) {
  std::string block;
  if (!ReadRegion(in, &block)) return 0;
  SplitItemTexts(block, &out->items);
  if (!ReadRegion(in, &block)) return 0;
  if (!ReadItemRecords(block, &out->items)) return 0;
  return static_cast<int>(out->items.size());
}

}  // namespace

LoadedExercise LoadExerciseFile(const std::string& path, const AcousticModel* model) {
  LoadedExercise out;
  std::string bytes;
  if (!ReadFileBytes(path, &bytes)) {
    out.result = 1;
    return out;
  }
  ByteReader in(bytes.data(), bytes.size());
  const bool tagged = bytes.compare(0, kTaggedExerciseTagBytes, kTaggedExerciseTag) == 0;
  if (tagged) {
    const char* tag = nullptr;
    in.readBytes(kTaggedExerciseTagBytes, &tag);
    out.result = LoadTagged(&in, model, &out);
  } else {
    out.result = LoadPlain(&in, &out);
  }
  return out;
}

void ScrambleExerciseRegion(char* data, int32_t length) {
  uint32_t x = kExerciseScrambleKey ^ static_cast<uint32_t>(length);
  const size_t size = length > 0 ? static_cast<size_t>(length) : 0;
  for (size_t i = 0; i < size; ++i) {
    if (i % 4 == 0) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
    }
    data[i] =
        static_cast<char>(static_cast<unsigned char>(data[i]) ^ ((x >> (8 * (i % 4))) & 0xFF));
  }
}

}  // namespace SPEECH_ENGINE_NAMESPACE
