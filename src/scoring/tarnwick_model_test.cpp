// The scoring library on the trained test model of build/speech-model (scripts/build makes it),
// called through its export.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <new>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "scoring/answer_templates.h"
#include "scoring/export_support.h"
#include "scoring/part_scorers.h"
#include "scoring/tarnwick.h"
#include "scoring/tarnwick_model_fixture.h"
#include "scoring/variant_engine.h"
#include "speech/engine/binary_io.h"
#include "speech/engine/eval_engine.h"
#include "speech/engine/front_end.h"
#include "speech/engine/tone_engine_fixture.h"
#include "tests/support/full_file_system.h"
#include "tests/support/job_gate.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

// Allocation failures on purpose: while armed, operator new counts its calls, and the one at the
// index to fail (and with persistent failures every later one) throws std::bad_alloc.
namespace {

std::atomic<bool> tmArmed{false};
std::atomic<long> tmAllocations{0};
std::atomic<long> tmFailAt{-1};
std::atomic<bool> tmPersistent{false};

void* TmAllocate(std::size_t size) {
  if (tmArmed.load()) {
    const long index = tmAllocations.fetch_add(1);
    const long failAt = tmFailAt.load();
    if (failAt >= 0 && (index == failAt || (index > failAt && tmPersistent.load()))) {
      throw std::bad_alloc();
    }
  }
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

// Counts from 0; failAt -1 fails none.
void TmArmAllocations(long failAt, bool persistent) {
  tmAllocations = 0;
  tmFailAt = failAt;
  tmPersistent = persistent;
  tmArmed = true;
}

// The allocations counted since armed.
long TmDisarmAllocations() {
  tmArmed = false;
  return tmAllocations.load();
}

}  // namespace

void* operator new(std::size_t size) { return TmAllocate(size); }
void* operator new[](std::size_t size) { return TmAllocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return TmAllocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return operator new(size, std::nothrow);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace SPEECH_ENGINE_NAMESPACE {
namespace {

// Texts in code page 936.
#define TM_PART_A "\xD3\xEF\xD2\xF4\xD3\xEF\xB5\xF7\xB5\xC3\xB7\xD6: "  // 语音语调得分
#define TM_PART_A_INFO "\xD0\xC5\xCF\xA2\xB5\xC3\xB7\xD6: "             // 信息得分
#define TM_PART_B "\xB7\xA2\xD2\xF4: "                                  // 发音
#define TM_PART_B_INFO "\xD0\xC5\xCF\xA2: "                             // 信息
#define TM_TOTAL "\xD7\xDC\xB7\xD6: "                                   // 总分
// 信息点得分: 0.0 综合得分: 0.0 总分: 0.0
constexpr char kTmNoInfoPoints[] =
    "\xD0\xC5\xCF\xA2\xB5\xE3\xB5\xC3\xB7\xD6: 0.0 \xD7\xDB\xBA\xCF\xB5\xC3\xB7\xD6: 0.0 "
    "\xD7\xDC\xB7\xD6: 0.0";
constexpr char kTmNoSamples[] = "WAV\xC2\xBC\xD2\xF4\xCA\xFD\xBE\xDD\xCE\xAA\xBF\xD5";
constexpr char kTmNoTemplates[] = "\xC6\xC0\xB2\xE2\xD1\xF9\xB1\xBE\xCE\xAA\xBF\xD5";
constexpr char kTmBadPaths[] = "\xCE\xC4\xBC\xFE\xB2\xCE\xCA\xFD\xB4\xED\xCE\xF3";
constexpr char kTmNoEngine[] =
    "\xD3\xEF\xD2\xF4\xC6\xC0\xB2\xE2\xD2\xFD\xC7\xE6\xB3\xF5\xCA\xBC\xBB\xAF\xCA\xA7\xB0\xDC";
constexpr char kTmNoDictionary[] = "\xBC\xD3\xD4\xD8\xB4\xCA\xB5\xE4\xCA\xA7\xB0\xDC";
constexpr char kTmBadTemplate[] =
    "\xCC\xED\xBC\xD3\xC6\xC0\xB2\xE2\xC4\xA3\xB0\xE6\xCA\xA7\xB0\xDC";
constexpr char kTmUnexpected[] = "\xB2\xE2\xC6\xC0\xD2\xEC\xB3\xA3 lasterr:";  // 测评异常

// A retrained model with other counts shows up here first, not as failed starts everywhere.
TEST(TarnwickModel, CountsAreThoseTheLibraryAccepts) {
  const std::string path = tarnwick_fixture::ModelPath();
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(path, &bytes))
      << path << " is missing: scripts/make-speech-model trains it";
  ModelCounts counts;
  ByteReader reader(bytes.data(), bytes.size());
  ASSERT_TRUE(reader.readInt32(&counts.models) && reader.readInt32(&counts.states) &&
              reader.readInt32(&counts.transitions));
  const ModelCounts expected = ExpectedModelCounts();
  EXPECT_TRUE(counts.models == expected.models && counts.states == expected.states &&
              counts.transitions == expected.transitions)
      << path << " has the counts " << counts.models << "," << counts.states << ","
      << counts.transitions << "; set the CMake setting TARNWICK_MODEL_COUNTS to them (it is "
      << expected.models << "," << expected.states << "," << expected.transitions << ")";
}

// One call of the export with buffers that show what it wrote.
struct TmCall {
  tarnwickType type = tarnwickPartA;
  std::vector<int16_t> samples;
  bool nullSamples = false;
  int count = -1;  // the samples' size
  float factor = 1;
  std::vector<std::string> templates;
  std::string dictionary;
  std::string model = tarnwick_fixture::ModelPath();
  std::string cache;

  char result[kTarnwickTextBytes] = "result as it was";
  char message[kTarnwickTextBytes] = "message as it was";

  bool run() {
    std::vector<int16_t> x = samples;  // the export trims and raises them in place
    return Tarnwick(type, nullSamples ? nullptr : x.data(),
                    count >= 0 ? count : static_cast<int>(x.size()), factor, templates, dictionary,
                    model, cache, result, message);
  }
};

bool TmStartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// "<a>x<b>y<c>z" with x, y and z non-empty: the caller's reading of a result text.
bool TmMatches(const std::string& text, const std::string& a, const std::string& b,
               const std::string& c) {
  if (!TmStartsWith(text, a)) return false;
  const size_t bAt = text.find(b, a.size() + 1);
  if (bAt == std::string::npos) return false;
  const size_t cAt = text.find(c, bAt + b.size() + 1);
  return cAt != std::string::npos && cAt + c.size() < text.size();
}

class TarnwickExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spoken_ = tarnwick_fixture::ReadHeldOut(1);
    other_ = tarnwick_fixture::ReadHeldOut(3);
    ASSERT_FALSE(spoken_.samples.empty()) << "scripts/make-speech-model makes the held-out files";
    ASSERT_FALSE(other_.samples.empty());
    for (int i = 0; i < 10; ++i) sentences_.push_back(tarnwick_fixture::ReadHeldOut(i).text);
    ASSERT_TRUE(tarnwick_fixture::WriteDictionary(dictionary_, sentences_));
    std::filesystem::create_directory(cache_);
  }
  void TearDown() override {
    SetEvaluationSeam({});
    SetEngineStartSeam({});
  }

  // A Part A call of the spoken recording against its own text.
  TmCall call() const {
    TmCall c;
    c.samples = spoken_.samples;
    c.templates = {spoken_.text};
    c.dictionary = dictionary_;
    c.cache = cache_;
    return c;
  }

  testsupport::TempDir dir_;
  const std::string dictionary_ = dir_.file("dictionary.txt");
  const std::string cache_ = dir_.file("cache");
  tarnwick_fixture::HeldOut spoken_;  // "My sister reads a book every night."
  tarnwick_fixture::HeldOut other_;   // "The children played in the green park."
  std::vector<std::string> sentences_;
};

TEST_F(TarnwickExportTest, DictionaryOfTheHeldOutTextsReadsBackAsTheLexiconsPhones) {
  ReleaseScoringEngine();
  ASSERT_GT(LoadPronDictionary(dictionary_), 0);
  std::map<std::string, std::vector<std::string>> lexicon;
  ASSERT_TRUE(speech_model::ReadLexicon(tarnwick_fixture::ModelDir() + "/lexicon.txt", &lexicon));
  const std::vector<PronunciationEntry>& entries = Engine().pronunciations;
  for (size_t k = 0; k < entries.size(); ++k) {
    EXPECT_EQ(DecodePronunciation(Variant().dictionary[k].pronunciation),
              lexicon[entries[k].headword])
        << entries[k].headword;
  }
  ReleaseScoringEngine();
}

TEST_F(TarnwickExportTest, FailuresAnswerFalseWithTheirText) {
  ASSERT_TRUE(WriteToneModel(dir_.file("tone-model")));
  const std::string oneToken = dir_.write("one-token.txt", "lonely\n");
  const std::string empty = dir_.write("empty.txt", "");
  struct Case {
    const char* name;
    std::function<void(TmCall*)> change;
    const char* message;
  };
  const Case cases[] = {
      {"no samples", [](TmCall* c) { c->nullSamples = true; }, kTmNoSamples},
      {"count 0", [](TmCall* c) { c->count = 0; }, kTmNoSamples},
      {"no template", [](TmCall* c) { c->templates.clear(); }, kTmNoTemplates},
      {"empty dictionary path", [](TmCall* c) { c->dictionary = ""; }, kTmBadPaths},
      {"empty model path", [](TmCall* c) { c->model = ""; }, kTmBadPaths},
      {"empty cache path", [](TmCall* c) { c->cache = ""; }, kTmBadPaths},
      {"dictionary names a folder", [&](TmCall* c) { c->dictionary = cache_; }, kTmBadPaths},
      {"model names a folder", [&](TmCall* c) { c->model = cache_; }, kTmBadPaths},
      {"cache names a file", [&](TmCall* c) { c->cache = dictionary_; }, kTmBadPaths},
      {"no dictionary", [&](TmCall* c) { c->dictionary = dir_.file("missing"); }, kTmBadPaths},
      {"model of other counts", [&](TmCall* c) { c->model = dir_.file("tone-model"); },
       kTmNoEngine},
      {"dictionary of one token", [&](TmCall* c) { c->dictionary = oneToken; }, kTmNoDictionary},
      {"dictionary of no token", [&](TmCall* c) { c->dictionary = empty; }, kTmNoDictionary},
      {"Part B template word missing from the dictionary",
       [&](TmCall* c) {
         c->type = tarnwickPartB;
         c->templates = {spoken_.text, "My sister reads a zebra."};
       },
       kTmBadTemplate},
      {"type 3", [](TmCall* c) { c->type = static_cast<tarnwickType>(3); }, kTmBadTemplate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TmCall failing = call();
    c.change(&failing);
    EXPECT_FALSE(failing.run());
    EXPECT_STREQ(failing.message, c.message);
    EXPECT_STREQ(failing.result, "result as it was");
  }
  // Each failure left a clean engine behind.
  TmCall good = call();
  EXPECT_TRUE(good.run());
}

TEST_F(TarnwickExportTest, PartAScoresTheHeldOutRecording) {
  TmCall c = call();
  ASSERT_TRUE(c.run()) << c.message;
  EXPECT_STREQ(c.message, "message as it was");
  EXPECT_TRUE(TmMatches(c.result, TM_PART_A, TM_PART_A_INFO, TM_TOTAL)) << c.result;

  // Only the first template counts: the others need not be in the dictionary.
  TmCall three = call();
  three.templates = {spoken_.text, "Zebras yodel.", "Quixotic xylophones."};
  ASSERT_TRUE(three.run()) << three.message;
  EXPECT_STREQ(three.result, c.result);
}

TEST_F(TarnwickExportTest, PartBMatchesTheTemplateSpoken) {
  int best = -2;
  SetEvaluationSeam({{}, [&best] { best = Variant().bestItem; }});
  TmCall c = call();
  c.type = tarnwickPartB;
  c.templates = {other_.text, spoken_.text};
  ASSERT_TRUE(c.run()) << c.message;
  EXPECT_EQ(best, 1);
  EXPECT_TRUE(TmMatches(c.result, TM_PART_B, TM_PART_B_INFO, TM_TOTAL)) << c.result;
}

TEST_F(TarnwickExportTest, PartBUsesTheFirstTwentyTemplates) {
  std::vector<int> indexList;
  size_t items = 0;
  SetEvaluationSeam({{}, [&] {
                       indexList = Variant().indexList;
                       items = Engine().items.size();
                     }});
  TmCall c = call();
  c.type = tarnwickPartB;
  c.templates.clear();
  for (int i = 0; i < 20; ++i) c.templates.push_back(sentences_[i % sentences_.size()]);
  // A 21st template is left out: its words need not be in the dictionary.
  c.templates.push_back("Zebras yodel.");
  ASSERT_TRUE(c.run()) << c.message;
  EXPECT_EQ(items, 20u);
  std::vector<int> all(20);
  for (int i = 0; i < 20; ++i) all[i] = i;
  EXPECT_EQ(indexList, all);
}

TEST_F(TarnwickExportTest, InformationPointsOfAShortAnswerAreZero) {
  TmCall c = call();
  c.type = tarnwickInfoPoints;
  ASSERT_TRUE(c.run()) << c.message;
  EXPECT_STREQ(c.result, kTmNoInfoPoints);
  EXPECT_STREQ(c.message, "message as it was");
}

TEST_F(TarnwickExportTest, ScorerThatThrowsFailsTheCallOnly) {
  SetEvaluationSeam({[] { throw std::runtime_error("scorer failed"); }, {}});
  TmCall failing = call();
  EXPECT_FALSE(failing.run());
  EXPECT_TRUE(TmStartsWith(failing.message, kTmUnexpected)) << failing.message;
  EXPECT_EQ(failing.message[std::strlen(failing.message) - 1], '\n');
  EXPECT_STREQ(failing.result, "result as it was");

  SetEvaluationSeam({});
  TmCall next = call();
  EXPECT_TRUE(next.run()) << next.message;
}

// Every step of the start that may throw: the call fails, and the next one finds no engine left
// half started.
TEST_F(TarnwickExportTest, StartThatThrowsLeavesTheNextCallItsScore) {
  TmCall alone = call();
  ASSERT_TRUE(alone.run()) << alone.message;
  for (int failing = 1; failing <= 3; ++failing) {
    SCOPED_TRACE(failing);
    SetEngineStartSeam([failing](int step) {
      if (step == failing) throw std::bad_alloc();
    });
    TmCall failed = call();
    EXPECT_FALSE(failed.run());
    EXPECT_TRUE(TmStartsWith(failed.message, kTmUnexpected)) << failed.message;
    EXPECT_STREQ(failed.result, "result as it was");
    SetEngineStartSeam({});
    TmCall next = call();
    ASSERT_TRUE(next.run()) << next.message;
    EXPECT_STREQ(next.result, alone.result);
  }
}

// The budget of 1 MiB holds about 200 frames of this network, and the answer spoken three times
// has some 600: the trellis spills to the cache folder.
TEST_F(TarnwickExportTest, TrellisThatCannotSpillFailsTheCallAndSpillingScoresAsBefore) {
  TmCall unbudgeted = call();
  for (int i = 0; i < 2; ++i) {
    unbudgeted.samples.insert(unbudgeted.samples.end(), spoken_.samples.begin(),
                              spoken_.samples.end());
  }
  ASSERT_TRUE(unbudgeted.run()) << unbudgeted.message;
  testsupport::ScopedEnvironment environment;
  environment.set(kMemoryBudgetVariable, "1");
  int ring = 0;
  SetEvaluationSeam({{}, [&ring] { ring = Engine().decoder->ringSize(); }});

  // A folder in which nothing can be made, whoever runs the test.
  TmCall unwritable = unbudgeted;
  std::strcpy(unwritable.message, "message as it was");
  std::strcpy(unwritable.result, "result as it was");
  unwritable.cache = "/proc/self";
  EXPECT_FALSE(unwritable.run());
  EXPECT_TRUE(TmStartsWith(unwritable.message, kTmUnexpected)) << unwritable.message;
  EXPECT_STREQ(unwritable.result, "result as it was");
  EXPECT_GT(ring, 0);
  EXPECT_LT(ring * kFrameHop, static_cast<int>(spoken_.samples.size()));

  TmCall spilled = unbudgeted;
  std::strcpy(spilled.result, "result as it was");
  ASSERT_TRUE(spilled.run()) << spilled.message;
  EXPECT_STREQ(spilled.result, unbudgeted.result);
  EXPECT_TRUE(std::filesystem::is_empty(cache_));
}

// The spoken answer three times: under a budget of 1 MiB its trellis spills (see above).
TmCall SpillingCall(const TmCall& once) {
  TmCall c = once;
  for (int i = 0; i < 2; ++i)
    c.samples.insert(c.samples.end(), once.samples.begin(), once.samples.end());
  return c;
}

// count samples of loud noise, in which no quiet run is cut.
std::vector<int16_t> TmLoudNoise(int count) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> value(-8000, 8000);
  std::vector<int16_t> x(count);
  for (int16_t& v : x) v = static_cast<int16_t>(value(random));
  return x;
}

// 520 s of speech are more frames than the front end takes: no score, not a score of 0.
TEST_F(TarnwickExportTest, RecordingPastTheFrameLimitFailsTheCall) {
  const std::vector<int16_t> long520 = TmLoudNoise(520 * 16000);
  for (tarnwickType type : {tarnwickPartA, tarnwickPartB, tarnwickInfoPoints}) {
    SCOPED_TRACE(type);
    TmCall c = call();
    c.type = type;
    c.samples = long520;
    EXPECT_FALSE(c.run());
    EXPECT_TRUE(TmStartsWith(c.message, kTmUnexpected)) << c.message;
    EXPECT_STREQ(c.result, "result as it was");
  }
}

// Each allocation from the start of the evaluation on (the trellis, its spill, the back-trace,
// the clean-up and the scorer) fails in turn, once or from then on: the call never ends the
// process or throws, leaves nothing in the cache folder, and answers false with a message, or
// true with the score it gives without failures. The two sweeps are two tests, so that shards
// run them side by side.
class TarnwickAllocationTest : public TarnwickExportTest {
 protected:
  // The faults found, one text each; empty when every failure was clean.
  std::vector<std::string> sweep(bool persistent) {
    testsupport::ScopedEnvironment environment;
    environment.set(kMemoryBudgetVariable, "1");
    // A Part B call over three texts: its trellis outgrows the ring of 1 MiB, even trimmed, in
    // half the frames that the spoken answer's own text alone would need.
    TmCall spilling = call();
    spilling.type = tarnwickPartB;
    spilling.templates = {spoken_.text, other_.text, sentences_[0]};
    TmCall counted = spilling;
    int ring = 0;
    long evaluated = 0;  // allocations up to the end of the evaluation
    SetEngineStartSeam([](int step) {
      if (step == 3) TmArmAllocations(-1, false);
    });
    SetEvaluationSeam({{}, [&] {
                         ring = Engine().decoder->ringSize();
                         evaluated = tmAllocations.load();
                       }});
    const bool countedOk = counted.run();
    const long allocations = TmDisarmAllocations();
    // Without the evaluation, the same call's allocations before it.
    long before = 0;
    SetEvaluationSeam({[] {}, [&before] { before = tmAllocations.load(); }});
    TmCall unevaluated = spilling;
    unevaluated.run();
    const long without = TmDisarmAllocations();
    SetEvaluationSeam({});
    if (!countedOk) return {std::string("no score without failures: ") + counted.message};
    if (ring * kFrameHop >= static_cast<int>(spilling.samples.size()) - 16000) return {"no spill"};
    if (without - before != allocations - evaluated) return {"allocations outside the evaluation"};

    std::vector<std::string> faults;
    for (long failing = before; failing < allocations; ++failing) {
      SetEngineStartSeam([failing, persistent](int step) {
        if (step == 3) TmArmAllocations(failing, persistent);
      });
      TmCall c = spilling;
      const bool ok = c.run();
      TmDisarmAllocations();
      const std::string at = std::to_string(failing - before) + ": ";
      if (ok && std::strcmp(c.result, counted.result) != 0) faults.push_back(at + c.result);
      if (!ok && (c.message[0] == '\0' || std::strcmp(c.message, "message as it was") == 0)) {
        faults.push_back(at + "no message");
      }
      if (!std::filesystem::is_empty(cache_)) {
        faults.push_back(at + "cache folder not empty");
        std::filesystem::remove_all(cache_);
        std::filesystem::create_directory(cache_);
      }
    }
    return faults;
  }
};

TEST_F(TarnwickAllocationTest, EachAllocationFailingOnceFailsASpillingCallCleanly) {
  EXPECT_EQ(sweep(false), std::vector<std::string>{});
}

TEST_F(TarnwickAllocationTest, AllocationsFailingFromEachOnFailASpillingCallCleanly) {
  EXPECT_EQ(sweep(true), std::vector<std::string>{});
}

// A cache folder on a full file system: the failing write's errno, not the clean-up's.
TEST_F(TarnwickExportTest, FullCacheFolderFailsWithNoSpaceLeft) {
  testsupport::ScopedEnvironment environment;
  environment.set(kMemoryBudgetVariable, "1");
  const TmCall spilling = SpillingCall(call());
  const testsupport::FullFileSystemRun run = testsupport::RunOnFullFileSystem(cache_, [&] {
    TmCall c = spilling;
    std::string answer = std::string(c.run() ? "true " : "false ") + c.message + c.result;
    for (const auto& entry : std::filesystem::directory_iterator(cache_)) {
      answer += " " + entry.path().filename().string();
    }
    return answer;
  });
  if (!run.mounted) GTEST_SKIP() << "no file system may be mounted here";
  EXPECT_EQ(run.answer, std::string("false ") + kTmUnexpected + "28\nresult as it was filler");
}

// Twenty answer texts of forty sentences against a minute of speech would write gigabytes of
// trellis to the cache folder: refused before decoding. Ordinary Part B calls stay far below.
TEST_F(TarnwickExportTest, WholeTrellisPastItsBoundFailsTheTemplateAtOnce) {
  bool decoded = false;
  SetEvaluationSeam({{}, [&decoded] { decoded = true; }});
  std::string tenSentences;
  for (const std::string& sentence : sentences_) tenSentences += sentence + " ";
  TmCall huge = call();
  huge.type = tarnwickPartB;
  huge.templates.assign(20, tenSentences + tenSentences + tenSentences + tenSentences);
  while (huge.samples.size() < 60 * 16000) {
    huge.samples.insert(huge.samples.end(), spoken_.samples.begin(), spoken_.samples.end());
  }
  EXPECT_FALSE(huge.run());
  EXPECT_STREQ(huge.message, kTmBadTemplate);
  EXPECT_STREQ(huge.result, "result as it was");
  EXPECT_FALSE(decoded);
  EXPECT_TRUE(std::filesystem::is_empty(cache_));

  // Twenty texts of ten sentences against 20 s stay within the bound (their 600 MB of trellis
  // are not decoded here).
  ReleaseScoringEngine();
  ASSERT_EQ(EvalEngineInit(tarnwick_fixture::ModelPath(), cache_), 0);
  ASSERT_GT(LoadPronDictionary(dictionary_), 0);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(AddEvalTemplate(tenSentences), nullptr);
  const size_t nodes = ScoringNetworkNodes();
  EXPECT_TRUE(WholeTrellisFitsBudget(nodes, 20 * 16000));
  ReleaseScoringEngine();
}

TEST_F(TarnwickExportTest, NetworkOverTheBudgetFailsTheTemplateBeforeDecoding) {
  testsupport::ScopedEnvironment environment;
  environment.set(kMemoryBudgetVariable, "1");
  bool decoded = false;
  SetEvaluationSeam({{}, [&decoded] { decoded = true; }});
  // Hundreds of repetitions: two rows of its network take more than 1 MiB.
  std::string longText;
  for (int i = 0; i < 400; ++i) longText += spoken_.text + " ";
  for (tarnwickType type : {tarnwickPartA, tarnwickPartB, tarnwickInfoPoints}) {
    SCOPED_TRACE(type);
    TmCall c = call();
    c.type = type;
    c.templates = {longText};
    EXPECT_FALSE(c.run());
    EXPECT_STREQ(c.message, kTmBadTemplate);
    EXPECT_STREQ(c.result, "result as it was");
  }
  EXPECT_FALSE(decoded);

  // Templates within the budget are scored.
  TmCall ordinary = call();
  ordinary.type = tarnwickPartB;
  ordinary.templates = {other_.text, spoken_.text};
  EXPECT_TRUE(ordinary.run()) << ordinary.message;
  EXPECT_TRUE(decoded);
}

TEST_F(TarnwickExportTest, FactorThatIsNoNumberScoresAsOne) {
  TmCall one = call();
  ASSERT_TRUE(one.run()) << one.message;
  for (float factor :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(factor);
    TmCall c = call();
    c.factor = factor;
    ASSERT_TRUE(c.run()) << c.message;
    EXPECT_STREQ(c.result, one.result);
  }
}

TEST_F(TarnwickExportTest, WordWithoutPhonesFailsTheTemplate) {
  std::ifstream in(dictionary_, std::ios::binary);
  std::ostringstream words;
  words << in.rdbuf();
  for (const char* pronunciation : {"0123'", "@#%"}) {
    SCOPED_TRACE(pronunciation);
    const std::string dictionary =
        dir_.write("silent-word.txt", words.str() + "\nqqq " + pronunciation + "\n");
    TmCall c = call();
    c.dictionary = dictionary;
    c.templates = {spoken_.text + " qqq"};
    EXPECT_FALSE(c.run());
    EXPECT_STREQ(c.message, kTmBadTemplate);
    EXPECT_STREQ(c.result, "result as it was");
  }
}

// The evaluation pool's two threads may call at once: the export serves them in turn.
TEST_F(TarnwickExportTest, ConcurrentCallsAllSucceed) {
  TmCall alone = call();
  ASSERT_TRUE(alone.run());
  constexpr int kCalls = 3;
  testsupport::JobGate start;
  std::vector<std::vector<std::string>> results(2);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      start.pass();
      for (int i = 0; i < kCalls; ++i) {
        TmCall c = call();
        c.type = t == 0 ? tarnwickPartA : tarnwickPartB;
        if (t == 1) c.templates = {other_.text, spoken_.text};
        results[t].push_back(c.run() ? c.result : std::string("failed: ") + c.message);
      }
    });
  }
  start.waitEntered(2);
  start.open();
  for (std::thread& t : threads) t.join();
  TmCall partB = call();
  partB.type = tarnwickPartB;
  partB.templates = {other_.text, spoken_.text};
  ASSERT_TRUE(partB.run());
  EXPECT_EQ(results[0], std::vector<std::string>(kCalls, alone.result));
  EXPECT_EQ(results[1], std::vector<std::string>(kCalls, partB.result));
}

}  // namespace
}  // namespace SPEECH_ENGINE_NAMESPACE
