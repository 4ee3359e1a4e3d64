#include "speech_bench.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace speech_bench {
namespace {

// The pocketsphinx acoustic model directory passed to sphinx_align.
constexpr char kSphinxModel[] = "/usr/share/pocketsphinx/model/en-us";

// The first sample of frame f's window centre: FrameOfSample gives f back.
int SampleOfFrame(int f) { return f == 0 ? 0 : kFrameHop * f + kWindowCentre; }

// Creates the parent folders first; write errors are not reported.
void WriteFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Returns the whole file, or nothing when it cannot be opened.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// "phone,start,end,word" with frames turned into samples.
std::string TruthSegments(const std::vector<Span>& spans) {
  // Frame f > 0 becomes sample 160f + 200, which FrameOfSample maps back to f: after = 160f,
  // ceil(160f / 160) = f. Frame 0 stays sample 0.
  std::string out;
  for (const Span& s : spans) {
    out += (out.empty() ? "" : " ") + s.label + "," + std::to_string(SampleOfFrame(s.start)) + "," +
           std::to_string(SampleOfFrame(s.end)) + "," + std::to_string(s.word);
  }
  return out;
}

TEST(SpeechBenchFrames, SampleBoundariesMapToTheFrameWhoseCentreFollows) {
  const struct {
    int sample;
    int frame;
  } cases[] = {{0, 0}, {200, 0}, {201, 1}, {360, 1}, {361, 2}, {16000 * 3 + 200, 300}};
  for (const auto& c : cases) EXPECT_EQ(FrameOfSample(c.sample), c.frame) << c.sample;
}

TEST(SpeechBenchSpearman, RanksWithTiesAndDegenerateLists) {
  // A monotone but non-linear relation still gives exactly 1, since only ranks count.
  EXPECT_DOUBLE_EQ(Spearman({1, 2, 3, 4}, {2, 4, 16, 17}), 1.0);
  EXPECT_DOUBLE_EQ(Spearman({1, 2, 3, 4}, {4, 3, 2, 1}), -1.0);
  // Ranks 1, 2.5, 2.5, 4 against 1…4: 4.5 ÷ √(4.5 × 5).
  EXPECT_NEAR(Spearman({1, 2, 2, 3}, {1, 2, 3, 4}), 4.5 / std::sqrt(22.5), 1e-12);
  // One pair and a constant list both give 0 rather than dividing by zero.
  EXPECT_EQ(Spearman({1}, {1}), 0.0);
  EXPECT_EQ(Spearman({5, 5, 5}, {1, 2, 3}), 0.0);
}

TEST(SpeechBenchHypseg, SkipsFillersDropsAlternatesAndScoresPerFrame) {
  bench::Folder folder;
  WriteFile(folder.file("h.hypseg"),
            "held/1 S 0 T -900 A -800 L -100 0 -5 -3 <sil> 10 -200 0 fire(2) 30 -30 -7 [NOISE] "
            "33 -70 0 SIL 40 -90 0 AA 49 -9 0 <sil> 52\n"
            "held/2 S 0 T 0 A 0 L 0 0\n");
  std::map<std::string, std::vector<Span>> entries;
  ASSERT_TRUE(ReadHypseg(folder.file("h.hypseg"), &entries));
  ASSERT_EQ(entries["held/1"].size(), 2u);
  const Span& fire = entries["held/1"][0];
  EXPECT_EQ(fire.label, "fire");
  EXPECT_EQ(fire.start, 10);
  EXPECT_EQ(fire.end, 30);
  EXPECT_DOUBLE_EQ(fire.score, -10.0);
  EXPECT_EQ(entries["held/1"][1].label, "AA");
  EXPECT_EQ(entries["held/1"][1].end, 49);
  // A line with no entries still creates its id with an empty list.
  EXPECT_TRUE(entries["held/2"].empty());

  // 13 tokens: (13 − 10) % 4 is not 0, so the line is malformed.
  WriteFile(folder.file("bad.hypseg"), "held/1 S 0 T -9 A -9 L 0 0 -5 0 AA\n");
  EXPECT_FALSE(ReadHypseg(folder.file("bad.hypseg"), &entries));
}

TEST(SpeechBenchPhones, LexiconPhoneWithoutASphinxPhoneIsNamed) {
  const std::set<std::string> sphinx = SphinxPhones(
      "# comment\n42 n_base\n+NSN+ - - - filler 0 0 1 2 N\n  AA - - - n/a 2 6 7 8 N\n"
      "   G - - - n/a 16 48 49 50 N\n  SIL - - - filler 32 96 97 98 N\n"
      "  OW - - - n/a 26 78 79 80 N\n  AA AA AE s n/a 2 158 181 210 N\n");
  EXPECT_EQ(sphinx, (std::set<std::string>{"AA", "G", "OW"}));

  std::string dictionary;
  std::string error;
  ASSERT_TRUE(SphinxPhoneDictionary({{"go", {"g", "ow"}}, {"god", {"g", "aa"}}}, sphinx,
                                    &dictionary, &error));
  // Phones are upper-cased and written in sorted order, one line each.
  EXPECT_EQ(dictionary, "AA AA\nG G\nOW OW\n");
  EXPECT_FALSE(SphinxPhoneDictionary({{"go", {"g", "ow"}}, {"the", {"dh", "ah"}}}, sphinx,
                                     &dictionary, &error));
  // The map visits "go" before "the", so dh is the first phone the model lacks.
  EXPECT_EQ(error, "the lexicon phone \"dh\" (word \"the\") has no pocketsphinx phone");
}

// Two utterances: "Go to now." whose truth speaks the lexicon's phones but gives "to" none of its
// own (espeak-ng does so with some short words), and "Go." whose truth has three phones for "go",
// so only its word boundaries count.
class SpeechBenchCompareTest : public testing::Test {
 protected:
  void SetUp() override {
    // Utterance a has a pause from frame 30 to 35 and no phone for word 1 ("to"). Utterance b
    // speaks "go" as three phones against the lexicon's two.
    WriteFile(folder_.file("inputs/two.tsv"), "a.wav\tv\tGo to now.\t" +
                                                  TruthSegments({{"sil", 0, 10, -1},
                                                                 {"g", 10, 20, 0},
                                                                 {"ow", 20, 30, 0},
                                                                 {"sil", 30, 35, -1},
                                                                 {"n", 35, 40, 2},
                                                                 {"aw", 40, 50, 2},
                                                                 {"sil", 50, 60, -1}}) +
                                                  "\nb.wav\tv\tGo.\t" +
                                                  TruthSegments({{"sil", 0, 5, -1},
                                                                 {"g", 5, 8, 0},
                                                                 {"ow", 8, 12, 0},
                                                                 {"w", 12, 15, 0},
                                                                 {"sil", 15, 20, -1}}) +
                                                  "\n");
    EngineStats stats;
    // Our CPU is 0.1 + 2.0 + 0.4 = 2.5 s. Peak RSS is 3 MB against a 2 MB bound and a zero model
    // size.
    stats.values = {
        {"audio_s", 0.8},   {"front_end_s", 0.1},        {"decoding_s", 2.0},
        {"scoring_s", 0.4}, {"peak_rss_bytes", 3 << 20}, {"trellis_bound_bytes", 2 << 20},
        {"model_bytes", 0}};
    std::filesystem::create_directories(folder_.file("results/two"));
    // Each item equals its truth text, so both utterances count for our boundaries.
    ASSERT_TRUE(WriteEngineFile(
        folder_.file("results/two/ours.align"), stats,
        {{"a",
          "Go to now.",
          {{"", 11, 30, 0, 0}, {"", 30, 35, 1, 0}, {"", 35, 53, 2, 0}},
          {{"g", 11, 20, 0, 0.9},
           {"ow", 20, 30, 0, 0.5},
           {"t", 30, 32, 1, 0.6},
           {"uw", 32, 35, 1, 0.2},
           {"n", 35, 41, 2, 0.7},
           {"aw", 41, 53, 2, 0.1}}},
         {"b", "Go.", {{"", 5, 12, 0, 0}}, {{"g", 5, 9, 0, 0.3}, {"ow", 9, 12, 0, 0.8}}}}));
    const std::string sphinx = folder_.file("results/two/sphinx/");
    // "now(2)" reads as "now". Word indices 0, 1, 2 follow the kept words, so "to" at 27 to 30 has
    // no truth and is skipped.
    WriteFile(
        sphinx + "words.hypseg",
        "a S 0 T -100 A -90 L -10 0 -5 0 <sil> 10 -20 0 go 27 -9 0 to 30 -30 0 now(2) 50 -5 0 "
        "<sil> 60\n"
        "b S 0 T -50 A -40 L -10 0 -10 0 <sil> 6 -30 0 go 15 -10 0 <sil> 20\n");
    // Scores per frame: a gives -2, -4, -2, -2, -2.4, -5 and b gives -2, -2, the second list
    // passed to Spearman below.
    WriteFile(
        sphinx + "phones.hypseg",
        "a S 0 T 0 A 0 L 0 0 -5 0 <sil> 10 -20 0 G 20 -40 0 OW 30 -4 0 T 32 -6 0 UW 35 -12 0 N "
        "40 -50 0 AW 50 -5 0 <sil> 60\n"
        "b S 0 T 0 A 0 L 0 0 -5 0 <sil> 5 -6 0 G 8 -14 0 OW 15 -5 0 <sil> 20\n");
    WriteFile(sphinx + "loop.hypseg",
              "a S 0 T 0 A 0 L 0 0 -5 0 SIL 10 -5 0 G 60\nb S 0 T 0 A 0 L 0 0 -5 0 G 20\n");
    // Phone alignment 1 s plus loop 1.5 s equals our 2.5 s, so the speed ratio is 1.00.
    WriteFile(sphinx + "sphinx.stats",
              "words_cpu_s 0.5\nwords_rss_bytes 1048576\nphones_cpu_s 1\nphones_rss_bytes "
              "1048576\nloop_cpu_s 1.5\nloop_rss_bytes 2097152\n");
  }

  // The empty dd path means no dd note is added.
  bool evaluate(InputFigures* figures, std::string* error) {
    return EvaluateInput("two", folder_.file("inputs/two.tsv"),
                         folder_.file("results/two/ours.align"), folder_.file("results/two/sphinx"),
                         "", {{"go", {"g", "ow"}}, {"to", {"t", "uw"}}, {"now", {"n", "aw"}}},
                         figures, error);
  }

  bench::Folder folder_;
};

TEST_F(SpeechBenchCompareTest, ErrorsSharesAndCorrelationOfBothEngines) {
  InputFigures figures;
  std::string error;
  ASSERT_TRUE(evaluate(&figures, &error)) << error;
  // EvaluateInput never sets the goal flags, so the test sets them before formatting.
  figures.speedGoal = figures.alignmentGoal = figures.memoryGoal = true;

  // Word boundaries |found − truth|: a 1 0 (to: no truth) 0 3, b 0 3.
  EXPECT_EQ(figures.ours.words.count, 6);
  // Seven frames of error over six boundaries; four of them (1, 0, 0, 0) are within ±2.
  EXPECT_DOUBLE_EQ(figures.ours.words.mean(), 7.0 / 6);
  EXPECT_DOUBLE_EQ(figures.ours.words.closeShare(), 4.0 / 6);
  // Phone boundaries of "go" and "now" in a only: 1 0, 0 0, 0 1, 1 3.
  EXPECT_EQ(figures.ours.phones.count, 8);
  // Six frames over eight boundaries; only the final 3 exceeds ±2.
  EXPECT_DOUBLE_EQ(figures.ours.phones.mean(), 6.0 / 8);
  EXPECT_DOUBLE_EQ(figures.ours.phones.closeShare(), 7.0 / 8);
  EXPECT_DOUBLE_EQ(figures.ours.cpuSeconds, 2.5);

  ASSERT_EQ(figures.sphinx.size(), 3u);
  const RunFigures& words = figures.sphinx[0];
  EXPECT_EQ(words.name, "words");
  // a 0 3 5 0 ("to" taking the pause), b 1 0.
  EXPECT_DOUBLE_EQ(words.words.mean(), 1.5);
  EXPECT_DOUBLE_EQ(words.words.closeShare(), 4.0 / 6);
  EXPECT_EQ(words.phones.count, 0);
  const RunFigures& phones = figures.sphinx[1];
  EXPECT_EQ(phones.phones.count, 8);
  EXPECT_DOUBLE_EQ(phones.phones.mean(), 0.0);
  EXPECT_DOUBLE_EQ(phones.cpuSeconds, 1.0);
  EXPECT_DOUBLE_EQ(figures.sphinxWork(), 2.5);

  // Every phone of both utterances, paired in order with pocketsphinx's score per frame.
  EXPECT_EQ(figures.spearmanPairs, 8);
  EXPECT_DOUBLE_EQ(figures.spearman, Spearman({0.9, 0.5, 0.6, 0.2, 0.7, 0.1, 0.3, 0.8},
                                              {-2, -4, -2, -2, -2.4, -5, -2, -2}));

  const std::string table = FormatTable({figures});
  // Ratios: RTF 2.5 ÷ 0.8 = 3.1250, words 7 ÷ 6 = 1.17, phones 6 ÷ 8 = 0.75, RSS 3.0 MB and bound
  // 2.0 MB.
  EXPECT_NE(table.find("| two | ours (one decoding) | 0.8 | 2.50 | 3.1250 | 1.00 | 1.17 | 67% | "
                       "0.75 | 88% | 0.41 (8 phones) | 3.0 | 2.0 |"),
            std::string::npos)
      << table;
  EXPECT_NE(
      table.find("| two | pocketsphinx word alignment | 0.8 | 0.50 | 0.6250 | — | 1.50 | 67% |"),
      std::string::npos)
      << table;
  EXPECT_NE(table.find("- speed on two, ours ÷ pocketsphinx (phone alignment + phone loop): 1.00 "
                       "(goal ≤ 2.0) met"),
            std::string::npos)
      << table;
  // 1.1667 ÷ 1.5 rounds to 0.78.
  EXPECT_NE(table.find("- word-boundary error on two, ours ÷ pocketsphinx: 0.78 (goal ≤ 1.5) met"),
            std::string::npos)
      << table;
  // 3 ÷ 2 = 1.50 exceeds 1.3 by a factor of 1.15.
  EXPECT_NE(table.find("- peak RSS on two ÷ (trellis bound + model): 1.50 (goal ≤ 1.3) MISSED by "
                       "1.15×"),
            std::string::npos)
      << table;
}

// pocketsphinx's phone alignment ended outside its grammar in b: sphinx_align gave no CPU figure
// and counted the failure. The row says the reference failed, the speed goal is not measured,
// and what it aligned still counts.
TEST_F(SpeechBenchCompareTest, ARunThatTheReferenceFailedIsReportedAsSuch) {
  const std::string sphinx = folder_.file("results/two/sphinx/");
  // Utterance b has no entries, so it is missing from this run; the failure note takes precedence
  // in the table.
  WriteFile(sphinx + "phones.hypseg",
            "a S 0 T 0 A 0 L 0 0 -5 0 <sil> 10 -20 0 G 20 -40 0 OW 30 -4 0 T 32 -6 0 UW 35 -12 0 N "
            "40 -50 0 AW 50 -5 0 <sil> 60\n"
            "b S 0 T 0 A 0 L 0 0\n");
  // No phones_cpu_s key, so the run's CPU is -1 and sphinxWork drops to 0.
  WriteFile(sphinx + "sphinx.stats",
            "words_cpu_s 0.5\nwords_rss_bytes 1048576\nphones_failed_utterances 1\n"
            "loop_cpu_s 1.5\nloop_rss_bytes 2097152\n");
  InputFigures figures;
  std::string error;
  ASSERT_TRUE(evaluate(&figures, &error)) << error;
  figures.speedGoal = true;
  ASSERT_EQ(figures.sphinx.size(), 3u);
  EXPECT_TRUE(figures.sphinx[1].failedByReference);
  EXPECT_FALSE(figures.sphinx[0].failedByReference);
  // Utterance a's eight phone boundaries still count.
  EXPECT_EQ(figures.sphinx[1].phones.count, 8);
  EXPECT_DOUBLE_EQ(figures.sphinxWork(), 0.0);

  const std::string table = FormatTable({figures});
  // Every dash here comes from a sentinel or a zero count; the phone cells show a's errors, all
  // exact.
  EXPECT_NE(table.find("| two | pocketsphinx phone alignment | 0.8 | — | — | — | — | — | 0.00 | "
                       "100% | — | — | — | failed by the reference: its search ended outside "
                       "the grammar in 1 of 2 utterance(s) |"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("- speed on two, ours ÷ pocketsphinx (phone alignment + phone loop): not "
                       "measured, failed by the reference\n"),
            std::string::npos)
      << table;
}

TEST_F(SpeechBenchCompareTest, AnUtteranceWithoutTruthStopsTheComparison) {
  // The truth text differs from a's item, so a is skipped. b then has no truth and stops the
  // comparison.
  WriteFile(folder_.file("inputs/two.tsv"), "a.wav\tv\tGo now.\tsil,0,100,-1\n");
  InputFigures figures;
  std::string error;
  EXPECT_FALSE(evaluate(&figures, &error));
  EXPECT_EQ(error, "no truth for b in " + folder_.file("inputs/two.tsv"));
}

TEST(SpeechBenchInputs, MakeInputsGivesTheSameWavBytesTwice) {
  bench::Folder folder;
  std::vector<std::string> runs;
  for (const char* name : {"first", "second"}) {
    ChildRun run;
    // Each run writes to its own folder; every WAV and TSV of the first run must match the second
    // byte for byte.
    ASSERT_TRUE(RunChild({MAKE_INPUTS, SYNTH, SPEECH_MODEL_SOURCE_DIR, folder.file(name)},
                         folder.file(std::string(name) + ".log"), &run));
    ASSERT_EQ(run.exitCode, 0) << ReadBytes(folder.file(std::string(name) + ".log"));
  }
  int wavs = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.file("first"))) {
    if (entry.path().extension() != ".wav" && entry.path().extension() != ".tsv") continue;
    const std::string relative =
        std::filesystem::relative(entry.path(), folder.file("first")).string();
    EXPECT_EQ(ReadBytes(entry.path().string()), ReadBytes(folder.file("second/" + relative)))
        << relative;
    wavs += entry.path().extension() == ".wav";
  }
  EXPECT_EQ(wavs, 33);  // 10 sentences × 3 voices and the three long files
}

// Sets an environment variable for the life of the object.
class ScopedVariable {
 public:
  // An old value that was empty cannot be told from an unset one, so the destructor unsets the
  // variable in both cases.
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    if (old != nullptr) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_.empty()) {
      unsetenv(name_);
    } else {
      setenv(name_, old_.c_str(), 1);
    }
  }

 private:
  // Points at the caller's string, which must outlive the object; the test passes a literal.
  const char* name_;
  std::string old_;
};

// The held-out sentence of --smoke in every held-out voice, with their truth in heldout.tsv.
void MakeSmokeInputs(const std::string& folder) {
  ChildRun run;
  // An ASSERT failure here returns only from this helper; the calling test continues.
  ASSERT_TRUE(RunChild({MAKE_INPUTS, SYNTH, SPEECH_MODEL_SOURCE_DIR, folder, "--smoke"},
                       folder + ".log", &run));
  ASSERT_EQ(run.exitCode, 0) << ReadBytes(folder + ".log");
}

// A truth file named without its folder (in the working folder): pocketsphinx finds the WAVs, and
// every utterance has its alignment in each run's hypseg file.
TEST(SpeechBenchSphinxAlign, AlignsATruthFileNamedWithoutItsFolder) {
  bench::Folder folder;
  MakeSmokeInputs(folder.file("inputs"));
  std::vector<speech_model::Utterance> utterances;
  ASSERT_TRUE(speech_model::ReadUtterances(folder.file("inputs/heldout.tsv"), &utterances));
  ASSERT_EQ(utterances.size(), 3u);
  const std::filesystem::path before = std::filesystem::current_path();
  // The working folder becomes the inputs folder so the truth file can be named without its
  // folder.
  std::filesystem::current_path(folder.file("inputs"));
  ChildRun run;
  const bool started = RunChild({SPHINX_ALIGN, "heldout.tsv", SPEECH_MODEL_DIR "/lexicon.txt",
                                 kSphinxModel, folder.file("sphinx")},
                                folder.file("sphinx.log"), &run);
  // Restored before any assertion, so a failing run cannot leave the process in the inputs folder.
  std::filesystem::current_path(before);
  ASSERT_TRUE(started);
  ASSERT_EQ(run.exitCode, 0) << ReadBytes(folder.file("sphinx.log"));
  for (const char* name : {"words", "phones", "loop"}) {
    std::map<std::string, std::vector<Span>> entries;
    ASSERT_TRUE(ReadHypseg(folder.file(std::string("sphinx/") + name + ".hypseg"), &entries));
    for (const speech_model::Utterance& u : utterances) {
      // Hypseg ids are the WAV paths without ".wav".
      EXPECT_FALSE(entries[u.wav.substr(0, u.wav.size() - 4)].empty()) << name << " " << u.wav;
    }
  }
}

// pocketsphinx_batch exits 0 also when it aligns nothing. A stand-in that does so, first in PATH,
// makes the smoke run fail and say which run aligned nothing.
TEST(SpeechBenchSmokeRun, FailsWhenAnAlignmentFails) {
  bench::Folder folder;
  const std::string stub = folder.file("bin/pocketsphinx_batch");
  WriteFile(stub, R"(#!/bin/sh
ctl=""
hypseg=""
while [ $# -gt 0 ]; do
  case "$1" in
    -ctl) ctl=$2; shift ;;
    -hypseg) hypseg=$2; shift ;;
  esac
  shift
done
while read -r id; do echo "$id S 0 T 0 A 0 L 0 0"; done <"$ctl" >"$hypseg"
echo "INFO: batch.c(0): TOTAL 2.00 seconds speech, 0.01 seconds CPU, 0.01 seconds wall"
)");
  // The script must be executable to be found and run through PATH.
  ASSERT_EQ(chmod(stub.c_str(), 0755), 0);
  ChildRun run;
  {
    // PATH is restored when this block ends, before the log is read; std::getenv("PATH") must not
    // return null here.
    ScopedVariable path("PATH", folder.file("bin") + ":" + std::getenv("PATH"));
    ASSERT_TRUE(RunChild(
        {SPEECH_BENCH_RUN, "--smoke", "--build", BUILD_TREE, "--work", folder.file("work")},
        folder.file("run.log"), &run));
  }
  const std::string log = ReadBytes(folder.file("run.log"));
  EXPECT_NE(run.exitCode, 0) << log;
  // The smoke inputs hold three utterances and none is aligned.
  EXPECT_THAT(log, ::testing::HasSubstr("aligned no speech in 3 of 3 utterance(s)"));
  // The table header must not appear, since the run stopped before the comparison.
  EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("| input |")));
}

}  // namespace
}  // namespace speech_bench
