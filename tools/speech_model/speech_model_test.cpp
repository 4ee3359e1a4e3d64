// The trained test model and the exercise compiler against the engine: the model's layout and
// phones, plain and tagged exercises of the same items, and the held-out speech scored by it.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "speech/engine/acoustic_model.h"
#include "speech/engine/eval_engine.h"
#include "speech/engine/exercise_file.h"
#include "speech_model_files.h"
#include "tests/support/temp_dir.h"

namespace {

namespace engine = ::SPEECH_ENGINE_NAMESPACE;

// Both folders come from compile-time definitions: the trained model's output and the tool sources
// that hold the items files and the phone map.
const std::string kModelDir = BREVALLE_SPEECH_MODEL_DIR;
const std::string kToolSources = SPEECH_MODEL_SOURCE_DIR;

// The engine, the compiler and the tests all load the model through this path.
std::string ModelFile() { return kModelDir + "/qvdhmms.dll"; }

// Fails, naming the script that makes them, when the model's files are not there.
::testing::AssertionResult ModelFilesPresent() {
  // All three outputs must exist. The first missing one is named in the failure, so the test
  // reports it instead of failing later on a load.
  for (const char* name : {"qvdhmms.dll", "lexicon.txt", "heldout.tsv"}) {
    if (!std::filesystem::exists(kModelDir + "/" + name)) {
      return ::testing::AssertionFailure()
             << kModelDir << "/" << name << " is missing: run scripts/make-speech-model";
    }
  }
  return ::testing::AssertionSuccess();
}

// Runs the compiler with items, lexicon, model and output, adding --tagged first when asked. True
// only when it started, exited normally rather than by a signal, and returned 0.
bool CompileExercise(const std::string& items, const std::string& out, bool tagged) {
  std::vector<std::string> argv{EXERCISE_COMPILER};
  if (tagged) argv.push_back("--tagged");
  argv.insert(argv.end(), {items, kModelDir + "/lexicon.txt", ModelFile(), out});
  platform::ChildProcess compiler;
  return compiler.start(argv, "") &&
         compiler.wait(0) == platform::ChildProcess::WaitResult::kExited &&
         compiler.exitCode() == 0;
}

// EXPECT is used because ASSERT needs a void function. On failure, the caller gets whatever was
// read, which is why callers check the size.
std::vector<speech_model::Utterance> HeldOut() {
  std::vector<speech_model::Utterance> utterances;
  EXPECT_TRUE(speech_model::ReadUtterances(kModelDir + "/heldout.tsv", &utterances));
  return utterances;
}

// wav names in the list are relative to the model folder.
std::vector<int16_t> HeldOutSamples(const speech_model::Utterance& u) {
  std::vector<int16_t> samples;
  EXPECT_TRUE(speech_model::ReadWav(kModelDir + "/" + u.wav, &samples)) << u.wav;
  return samples;
}

// Trims a copy, as the program does before scoring.
float TrimAndScore(std::vector<int16_t> samples, int item) {
  // samples is taken by value, so trimming never touches the caller's recording and the same
  // samples can be scored again. The count EvalTrimSilence returns is how many samples from the
  // start of the buffer are scored.
  const int count = engine::EvalTrimSilence(samples.data(), static_cast<int>(samples.size()));
  return engine::EvalScoreItem(samples.data(), count, item, 0);
}

// Each test initialises the engine with the model and a fresh temporary folder, and releases the
// engine afterwards. SetUp stops the test when the model files are missing.
class TrainedModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ModelFilesPresent());
    ASSERT_EQ(engine::EvalEngineInit(ModelFile(), dir_.path()), 0);
  }
  void TearDown() override { engine::EvalEngineRelease(); }
  // Compiles the items file of the tool sources into the temporary folder.
  std::string compile(const std::string& items, bool tagged) {
    // The output is the items name plus ".plain" or ".tagged" in the temporary folder. Tests that
    // reload a compiled file through dir_.file("heldout.txt.plain") rely on this naming.
    const std::string out = dir_.file(items + (tagged ? ".tagged" : ".plain"));
    EXPECT_TRUE(CompileExercise(kToolSources + "/" + items, out, tagged)) << items;
    return out;
  }
  engine::EngineSession session_;
  testsupport::TempDir dir_;
};

// An utterance of text whose segments carry the given phones and word indices.
speech_model::Utterance JoinedWordsUtterance(
    const std::string& text, const std::vector<std::pair<std::string, int>>& phones) {
  // Each phone lasts 160 samples (10 ms at 16 kHz), and the phones are placed back to back from 0.
  speech_model::Utterance u{"x.wav", "v", text, {}};
  int at = 0;
  for (const auto& [phone, word] : phones) {
    u.segments.push_back({phone, at, at + 160, word});
    at += 160;
  }
  return u;
}

// Each case runs SplitJoinedWords on one utterance, then compares the word of every phone and the
// count of words left joined.
TEST(JoinedWordsTest, ASecondWordGetsItsOwnPhonesBack) {
  using Counts = std::map<std::vector<std::string>, int>;
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::pair<std::string, int>> spoken;  // phone, word as espeak-ng told it
    speech_model::PronunciationCounts alone;
    std::vector<int> words;  // expected word of each phone
    int left;
  };
  // Trace of the first case: "the" (word 1) has no phones, its carrier word 0 holds ih n dh ah,
  // and dh ah (count 5) fits the end, so those two phones become word 1.
  const std::vector<Case> cases{
      {"the second word's own pronunciation ends the joined phones",
       "in the park",
       {{"ih", 0}, {"n", 0}, {"dh", 0}, {"ah", 0}, {"p", 2}, {"aa", 2}, {"r", 2}, {"k", 2}},
       {{"the", Counts{{{"dh", "ah"}, 5}, {{"dh", "iy"}, 2}}}},
       {0, 0, 1, 1, 2, 2, 2, 2},
       0},
      {"a rarer pronunciation that fits wins over a frequent one that does not",
       "in the",
       {{"ih", 0}, {"n", 0}, {"dh", 0}, {"ah", 0}},
       {{"the", Counts{{{"dh", "iy"}, 9}, {{"dh", "ah"}, 1}}}},
       {0, 0, 1, 1},
       0},
      {"a second word never spoken alone takes what follows the first word's own",
       "do not go",
       {{"d", 0}, {"uw", 0}, {"n", 0}, {"aa", 0}, {"t", 0}, {"g", 2}, {"ow", 2}},
       {{"do", Counts{{{"d", "uw"}, 3}}}},
       {0, 0, 1, 1, 1, 2, 2},
       0},
      {"two words joined to one are taken off from the end",
       "out of the",
       {{"aw", 0}, {"t", 0}, {"ah", 0}, {"v", 0}, {"dh", 0}, {"ah", 0}},
       {{"of", Counts{{{"ah", "v"}, 2}}}, {"the", Counts{{{"dh", "ah"}, 2}}}},
       {0, 0, 1, 1, 2, 2},
       0},
      {"a pronunciation as long as the joined phones leaves the first word none",
       "a the",
       {{"dh", 0}, {"ah", 0}},
       {{"the", Counts{{{"dh", "ah"}, 2}}}},
       {0, 0},
       1},
      {"nothing fits: the pair stays joined and is counted",
       "for a friend",
       {{"f", 0}, {"er", 0}, {"r", 0}, {"ah", 0}, {"f", 2}, {"r", 2}, {"eh", 2}},
       {{"a", Counts{{{"ae"}, 3}}}, {"for", Counts{{{"f", "ao", "r"}, 2}}}},
       {0, 0, 0, 0, 2, 2, 2},
       1},
  };
  // SCOPED_TRACE names the case in any failure below it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<speech_model::Utterance> utterances{JoinedWordsUtterance(c.text, c.spoken)};
    EXPECT_EQ(speech_model::SplitJoinedWords(c.alone, &utterances), c.left);
    std::vector<int> words;
    for (const speech_model::Segment& s : utterances[0].segments) words.push_back(s.word);
    EXPECT_EQ(words, c.words);
  }
}

// In "for a friend", "for" counts nothing because "a" has no phones, while "friend" still counts
// its lone f. In "for me", both words count.
TEST(JoinedWordsTest, AWordJoinedToTheNextCountsForNoPronunciation) {
  const std::vector<speech_model::Utterance> utterances{
      JoinedWordsUtterance("for a friend", {{"f", 0}, {"er", 0}, {"r", 0}, {"ah", 0}, {"f", 2}}),
      JoinedWordsUtterance("for me", {{"f", 0}, {"ao", 0}, {"m", 1}, {"iy", 1}})};
  speech_model::PronunciationCounts counts;
  speech_model::CountPronunciations(utterances, &counts);
  const speech_model::PronunciationCounts expected{
      {"for", {{{"f", "ao"}, 1}}}, {"friend", {{{"f"}, 1}}}, {"me", {{{"m", "iy"}, 1}}}};
  EXPECT_EQ(counts, expected);
}

// The model file must stay under 1 MiB. Its model names must be the phone map's inventory, quoted
// and in sorted order, followed by the silence and short-pause models, and BuildPhoneSet must give
// a count of 39.
TEST(TrainedModelFileTest, HoldsOneNamedModelPerPhoneBesideSilAndSp) {
  ASSERT_TRUE(ModelFilesPresent());
  EXPECT_LT(std::filesystem::file_size(ModelFile()), 1u << 20);
  engine::AcousticModel model;
  ASSERT_TRUE(model.load(ModelFile()));
  EXPECT_TRUE(model.named());
  speech_model::PhoneMap map;
  std::string error;
  ASSERT_TRUE(speech_model::ReadPhoneMap(kToolSources + "/phone_map.tsv", &map, &error)) << error;
  std::vector<std::string> names;
  for (int m = 0; m < model.modelCount(); ++m) names.push_back(model.model(m).name);
  std::vector<std::string> expected;
  // Model names carry the phone in double quotes.
  for (const std::string& phone : map.inventory) expected.push_back("\"" + phone + "\"");
  expected.insert(expected.end(), {engine::kSilenceModelName, engine::kShortPauseModelName});
  EXPECT_EQ(names, expected);
  EXPECT_EQ(model.model(model.silenceModel()).name, engine::kSilenceModelName);
  EXPECT_EQ(model.model(model.shortPauseModel()).name, engine::kShortPauseModelName);
  std::vector<int> phones;
  engine::BuildPhoneSet(model, &phones);
  EXPECT_EQ(phones.size(), 39u);
}

// The lexicon keeps the phones that the phone map once dropped or bent: an l inside the vowel's
// time, an r-coloured vowel before an r, the weak a, a glide between vowels.
TEST(TrainedLexiconTest, WordsOfTheCorpusHaveTheirPhones) {
  ASSERT_TRUE(ModelFilesPresent());
  std::map<std::string, std::vector<std::string>> lexicon;
  ASSERT_TRUE(speech_model::ReadLexicon(kModelDir + "/lexicon.txt", &lexicon));
  const struct {
    const char* word;
    const char* phones;
  } cases[] = {
      {"film", "f ih l m"},
      {"school", "s k uw l"},
      {"whale", "w ey l"},
      {"oil", "oy l"},
      {"shelf", "sh eh l f"},
      {"little", "l ih t ah l"},
      {"car", "k aa r"},
      {"air", "eh r"},
      {"wore", "w ao r"},
      {"girl", "g er l"},
      {"pleasure", "p l eh zh er"},
      {"weather", "w eh dh er"},
      {"a", "ah"},
      {"about", "ah b aw t"},
      {"quiet", "k w ay ah t"},
      {"money", "m ah n iy"},
      {"theatre", "th iy ah t er"},
      {"the", "dh ah"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    // ASSERT stops the case before lexicon[c.word] could insert an empty entry for a missing word.
    ASSERT_EQ(lexicon.count(c.word), 1u);
    EXPECT_EQ(lexicon[c.word], speech_model::SplitFields(c.phones, ' '));
  }
}

TEST_F(TrainedModelTest, PlainAndTaggedExercisesHoldTheLexiconAndScoreAlike) {
  std::map<std::string, std::vector<std::string>> lexicon;
  ASSERT_TRUE(speech_model::ReadLexicon(kModelDir + "/lexicon.txt", &lexicon));
  std::vector<std::string> lines;
  ASSERT_TRUE(speech_model::ReadLines(kToolSources + "/heldout.txt", &lines));
  engine::AcousticModel model;
  ASSERT_TRUE(model.load(ModelFile()));
  // Returns the index of the model named by the quoted phone, or -1 when there is none, which then
  // shows up as a mismatch in the path.
  auto index = [&](const std::string& phone) {
    for (int m = 0; m < model.modelCount(); ++m) {
      if (model.model(m).name == "\"" + phone + "\"") return m;
    }
    return -1;
  };
  const engine::LoadedExercise plain =
      engine::LoadExerciseFile(compile("heldout.txt", false), &model);
  const engine::LoadedExercise tagged =
      engine::LoadExerciseFile(compile("heldout.txt", true), &model);
  // result is the item count, one item per line of heldout.txt.
  ASSERT_EQ(plain.result, static_cast<int>(lines.size()));
  ASSERT_EQ(tagged.result, static_cast<int>(lines.size()));
  EXPECT_TRUE(tagged.tagged);
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    // The expected plain path is silence, then each word's lexicon phones followed by a short
    // pause, then a closing silence.
    std::vector<int> path{model.silenceModel()};
    std::string taggedText;
    std::vector<std::string> words;
    for (const speech_model::SentenceWord& w : speech_model::SplitSentence(lines[i])) {
      words.push_back(lines[i].substr(w.begin, w.end - w.begin));
      // The tagged text is every word followed by one space, the last word included, with
      // punctuation dropped.
      taggedText += words.back() + " ";
      for (const std::string& phone : lexicon.at(w.key)) path.push_back(index(phone));
      path.push_back(model.shortPauseModel());
    }
    path.push_back(model.silenceModel());
    EXPECT_EQ(plain.items[i].text, lines[i]);
    EXPECT_EQ(plain.items[i].words, words);
    EXPECT_EQ(plain.items[i].wordCount, static_cast<int>(words.size()));
    EXPECT_EQ(plain.items[i].modelIndices, path);
    EXPECT_EQ(tagged.items[i].text, taggedText);
    EXPECT_EQ(tagged.items[i].words, words);
    EXPECT_EQ(tagged.items[i].wordCount, static_cast<int>(words.size()));
  }
  // Each tagged pronunciation entry must map its headword, lower-cased to its lexicon key, to the
  // model indices of that word's lexicon phones.
  for (const engine::PronunciationEntry& entry : tagged.pronunciations) {
    std::vector<int> expected;
    std::string key;
    for (char c : entry.headword) key.push_back(static_cast<char>(std::tolower(c)));
    for (const std::string& phone : lexicon.at(key)) expected.push_back(index(phone));
    EXPECT_EQ(entry.modelIndices, expected) << entry.headword;
  }

  // The first held-out recording is scored as item 0 under both compiled files, and the two scores
  // must agree within 1e-4.
  const std::vector<speech_model::Utterance> heldOut = HeldOut();
  ASSERT_FALSE(heldOut.empty());
  const std::vector<int16_t> samples = HeldOutSamples(heldOut[0]);
  // Reloads the files compile wrote into the temporary folder, by the names compile gave them.
  ASSERT_EQ(engine::EvalLoadExercise(dir_.file("heldout.txt.plain")), 10);
  const float plainScore = TrimAndScore(samples, 0);
  ASSERT_EQ(engine::EvalLoadExercise(dir_.file("heldout.txt.tagged")), 10);
  const float taggedScore = TrimAndScore(samples, 0);
  EXPECT_GT(plainScore, 0);
  EXPECT_NEAR(plainScore, taggedScore, 1e-4);
}

// One instance per held-out voice (its ten recordings), so that the voices, each a long run,
// score side by side in separate shards.
class HeldOutVoiceTest : public TrainedModelTest, public ::testing::WithParamInterface<int> {};

// The parameter picks a block of ten utterances, so heldout.tsv must list each voice's recordings
// together. Each recording finds its own item by text and must score strictly above all nine
// others.
TEST_P(HeldOutVoiceTest, EachRecordingScoresHighestOnItsOwnSentence) {
  const int items = engine::EvalLoadExercise(compile("heldout.txt", false));
  ASSERT_EQ(items, 10);
  const std::vector<speech_model::Utterance> heldOut = HeldOut();
  ASSERT_EQ(heldOut.size(), 30u);  // 10 sentences in 3 voices
  // Example: parameter 2 covers utterances 20 to 29.
  const auto first = heldOut.begin() + GetParam() * items;
  for (auto u = first; u != first + items; ++u) {
    SCOPED_TRACE(u->wav + " " + u->voice + ": " + u->text);
    EXPECT_EQ(u->voice, first->voice);
    const std::vector<int16_t> samples = HeldOutSamples(*u);
    int own = -1;
    for (int i = 0; i < items; ++i) {
      // If two items had the same text, the later one would be taken.
      if (engine::EvalItemText(i) == u->text) own = i;
    }
    ASSERT_GE(own, 0);
    const float correct = TrimAndScore(samples, own);
    for (int i = 0; i < items; ++i) {
      if (i != own) {
        EXPECT_GT(correct, TrimAndScore(samples, i)) << engine::EvalItemText(i);
      }
    }
  }
}

// The values 0, 1 and 2 cover three voices of ten recordings each, the 30 utterances checked
// above.
INSTANTIATE_TEST_SUITE_P(TrainedModel, HeldOutVoiceTest, ::testing::Range(0, 3));

TEST_F(TrainedModelTest, AReplacedWordIsNotRight) {
  // "Please open the door for the nurse." read against "... the window for the nurse.".
  ASSERT_EQ(engine::EvalLoadExercise(compile("heldout_replaced.txt", false)), 10);
  const std::vector<speech_model::Utterance> heldOut = HeldOut();
  ASSERT_EQ(heldOut.size(), 30u);  // 10 sentences in 3 voices
  ASSERT_EQ(heldOut[5].text, "Please open the door for the nurse.");
  ASSERT_EQ(engine::EvalItemText(5), "Please open the window for the nurse.");
  // Counting from 0, word 3 is "window" (Please, open, the, window), and after scoring item 5 it
  // must get a non-zero verdict while the item score stays positive.
  EXPECT_GT(TrimAndScore(HeldOutSamples(heldOut[5]), 5), 0);
  EXPECT_NE(engine::EvalWordVerdict(3), 0);
}

TEST_F(TrainedModelTest, ScoringTheSameRecordingTwiceGivesTheSameBits) {
  ASSERT_EQ(engine::EvalLoadExercise(compile("heldout.txt", false)), 10);
  const std::vector<int16_t> samples = HeldOutSamples(HeldOut()[3]);
  struct Results {
    float score;
    float passed;
    std::vector<int> verdicts;
    std::vector<float> means;
  };
  auto score = [&] {
    // A braced initializer list is evaluated left to right, so the passed ratio is read after
    // TrimAndScore has run.
    Results r{TrimAndScore(samples, 3), engine::EvalWordsPassedRatio(), {}, {}};
    // The verdicts and means are those left by the scoring of item 3 just before.
    for (int w = 0; w < engine::EvalWordCount(3); ++w) {
      r.verdicts.push_back(engine::EvalWordVerdict(w));
      r.means.push_back(engine::EvalWordMeanScore(w));
    }
    return r;
  };
  const Results first = score();
  const Results second = score();
  // memcmp compares exact bits: two identical NaNs pass where == would reject them, and 0 against
  // -0 fails where == would accept it.
  EXPECT_EQ(std::memcmp(&first.score, &second.score, sizeof first.score), 0);
  EXPECT_EQ(std::memcmp(&first.passed, &second.passed, sizeof first.passed), 0);
  EXPECT_EQ(first.verdicts, second.verdicts);
  ASSERT_EQ(first.means.size(), second.means.size());
  EXPECT_EQ(
      std::memcmp(first.means.data(), second.means.data(), first.means.size() * sizeof(float)), 0);
}

}  // namespace
