/*
 * Tests LoadExerciseFile and ExerciseFileWriter on files built in a temporary folder. They check
 * what each layout yields when whole, where a load stops on damage and what it keeps, and that the
 * writer refuses what the reader would read back differently. Damaged files are built by framing
 * hand-made records or regions with the writer's own framing helpers, so the damage sits exactly
 * inside a region. A byte-by-byte truncation test and seeded round trips cover what the hand-made
 * cases do not.
 */
#include "speech/engine/exercise_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "speech/engine/binary_io.h"
#include "speech/engine/exercise_file_writer.h"
#include "speech/engine/model_file_writer.h"
#include "tests/support/temp_dir.h"

namespace SPEECH_ENGINE_NAMESPACE {
namespace {

std::string ExInt32(int32_t value) {
  std::string out;
  AppendInt32(&out, value);
  return out;
}

// A plain record of block 2 built field by field: n, then (length, bytes, value) per word, then
// m and the indices; ExInt32 puts in whatever a test wants to damage.
std::string ExRecord(const std::vector<std::string>& words, const std::vector<int>& indices) {
  ExerciseItem item;
  item.words = words;
  item.modelIndices = indices;
  return ExerciseFileWriter::plainRecord(item);
}

ExerciseItem ExItem(const std::string& text, const std::vector<std::string>& words,
                    const std::vector<int32_t>& values, const std::vector<int>& indices) {
  ExerciseItem item;
  item.text = text;
  item.words = words;
  item.wordValues = values;
  item.modelIndices = indices;
  return item;
}

// The region of a tagged file: the two counts and the text, NUL-terminated unless told not.
std::string ExRegion(int32_t items, int32_t entries, const std::string& text, bool nul = true) {
  std::string region = ExInt32(items) + ExInt32(entries) + text;
  if (nul) region += '\0';
  return region;
}

// sil = 0, sp = 1, aa = 2, k = 3.
void ExWriteModel(const std::string& path) {
  ModelFileWriter w;
  ModelFileWriter::Probabilities p{};
  // A chain in which each row sends all its probability to the next state.
  p[0][1] = p[1][2] = p[2][3] = p[3][4] = 1.0f;
  w.addTransitionMatrix(p);
  HmmState state;
  state.mixtures.resize(1);
  state.mixtures[0].weight = 1.0f;
  state.mixtures[0].variance.fill(1.0f);
  w.addState(state);
  // Names are written with their quote characters; the tagged tests rely on sil and sp landing at
  // indices 0 and 1.
  for (const char* name : {"\"sil\"", "\"sp\"", "\"aa\"", "\"k\""})
    w.addModel(name, {{0, 0, 0}}, 0);
  ASSERT_TRUE(w.write(path, ModelFileLayout::kNamed));
}

std::vector<std::string> ExTexts(const LoadedExercise& e) {
  std::vector<std::string> texts;
  for (const ExerciseItem& item : e.items) texts.push_back(item.text);
  return texts;
}

TEST(ExerciseFile, PlainLayout) {
  testsupport::TempDir dir;
  // Three lines, records for two: the third item keeps word count 0 and no indices.
  const std::string file = ExerciseFileWriter::framePlain(
      "I can_not go\r\nyes\r\nno more\r\n",
      ExRecord({"I", "can_not", "go"}, {0, 2, 1, 3, 1, 2, 0}) + ExRecord({"yes"}, {0, 3, 0}));
  // No model is passed; the plain layout keeps its indices as written whether or not there is one.
  const LoadedExercise e = LoadExerciseFile(dir.write("plain", file), nullptr);

  EXPECT_EQ(e.result, 3);
  EXPECT_FALSE(e.tagged);
  EXPECT_TRUE(e.pronunciations.empty());
  // The block 1 text keeps its underscore; only the words read from block 2 lose it, as the next
  // checks show.
  ASSERT_EQ(ExTexts(e), (std::vector<std::string>{"I can_not go", "yes", "no more"}));
  EXPECT_EQ(e.items[0].wordCount, 3);
  EXPECT_EQ(e.items[0].words, (std::vector<std::string>{"I", "cannot", "go"}));
  // The records were built without values, yet each word still reads back a value of 0.
  EXPECT_EQ(e.items[0].wordValues, (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(e.items[0].modelIndices, (std::vector<int>{0, 2, 1, 3, 1, 2, 0}));
  EXPECT_EQ(e.items[1].words, (std::vector<std::string>{"yes"}));
  EXPECT_EQ(e.items[2].wordCount, 0);
  EXPECT_TRUE(e.items[2].words.empty());
  EXPECT_TRUE(e.items[2].modelIndices.empty());
  // Loading never sets a score; −1 marks an item not yet scored.
  for (const ExerciseItem& item : e.items) EXPECT_EQ(item.score, -1.0f);
}

TEST(ExerciseFile, PlainLinesAndRecordEnds) {
  testsupport::TempDir dir;
  const struct {
    const char* name;
    std::string texts;
    std::string records;
    // The load's answer, which here is the number of lines that made items.
    int result;
    std::vector<std::string> itemTexts;
    std::vector<int> wordCounts;
  } cases[] = {
      {"empty lines make no item", "a\r\n\r\nb\r\n\r\n", "", 2, {"a", "b"}, {0, 0}},
      {"only line breaks", "\r\n\r\n", "", 0, {}, {}},
      {"last line without a break", "a\r\nb", "", 2, {"a", "b"}, {0, 0}},
      {"a bare LF stays in the text", "a\nb\r\n", "", 1, {"a\nb"}, {0}},
      {"-1 ends the records",
       "a\r\nb\r\n",
       ExRecord({"x"}, {}) + ExInt32(-1) + "junk",
       2,
       {"a", "b"},
       {1, 0}},
      {"records past the items are left",
       "a\r\n",
       ExRecord({"x"}, {}) + ExRecord({"y"}, {}),
       1,
       {"a"},
       {1}},
      {"no items, records ignored", "", ExRecord({"x"}, {}), 0, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LoadedExercise e = LoadExerciseFile(
        dir.write(c.name, ExerciseFileWriter::framePlain(c.texts, c.records)), nullptr);
    // Only line breaks give 0, the item count of an empty list. A bare LF is no break, so "a\nb"
    // is one item. After −1, the bytes that follow, here "junk", are never read.
    EXPECT_EQ(e.result, c.result);
    EXPECT_EQ(ExTexts(e), c.itemTexts);
    std::vector<int> counts;
    for (const ExerciseItem& item : e.items) counts.push_back(item.wordCount);
    // Records past the last item are left unread, and with no items the block is never walked. In
    // "-1 ends the records", the first item got 1 word from its record while the second kept 0.
    EXPECT_EQ(counts, c.wordCounts);
  }
}

TEST(ExerciseFile, DamagedPlainFilesStopWithZero) {
  testsupport::TempDir dir;
  // Three lines, so every case past block 1 keeps three items even when the load fails.
  const std::string texts = "one\r\ntwo\r\nthree\r\n";
  const std::string first = ExRecord({"one"}, {0, 2, 0});
  // Exactly kMaxExerciseWordBytes, the longest word the reader accepts; one more byte is refused.
  const std::string word99(99, 'w');
  const std::string word100(100, 'w');
  const struct {
    const char* name;
    std::string file;
    int result;
    size_t items;  // kept from block 1
    int filled;    // records read completely
  } cases[] = {
      {"empty file", "", 0, 0, 0},
      {"negative L1", ExInt32(-1) + "abc", 0, 0, 0},
      {"L1 past the end", ExInt32(100) + "abc", 0, 0, 0},
      {"no L2", ExerciseFileWriter::framePlain(texts, "").substr(0, 4 + texts.size()), 0, 3, 0},
      {"negative L2",
       ExerciseFileWriter::framePlain(texts, "").substr(0, 4 + texts.size()) + ExInt32(-5), 0, 3,
       0},
      {"L2 past the end",
       ExerciseFileWriter::framePlain(texts, "").substr(0, 4 + texts.size()) + ExInt32(9) + "ab", 0,
       3, 0},
      {"n = -2", ExerciseFileWriter::framePlain(texts, first + ExInt32(-2)), 0, 3, 1},
      {"n above L2", ExerciseFileWriter::framePlain(texts, first + ExInt32(100) + ExInt32(0)), 0, 3,
       1},
      {"huge n", ExerciseFileWriter::framePlain(texts, first + ExInt32(INT_MAX)), 0, 3, 1},
      {"word of 99 bytes", ExerciseFileWriter::framePlain(texts, ExRecord({word99}, {})), 3, 3, 1},
      {"word of 100 bytes", ExerciseFileWriter::framePlain(texts, ExRecord({word100}, {})), 0, 3,
       0},
      {"negative word length",
       ExerciseFileWriter::framePlain(texts, ExInt32(1) + ExInt32(-1) + ExInt32(0)), 0, 3, 0},
      {"word past the block",
       ExerciseFileWriter::framePlain(texts, ExInt32(1) + ExInt32(20) + "short"), 0, 3, 0},
      {"no value after the word",
       ExerciseFileWriter::framePlain(texts, ExInt32(1) + ExInt32(3) + "abc"), 0, 3, 0},
      {"no m", ExerciseFileWriter::framePlain(texts, ExInt32(0)), 0, 3, 0},
      {"m = -1", ExerciseFileWriter::framePlain(texts, ExInt32(0) + ExInt32(-1)), 0, 3, 0},
      {"huge m", ExerciseFileWriter::framePlain(texts, ExInt32(0) + ExInt32(INT_MAX)), 0, 3, 0},
      {"indices past the block",
       ExerciseFileWriter::framePlain(texts, ExInt32(0) + ExInt32(3) + ExInt32(7)), 0, 3, 0},
      {"a cut record after a whole one", ExerciseFileWriter::framePlain(texts, first + "\1\0"), 0,
       3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LoadedExercise e = LoadExerciseFile(dir.write(c.name, c.file), nullptr);
    // Every case stops with 0 except the 99-byte word, which loads all three lines. "no L2" keeps
    // the length and block 1, so the lines still split before the missing second length stops the
    // load. "n above L2" puts 100 against a block of one record plus 8 bytes.
    EXPECT_EQ(e.result, c.result);
    ASSERT_EQ(e.items.size(), c.items);
    // filled counts the leading items whose records were read whole; they keep their words even
    // when a later record fails.
    for (int i = 0; i < c.filled; ++i) EXPECT_FALSE(e.items[i].words.empty());
    // "a cut record after a whole one" ends with two bytes, too few for the next n, and the first
    // record survives intact.
    if (c.filled == 1 && c.result == 0) {
      EXPECT_EQ(e.items[0].words, (std::vector<std::string>{"one"}));
      EXPECT_EQ(e.items[0].modelIndices, (std::vector<int>{0, 2, 0}));
    }
  }
}

TEST(ExerciseFile, MissingFileGivesOne) {
  testsupport::TempDir dir;
  const LoadedExercise e = LoadExerciseFile(dir.file("missing"), nullptr);
  // Answers 1 with nothing read. An empty exercise answers 0 instead, and a one-item exercise also
  // answers 1, but with an item.
  EXPECT_EQ(e.result, 1);
  EXPECT_TRUE(e.items.empty());
  EXPECT_TRUE(e.pronunciations.empty());
}

TEST(ExerciseFile, TaggedLayout) {
  testsupport::TempDir dir;
  ExWriteModel(dir.file("model"));
  AcousticModel model;
  ASSERT_TRUE(model.load(dir.file("model")));
  const std::string path =
      dir.write("tagged", ExerciseFileWriter::frameTagged(ExRegion(
                              2, 3, "2 a b\n1\tcan_not\ncat 5 0 3 2 1 0\nhm 4 0 1 1 0\nab 0\n")));

  // Traced through the text: item 1 is "a b", item 2 the tab-separated "can_not", which keeps its
  // underscore. The indices 0 3 2 1 0 of cat lose sil (0) and sp (1), leaving 3 2. The indices 0 1
  // 1 0 of hm leave nothing, and ab declares 0 indices.
  const LoadedExercise e = LoadExerciseFile(path, &model);
  EXPECT_EQ(e.result, 2);
  EXPECT_TRUE(e.tagged);
  ASSERT_EQ(e.items.size(), 2u);
  // Every word is followed by a space, the last one too.
  EXPECT_EQ(e.items[0].text, "a b ");
  EXPECT_EQ(e.items[0].wordCount, 2);
  EXPECT_EQ(e.items[0].words, (std::vector<std::string>{"a", "b"}));
  // The tagged layout gives items no model indices; the expected models live in the entries.
  EXPECT_TRUE(e.items[0].modelIndices.empty());
  EXPECT_EQ(e.items[0].score, -1.0f);
  EXPECT_EQ(e.items[1].text, "can_not ");
  ASSERT_EQ(e.pronunciations.size(), 3u);
  EXPECT_EQ(e.pronunciations[0].headword, "cat");
  EXPECT_EQ(e.pronunciations[0].modelIndices, (std::vector<int>{3, 2}));
  EXPECT_EQ(e.pronunciations[1].headword, "hm");
  EXPECT_TRUE(e.pronunciations[1].modelIndices.empty());  // only sil and sp
  EXPECT_TRUE(e.pronunciations[2].modelIndices.empty());

  // Without a model (the engine not started) every index stays.
  const LoadedExercise bare = LoadExerciseFile(path, nullptr);
  EXPECT_EQ(bare.result, 2);
  ASSERT_EQ(bare.pronunciations.size(), 3u);
  EXPECT_EQ(bare.pronunciations[0].modelIndices, (std::vector<int>{0, 3, 2, 1, 0}));
  EXPECT_EQ(bare.pronunciations[1].modelIndices, (std::vector<int>{0, 1, 1, 0}));
}

TEST(ExerciseFile, DamagedTaggedFilesStopWithZero) {
  testsupport::TempDir dir;
  const std::string tag = kTaggedExerciseTag;
  const struct {
    const char* name;
    std::string file;
    std::vector<std::string> itemTexts;  // kept
    size_t entries;                      // kept
  } cases[] = {
      {"tag alone", tag, {}, 0},
      {"negative L", tag + ExInt32(-1) + "abcdefgh", {}, 0},
      {"L past the end", tag + ExInt32(50) + "abcdefgh", {}, 0},
      {"no counts", ExerciseFileWriter::frameTagged(ExInt32(1)), {}, 0},
      {"text without NUL", ExerciseFileWriter::frameTagged(ExRegion(1, 0, "1 a", false)), {}, 0},
      {"negative item count", ExerciseFileWriter::frameTagged(ExRegion(-1, 0, "")), {}, 0},
      {"negative entry count", ExerciseFileWriter::frameTagged(ExRegion(0, -1, "")), {}, 0},
      {"fewer words than announced",
       ExerciseFileWriter::frameTagged(ExRegion(2, 0, "2 a b\n3 c d")),
       {"a b ", "c d "},
       0},
      {"fewer items than announced",
       ExerciseFileWriter::frameTagged(ExRegion(INT_MAX, 0, "1 a\n1 b\n")),
       {"a ", "b "},
       0},
      {"word count not a number", ExerciseFileWriter::frameTagged(ExRegion(1, 0, "x a")), {}, 0},
      {"negative word count", ExerciseFileWriter::frameTagged(ExRegion(1, 0, "-1 a")), {}, 0},
      {"entry without its count",
       ExerciseFileWriter::frameTagged(ExRegion(1, 2, "1 a\nb 1 3\nc")),
       {"a "},
       1},
      {"entry with fewer indices",
       ExerciseFileWriter::frameTagged(ExRegion(0, 1, "b 9 1 2")),
       {},
       1},
      {"index not a number", ExerciseFileWriter::frameTagged(ExRegion(0, 1, "b 2 1 x")), {}, 1},
      {"fewer entries than announced",
       ExerciseFileWriter::frameTagged(ExRegion(0, INT_MAX, "b 1 3\n")),
       {},
       1},
      {"fields after the NUL are not read",
       ExerciseFileWriter::frameTagged(ExRegion(1, 0, "1") + "a"),
       {""},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The INT_MAX counts show that the loops stop at the first missing field, not at the announced
    // count.
    const LoadedExercise e = LoadExerciseFile(dir.write(c.name, c.file), nullptr);
    // Every case stops with 0 and tagged false, because the flag is set only after the last entry
    // is read.
    EXPECT_EQ(e.result, 0);
    EXPECT_FALSE(e.tagged);
    // Items are appended before their words are read. So "fewer words than announced" keeps the
    // partial "c d ", and "fields after the NUL" keeps an item with empty text, because the field
    // reader stops at the NUL and never sees "a".
    EXPECT_EQ(ExTexts(e), c.itemTexts);
    // An entry is appended only after its headword and count are read, so "entry without its
    // count" keeps just the first. "entry with fewer indices" and "index not a number" keep their
    // broken entry.
    EXPECT_EQ(e.pronunciations.size(), c.entries);
  }
}

TEST(ExerciseFile, EveryShorterFileStopsWithZero) {
  testsupport::TempDir dir;
  ExerciseFileWriter w;
  w.addItem(ExItem("hello there", {"hello", "there"}, {5, 6}, {0, 2, 1, 3, 0}));
  w.addItem(ExItem("bye", {"bye"}, {}, {0, 2, 0}));
  w.addPronunciation({"hello", {0, 2, 3, 0}});
  for (ExerciseLayout layout : {ExerciseLayout::kPlain, ExerciseLayout::kTagged}) {
    const std::string whole = w.bytes(layout);
    // The whole file must load first, or a 0 for its prefixes would prove nothing.
    ASSERT_EQ(LoadExerciseFile(dir.write("whole", whole), nullptr).result, 2);
    // Covers every length from 0 up to one byte short. A tagged prefix shorter than the tag does
    // not match it and is read as plain, yet must still give 0.
    for (size_t size = 0; size < whole.size(); ++size) {
      SCOPED_TRACE(std::to_string(size) +
                   (layout == ExerciseLayout::kPlain ? " plain" : " tagged"));
      const std::string name =
          "cut" + std::to_string(size) + (layout == ExerciseLayout::kPlain ? "p" : "t");
      EXPECT_EQ(LoadExerciseFile(dir.write(name, whole.substr(0, size)), nullptr).result, 0);
    }
  }
}

TEST(ExerciseFile, BodiesAreScrambled) {
  // Byte i is XORed with byte i mod 4 of the (i div 4 + 1)-th xorshift output seeded with
  // 0x9E3779B9 ^ length: files written earlier depend on exactly this keystream.
  std::string region(6, '\0');
  ScrambleExerciseRegion(region.data(), 6);
  uint32_t x = 0x9E3779B9u ^ 6u;
  std::string expected;
  for (int word = 0; word < 2; ++word) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    for (int b = 0; b < 4; ++b) expected.push_back(static_cast<char>(x >> (8 * b)));
  }
  // Six bytes take two generator outputs; the last two bytes of the second output are cut.
  expected.resize(6);
  EXPECT_EQ(region, expected);
  // The same call undoes it: the seed depends only on the length, so the same keystream is XORed
  // in again.
  ScrambleExerciseRegion(region.data(), 6);
  EXPECT_EQ(region, std::string(6, '\0'));

  ExerciseFileWriter w;
  w.addItem(ExItem("a sentence to hide", {"sentence"}, {}, {}));
  w.addPronunciation({"sentence", {4, 5}});
  // The plain word must not appear anywhere in either layout's bytes.
  EXPECT_EQ(w.bytes(ExerciseLayout::kPlain).find("sentence"), std::string::npos);
  EXPECT_EQ(w.bytes(ExerciseLayout::kTagged).find("sentence"), std::string::npos);
}

TEST(ExerciseFileWriter, RefusesWhatWouldNotReadBack) {
  const struct {
    const char* name;
    ExerciseLayout layout;
    ExerciseItem item;
    PronunciationEntry entry;
  } cases[] = {
      {"plain: empty text", ExerciseLayout::kPlain, ExItem("", {"a"}, {}, {}), {}},
      {"plain: text with CR LF", ExerciseLayout::kPlain, ExItem("a\r\nb", {"a"}, {}, {}), {}},
      {"plain: word of 100 bytes",
       ExerciseLayout::kPlain,
       ExItem("a", {std::string(100, 'a')}, {}, {}),
       {}},
      {"plain: values not one per word",
       ExerciseLayout::kPlain,
       ExItem("a", {"a", "b"}, {1}, {}),
       {}},
      {"tagged: empty word", ExerciseLayout::kTagged, ExItem("a", {""}, {}, {}), {"a", {}}},
      {"tagged: word with a space",
       ExerciseLayout::kTagged,
       ExItem("a", {"a b"}, {}, {}),
       {"a", {}}},
      {"tagged: headword with a tab",
       ExerciseLayout::kTagged,
       ExItem("a", {"a"}, {}, {}),
       {"a\tb", {}}},
      {"tagged: word with a NUL",
       ExerciseLayout::kTagged,
       ExItem("a", {std::string("a\0b", 3)}, {}, {}),
       {"a", {}}},
  };
  testsupport::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExerciseFileWriter w;
    w.addItem(c.item);
    w.addPronunciation(c.entry);
    // Each case would read back differently. An empty line makes no item, CR LF splits a line, 100
    // bytes exceed the word limit, and values must match the words. A tagged field cannot be empty
    // or hold whitespace or a NUL, which would split or end the text. The writer answers with no
    // bytes and write fails.
    EXPECT_EQ(w.bytes(c.layout), "");
    EXPECT_FALSE(w.write(dir.file("f"), c.layout));
  }
}

TEST(ExerciseFileWriter, RoundTripsSeededExercises) {
  testsupport::TempDir dir;
  ExWriteModel(dir.file("model"));
  AcousticModel model;
  ASSERT_TRUE(model.load(dir.file("model")));
  for (unsigned seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    auto uniform = [&random](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    auto word = [&](int longest) {
      std::string w;
      // Words are drawn from the printable characters '!' to '~', so none holds whitespace that
      // would split a tagged field.
      for (int n = uniform(1, longest); n > 0; --n) w += static_cast<char>(uniform('!', '~'));
      return w;
    };

    // Zero items is possible; the result is then 0, the item count.
    std::vector<ExerciseItem> items(uniform(0, 6));
    std::vector<PronunciationEntry> entries(uniform(0, 6));
    ExerciseFileWriter w;
    for (ExerciseItem& item : items) {
      for (int n = uniform(0, 5); n > 0; --n) {
        std::string v = word(kMaxExerciseWordBytes);
        // Underscores are removed, since the plain reader strips them from words and the round
        // trip must compare equal.
        v.erase(std::remove(v.begin(), v.end(), '_'), v.end());
        // A word of only underscores would be empty, which the tagged writer refuses.
        if (v.empty()) v = "x";
        item.words.push_back(v);
        item.wordValues.push_back(uniform(INT_MIN, INT_MAX));
      }
      // Two words joined by one space: never empty and never holding CR LF.
      item.text = word(40) + " " + word(40);
      // Indices include negatives; the plain layout keeps any int32 as written.
      for (int m = uniform(0, 12); m > 0; --m) item.modelIndices.push_back(uniform(-3, 50));
      w.addItem(item);
    }
    for (PronunciationEntry& entry : entries) {
      entry.headword = word(20);
      // The range −3 to 5 includes 0 and 1, so the tagged load with the model has sil and sp to
      // drop.
      for (int m = uniform(0, 8); m > 0; --m) entry.modelIndices.push_back(uniform(-3, 5));
      w.addPronunciation(entry);
    }

    // Plain: every field as written.
    const std::string plainPath = dir.file("plain" + std::to_string(seed));
    ASSERT_TRUE(w.write(plainPath, ExerciseLayout::kPlain));
    const LoadedExercise plain = LoadExerciseFile(plainPath, &model);
    EXPECT_EQ(plain.result, static_cast<int>(items.size()));
    EXPECT_FALSE(plain.tagged);
    ASSERT_EQ(plain.items.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(plain.items[i].text, items[i].text);
      EXPECT_EQ(plain.items[i].wordCount, static_cast<int>(items[i].words.size()));
      EXPECT_EQ(plain.items[i].words, items[i].words);
      EXPECT_EQ(plain.items[i].wordValues, items[i].wordValues);
      EXPECT_EQ(plain.items[i].modelIndices, items[i].modelIndices);
    }

    // Tagged: the words make the text; the entries lose sil (0) and sp (1) only with a model.
    const std::string taggedPath = dir.file("tagged" + std::to_string(seed));
    ASSERT_TRUE(w.write(taggedPath, ExerciseLayout::kTagged));
    // The load without a model comes first, and there every index survives.
    const AcousticModel* models[] = {nullptr, &model};
    for (const AcousticModel* m : models) {
      const LoadedExercise tagged = LoadExerciseFile(taggedPath, m);
      EXPECT_EQ(tagged.result, static_cast<int>(items.size()));
      EXPECT_TRUE(tagged.tagged);
      ASSERT_EQ(tagged.items.size(), items.size());
      for (size_t i = 0; i < items.size(); ++i) {
        std::string text;
        for (const std::string& v : items[i].words) text += v + " ";
        EXPECT_EQ(tagged.items[i].text, text);
        EXPECT_EQ(tagged.items[i].wordCount, static_cast<int>(items[i].words.size()));
        EXPECT_EQ(tagged.items[i].words, items[i].words);
        EXPECT_TRUE(tagged.items[i].modelIndices.empty());
      }
      ASSERT_EQ(tagged.pronunciations.size(), entries.size());
      for (size_t j = 0; j < entries.size(); ++j) {
        std::vector<int> kept;
        for (int index : entries[j].modelIndices) {
          if (m == nullptr || (index != 0 && index != 1)) kept.push_back(index);
        }
        EXPECT_EQ(tagged.pronunciations[j].headword, entries[j].headword);
        EXPECT_EQ(tagged.pronunciations[j].modelIndices, kept);
      }
    }
  }
}

}  // namespace
}  // namespace SPEECH_ENGINE_NAMESPACE
