// The outside evaluator's runner: the reading of its 23 output lines, and whole jobs run against
// the evaluator's stand-in in a temporary program folder.

#include "speech/gorvane_runner.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/evaluator_folder.h"
#include "core/files.h"
#include "core/text.h"
#include "platform/uuid.h"
#include "tests/support/temp_dir.h"

namespace speech {
namespace {

// --- Output texts as the evaluator prints them (code page 936).

// "result:  Part A 语音语调得分：<a>信息得分：<b>总分：<c>"
std::string RunnerPartALine(const std::string& a, const std::string& b, const std::string& c) {
  return "result:  Part A \xD3\xEF\xD2\xF4\xD3\xEF\xB5\xF7\xB5\xC3\xB7\xD6\xA3\xBA" + a +
         "\xD0\xC5\xCF\xA2\xB5\xC3\xB7\xD6\xA3\xBA" + b + "\xD7\xDC\xB7\xD6\xA3\xBA" + c;
}
// "(错漏单词:"
const std::string kRunnerMarker = "(\xB4\xED\xC2\xA9\xB5\xA5\xB4\xCA:";
// 问题一 .. 问题三, 回答一 .. 回答五
const char* const kRunnerQuestions[] = {
    "\xCE\xCA\xCC\xE2\xD2\xBB", "\xCE\xCA\xCC\xE2\xB6\xFE", "\xCE\xCA\xCC\xE2\xC8\xFD",
    "\xBB\xD8\xB4\xF0\xD2\xBB", "\xBB\xD8\xB4\xF0\xB6\xFE", "\xBB\xD8\xB4\xF0\xC8\xFD",
    "\xBB\xD8\xB4\xF0\xCB\xC4", "\xBB\xD8\xB4\xF0\xCE\xE5"};
// "result:  Part B <question>语言：<n>a信息：<n>b得分：<n>c。"
std::string RunnerPartBLine(int question, int n) {
  const std::string v = std::to_string(n);
  return std::string("result:  Part B ") + kRunnerQuestions[question] +
         "\xD3\xEF\xD1\xD4\xA3\xBA" + v + "a\xD0\xC5\xCF\xA2\xA3\xBA" + v +
         "b\xB5\xC3\xB7\xD6\xA3\xBA" + v + "c\xA1\xA3";
}
// "result:  Part C 10个信息点得分：(<points>)=55；综合得分：4。总分：59。"
std::string RunnerPartCLine(const std::string& points) {
  return "result:  Part C 10\xB8\xF6\xD0\xC5\xCF\xA2\xB5\xE3\xB5\xC3\xB7\xD6\xA3\xBA(" + points +
         ")=55\xA3\xBB\xD7\xDB\xBA\xCF\xB5\xC3\xB7\xD6\xA3\xBA 4 \xA1\xA3\xD7\xDC\xB7\xD6\xA3\xBA" +
         "59\xA1\xA3";
}

// 23 lines that fill every key; the lines the runner skips hold nothing it could read.
std::vector<std::string> CompleteLines() {
  std::vector<std::string> lines(23, "x");
  lines[1] = RunnerPartALine(" 12.5 ", "8", "20.5 ") + kRunnerMarker + " apple )";
  for (int q = 0; q < 8; ++q) lines[3 + 2 * q] = RunnerPartBLine(q, q + 1);
  lines[19] = RunnerPartCLine("1 2 3 4 5 6 7 8 9 10");
  lines[20] = "output: a\tb\tc\td\te ";
  return lines;
}

std::string Joined(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// The values of result by key, empty ones left out.
std::map<std::string, std::string> Filled(const GorvaneResult& result) {
  std::map<std::string, std::string> filled;
  for (size_t i = 0; i < GorvaneResult::kCount; ++i) {
    if (!result.values[i].empty()) filled[GorvaneResult::kKeys[i]] = result.values[i];
  }
  return filled;
}

// What CompleteLines() gives.
std::map<std::string, std::string> CompleteValues() {
  std::map<std::string, std::string> values = {
      {"pa_r1", "12.5"}, {"pa_r2", "8"},   {"pa_r3", "20.5"}, {"pa_err", "apple"},
      {"pc_xxx", "55"},  {"pc_r2", "4"},   {"pc_r3", "59"},   {"zz_x1", "a"},
      {"zz_x2", "b"},    {"zz_x3", "c"},   {"zz_x4", "d"},    {"zz_x5", "e"}};
  for (int q = 1; q <= 8; ++q) {
    const std::string prefix = "pb" + std::to_string(q) + "_r";
    values[prefix + "1"] = std::to_string(q) + "a";
    values[prefix + "2"] = std::to_string(q) + "b";
    values[prefix + "3"] = std::to_string(q) + "c";
  }
  for (int k = 1; k <= 10; ++k) values["pc_x" + std::to_string(k)] = std::to_string(k);
  return values;
}

TEST(GorvaneOutputTest, KeysComeInTheReplyOrder) {
  EXPECT_EQ(std::string(GorvaneResult::kKeys[3]), "pa_err");
  EXPECT_EQ(std::string(GorvaneResult::kKeys[27]), "pb8_r3");
  EXPECT_EQ(std::string(GorvaneResult::kKeys[37]), "pc_x10");
  EXPECT_EQ(std::string(GorvaneResult::kKeys[45]), "zz_x5");
  ASSERT_NE(GorvaneResult().find("pc_r3"), nullptr);
  EXPECT_EQ(GorvaneResult().find("pc_r4"), nullptr);
}

TEST(GorvaneOutputTest, LinesAreCountedAtLineFeeds) {
  EXPECT_EQ(GorvaneOutputLines("").size(), 0u);
  EXPECT_EQ(GorvaneOutputLines("a").size(), 1u);
  EXPECT_EQ(GorvaneOutputLines("a\n").size(), 1u);
  EXPECT_EQ(GorvaneOutputLines("a\n\n").size(), 2u);
  EXPECT_EQ(GorvaneOutputLines("a\r\nb").size(), 2u);
}

// Each case changes the complete output and names the keys whose values change from
// CompleteValues() (an empty value: the key stays empty).
TEST(GorvaneOutputTest, EachLineIsReadOnItsOwn) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* name;
    std::function<std::string(Lines)> output;
    std::map<std::string, std::string> changes;
    bool allEmpty = false;
  };
  const auto lf = [](const Lines& lines) { return Joined(lines, "\n"); };
  const std::map<std::string, std::string> noPoints = {
      {"pc_x1", ""}, {"pc_x2", ""}, {"pc_x3", ""}, {"pc_x4", ""}, {"pc_x5", ""},
      {"pc_x6", ""}, {"pc_x7", ""}, {"pc_x8", ""}, {"pc_x9", ""}, {"pc_x10", ""}};
  const std::map<std::string, std::string> noOutput = {
      {"zz_x1", ""}, {"zz_x2", ""}, {"zz_x3", ""}, {"zz_x4", ""}, {"zz_x5", ""}};
  const Case cases[] = {
      {"complete", lf, {}},
      {"crlf", [](Lines l) { return Joined(l, "\r\n"); }, {}},
      {"no final line feed",
       [&](Lines l) {
         std::string text = lf(l);
         text.pop_back();
         return text;
       },
       {}},
      {"22 lines", [&](Lines l) { l.pop_back(); return lf(l); }, {}, true},
      {"24 lines", [&](Lines l) { l.push_back("x"); return lf(l); }, {}, true},
      {"empty", [](Lines) { return std::string(); }, {}, true},
      {"no wrong words",
       [&](Lines l) {
         l[1] = RunnerPartALine("12.5", "8", "20.5");
         return lf(l);
       },
       {{"pa_err", ""}}},
      {"empty wrong words",
       [&](Lines l) {
         l[1] = RunnerPartALine("12.5", "8", "20.5") + kRunnerMarker + ")";
         return lf(l);
       },
       {{"pa_err", ""}}},
      {"wrong words without the closing bracket",
       [&](Lines l) {
         l[1] = RunnerPartALine("12.5", "8", "20.5") + kRunnerMarker + "apple";
         return lf(l);
       },
       {{"pa_err", ""}}},
      {"Part A scores that do not match",
       [&](Lines l) {
         l[1] = "result:  Part A " + kRunnerMarker + "apple)";
         return lf(l);
       },
       {{"pa_r1", ""}, {"pa_r2", ""}, {"pa_r3", ""}}},
      {"a question on the line of another",
       [&](Lines l) {
         l[3] = RunnerPartBLine(1, 1);
         return lf(l);
       },
       {{"pb1_r1", ""}, {"pb1_r2", ""}, {"pb1_r3", ""}}},
      {"nine points",
       [&](Lines l) {
         l[19] = RunnerPartCLine("1 2 3 4 5 6 7 8 9");
         return lf(l);
       },
       noPoints},
      {"eleven points",
       [&](Lines l) {
         l[19] = RunnerPartCLine("1 2 3 4 5 6 7 8 9 10 11");
         return lf(l);
       },
       noPoints},
      {"several blanks between points",
       [&](Lines l) {
         l[19] = RunnerPartCLine("  1  2   3 4 5 6 7 8 9    10 ");
         return lf(l);
       },
       {}},
      {"four output values",
       [&](Lines l) {
         l[20] = "output:a\tb\tc\td";
         return lf(l);
       },
       noOutput},
      {"empty output values dropped",
       [&](Lines l) {
         l[20] = "output:a\t\tb\tc\td\te";
         return lf(l);
       },
       {}},
      {"a line read one place too early",
       [&](Lines l) {
         l.erase(l.begin());
         l.push_back("x");
         return lf(l);
       },
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> expected;
    if (!c.allEmpty) {
      expected = CompleteValues();
      for (const auto& [key, value] : c.changes) {
        if (value.empty()) {
          expected.erase(key);
        } else {
          expected[key] = value;
        }
      }
    }
    EXPECT_EQ(Filled(ParseGorvaneOutput(c.output(CompleteLines()))), expected);
  }
}

// Bytes of 0x80 and above are matched as they come, and a double-byte character whose second
// byte is "\" stays in its capture whole.
TEST(GorvaneOutputTest, CapturesKeepDoubleByteCharacters) {
  std::vector<std::string> lines = CompleteLines();
  lines[1] = RunnerPartALine("\xD6\xD0", "8", "20.5") + kRunnerMarker + "\x87\x5C)";
  const GorvaneResult result = ParseGorvaneOutput(Joined(lines, "\n"));
  EXPECT_EQ(*result.find("pa_r1"), "\xD6\xD0");
  EXPECT_EQ(*result.find("pa_err"), "\x87\x5C");
}

// A Part C line built to make a backtracking matcher try its four groups at every place:
// 4,019 bytes of output whose line 20 repeats the line's separators and does not end in "。".
// It cannot match, so nothing is filled; the reading ends promptly.
TEST(GorvaneOutputTest, ALineOfRepeatedSeparatorsIsReadPromptly) {
  // ")=", "；综合得分：", "。总分："
  const std::string separators =
      ")=\xA3\xBB\xD7\xDB\xBA\xCF\xB5\xC3\xB7\xD6\xA3\xBA\xA1\xA3\xD7\xDC\xB7\xD6\xA3\xBA";
  std::vector<std::string> lines(23, "x");
  std::string& partC = lines[19];
  partC = "result:  Part C 10\xB8\xF6\xD0\xC5\xCF\xA2\xB5\xE3\xB5\xC3\xB7\xD6\xA3\xBA(";
  const size_t lineBytes = 4019 - (Joined(lines, "\n").size() - partC.size());
  while (partC.size() + separators.size() <= lineBytes) partC += separators;
  partC.resize(lineBytes, '1');
  const std::string output = Joined(lines, "\n");
  ASSERT_EQ(output.size(), 4019u);

  EXPECT_EQ(Filled(ParseGorvaneOutput(output)), (std::map<std::string, std::string>()));
}

// --- Jobs run against the stand-in.

// A recording of frames frames at rate in channels channels; channel c of frame k holds
// k * 10 + c.
void RunnerWriteWav(const std::string& path, int frames, int rate, int channels) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << path;
  std::vector<int16_t> samples;
  for (int k = 0; k < frames; ++k) {
    for (int c = 0; c < channels; ++c) samples.push_back(static_cast<int16_t>(k * 10 + c));
  }
  sf_writef_short(file, samples.data(), frames);
  sf_close(file);
}

struct RunnerSound {
  int channels = 0;
  int rate = 0;
  std::vector<int16_t> samples;
};

RunnerSound RunnerReadWav(const std::string& path) {
  RunnerSound sound;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return sound;
  sound.channels = info.channels;
  sound.rate = info.samplerate;
  sound.samples.resize(static_cast<size_t>(info.frames * info.channels));
  sf_readf_short(file, sound.samples.data(), info.frames);
  sf_close(file);
  return sound;
}

std::string RunnerReadFile(const std::string& path) {
  std::string bytes;
  core::ReadWholeFile(path, &bytes);
  return bytes;
}

class GorvaneRunnerTest : public ::testing::Test {
 protected:
  GorvaneRunnerTest() {
    std::filesystem::create_directories(evaluatorFolder());
    std::filesystem::copy_file(BREVALLE_GORVANE_STAND_IN, evaluatorFolder() + "/Gorvane.exe");
    program_.write("gorvane/blank.wav", "");
    program_.write("gorvane/Quendle.dll", "");
    core::PrepareEvaluatorFolder(program_.path());
    std::filesystem::create_directories(program_.file("temp"));
  }

  std::string evaluatorFolder() const { return program_.file("gorvane"); }

  // A unit's task file holding content; answers its path.
  std::string task(const std::string& relative, const std::string& content) {
    return program_.write("unit_zip_dl/1/" + relative, content + "\n");
  }

  // Prepares a job of the evaluation file holding content and an extra file; answers whether
  // prepare() did.
  bool prepare(GorvaneRunner& runner, const std::string& content,
               const std::array<std::string, 10>& answers = {}) {
    return runner.prepare(task("7/task.txt", content), task("7/extra.xml", "extra"), answers);
  }

  // The folders the evaluator folder holds (job folders).
  std::vector<std::string> jobFolders() const {
    std::vector<std::string> folders;
    for (const core::FolderEntry& entry : core::ListFolder(evaluatorFolder())) {
      if (entry.isFolder) folders.push_back(entry.name);
    }
    return folders;
  }

  testsupport::TempDir program_;
};

TEST_F(GorvaneRunnerTest, AJobRunsTheEvaluatorOnItsListOfCopies) {
  std::array<std::string, 10> answers;
  for (size_t slot = 0; slot < answers.size(); ++slot) {
    if (slot == 1 || slot == 6) continue;
    answers[slot] = program_.file("temp/" + platform::NewUuidText() + ".wav");
    RunnerWriteWav(answers[slot], 50, 8000, 2);
  }
  RunnerWriteWav(answers[2], 40, 16000, 3);
  program_.write("temp/not-sound.wav", "text");
  answers[9] = program_.file("temp/not-sound.wav");

  GorvaneRunner runner(30);
  ASSERT_TRUE(runner.prepare(task("7/task.txt", "ok23"), task("7/extra.xml", "x"), answers));
  const std::string job = runner.jobId();
  ASSERT_TRUE(platform::IsUuidText(job));
  EXPECT_EQ(runner.commandLine(),
            (std::vector<std::string>{
                std::filesystem::absolute(evaluatorFolder()).string() + "/Gorvane.exe",
                "task.txt", job + "/testfiles.lst"}));

  // The list names every slot in order, blanks for the empty ones, CR LF after every line.
  std::string list;
  for (size_t slot = 0; slot < answers.size(); ++slot) {
    list += answers[slot].empty() ? "./blank.wav\r\n"
                                  : "./" + job + "/" + core::FileNameOfPath(answers[slot]) + "\r\n";
  }
  EXPECT_EQ(RunnerReadFile(evaluatorFolder() + "/" + job + "/testfiles.lst"), list);

  // Channel 0 of any channel count, written as 16 kHz; a file that is no sound is not copied.
  for (size_t slot : {0u, 2u}) {
    SCOPED_TRACE(slot);
    const RunnerSound copy =
        RunnerReadWav(evaluatorFolder() + "/" + job + "/" + core::FileNameOfPath(answers[slot]));
    EXPECT_EQ(copy.channels, 1);
    EXPECT_EQ(copy.rate, 16000);
    std::vector<int16_t> first;
    for (int k = 0; k < (slot == 0 ? 50 : 40); ++k) first.push_back(static_cast<int16_t>(k * 10));
    EXPECT_EQ(copy.samples, first);
  }
  EXPECT_FALSE(core::PathExists(evaluatorFolder() + "/" + job + "/not-sound.wav"));

  ASSERT_TRUE(runner.run());
  const std::vector<std::string> lines = GorvaneOutputLines(runner.output());
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[0], "args task.txt " + job + "/testfiles.lst");
  // Every named file but the one that was no sound exists where the evaluator looks.
  EXPECT_EQ(lines[2], "listed 10 present 9 crlf 10");

  const GorvaneResult result = runner.parseOutput();
  for (size_t i = 0; i < GorvaneResult::kCount; ++i) {
    EXPECT_FALSE(result.values[i].empty()) << GorvaneResult::kKeys[i];
  }
  EXPECT_EQ(*result.find("pa_err"), "apple, \x87\x5C");
  EXPECT_EQ(*result.find("pb8_r3"), "8.3");
  EXPECT_EQ(*result.find("pc_x10"), "10");
  EXPECT_EQ(*result.find("pc_r3"), "59");
}

// What the evaluator prints decides; its exit code does not.
TEST_F(GorvaneRunnerTest, RunAnswersTrueExactlyForTwentyThreeLines) {
  struct Case {
    const char* task;
    int timeoutSeconds;
    bool ran;
  };
  const Case cases[] = {
      {"ok23", 0, true},       {"exit 3", 0, true},   {"crlf", 30, true},
      {"no-final-lf", 0, true}, {"lines22", 0, false}, {"lines24", 0, false},
      {"silent", 0, false},     {"huge", 0, false},    {"huge", 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.task) + " " + std::to_string(c.timeoutSeconds));
    GorvaneRunner runner(c.timeoutSeconds);
    ASSERT_TRUE(prepare(runner, c.task));
    EXPECT_EQ(runner.run(), c.ran);
    if (c.ran) {
      const GorvaneResult result = runner.parseOutput();
      EXPECT_EQ(*result.find("pa_r1"), "12.5");
      EXPECT_EQ(*result.find("zz_x5"), "e");
      EXPECT_EQ(Filled(result).size(), GorvaneResult::kCount);
    }
    // The pipe was drained while the evaluator ran: only the first bytes are kept.
    if (std::string(c.task) == "huge") {
      EXPECT_EQ(runner.output().size(), kGorvaneOutputBytes);
    }
  }
}

TEST_F(GorvaneRunnerTest, AnEvaluatorStillRunningAtTheTimeOutIsKilled) {
  GorvaneRunner runner(1);
  ASSERT_TRUE(prepare(runner, "sleep 5"));
  EXPECT_FALSE(runner.run());
  std::string pidText = RunnerReadFile(evaluatorFolder() + "/sleep.pid");
  core::Trim(pidText);
  ASSERT_FALSE(pidText.empty());
  const pid_t pid = static_cast<pid_t>(std::stol(pidText));
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

// What the evaluator started and left running is killed with its group once it has ended.
TEST_F(GorvaneRunnerTest, AChildTheEvaluatorLeftBehindDoesNotOutliveTheRun) {
  GorvaneRunner runner(0);
  ASSERT_TRUE(prepare(runner, "orphan"));
  EXPECT_TRUE(runner.run());
  std::string pidText = RunnerReadFile(evaluatorFolder() + "/orphan.pid");
  core::Trim(pidText);
  ASSERT_FALSE(pidText.empty());
  const pid_t pid = static_cast<pid_t>(std::stol(pidText));
  // Killed, it ends at once; the bound is only reached by one that was not.
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  bool ended = fd < 0 && errno == ESRCH;
  if (fd >= 0) {
    pollfd exit{static_cast<int>(fd), POLLIN, 0};
    ended = ::poll(&exit, 1, 10000) == 1;
    ::close(static_cast<int>(fd));
  }
  EXPECT_TRUE(ended);
  if (!ended) ::kill(pid, SIGKILL);
}

// A second unit whose task file has the same name is scored against its own file.
TEST_F(GorvaneRunnerTest, ATaskFileReplacesAnOlderCopyOfTheSameName) {
  const std::string extra = task("7/extra.xml", "extra");
  GorvaneRunner first(0);
  ASSERT_TRUE(first.prepare(task("7/task.txt", "ok23 first"), extra, {}));
  ASSERT_TRUE(first.run());
  GorvaneRunner second(0);
  ASSERT_TRUE(second.prepare(task("8/task.txt", "ok23 second"), extra, {}));
  ASSERT_TRUE(second.run());
  EXPECT_EQ(GorvaneOutputLines(second.output())[4], "task ok23 second");
  EXPECT_EQ(RunnerReadFile(evaluatorFolder() + "/task.txt"), "ok23 second\n");
  // Nothing written aside stays behind.
  std::vector<std::string> files;
  for (const core::FolderEntry& entry : core::ListFolder(evaluatorFolder())) {
    if (!entry.isFolder) files.push_back(entry.name);
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"Gorvane.exe", "Quendle.dll", "blank.wav",
                                             "extra.xml", "task.txt"}));
}

TEST_F(GorvaneRunnerTest, APrepareThatFailsCreatesNothing) {
  const std::string extra = task("7/extra.xml", "extra");
  struct Case {
    const char* name;
    std::string evaluationFile;
    std::string extraFile;
  };
  const Case cases[] = {
      {"missing evaluation file", program_.file("unit_zip_dl/1/7/none.txt"), extra},
      {"missing extra file", task("7/task.txt", "ok23"), program_.file("unit_zip_dl/none")},
      {"a folder for a file", program_.file("unit_zip_dl/1/7"), extra},
      {"the evaluator's program", task("7/Gorvane.exe", "ok23"), extra},
      {"the evaluator's library", task("7/x.txt", "ok23"), task("7/Quendle.dll", "ok23")},
      {"the blank recording", task("7/blank.wav", "ok23"), extra},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GorvaneRunner runner(0);
    EXPECT_FALSE(runner.prepare(c.evaluationFile, c.extraFile, {}));
    EXPECT_TRUE(runner.commandLine().empty());
    EXPECT_FALSE(runner.run());
  }
  EXPECT_TRUE(jobFolders().empty());
  EXPECT_EQ(RunnerReadFile(evaluatorFolder() + "/Quendle.dll"), "");
  EXPECT_NE(RunnerReadFile(evaluatorFolder() + "/Gorvane.exe"), "ok23\n");

  // Without its folder there is no evaluator to prepare for.
  core::DeleteTree(evaluatorFolder());
  GorvaneRunner runner(0);
  EXPECT_FALSE(runner.prepare(task("7/task.txt", "ok23"), extra, {}));
}

}  // namespace
}  // namespace speech
