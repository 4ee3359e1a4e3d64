#include "core/command_runner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/files.h"
#include "tests/support/temp_dir.h"

namespace core {
namespace {

using testsupport::TempDir;

// A program folder with a "ffmpeg" folder holding a stub tool, and the three inputs in "temp".
class CommandRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    background_ = dir_.write("temp/bg.mp3", "b");
    voice_ = dir_.write("temp/voice.wav", "v");
    video_ = dir_.write("temp/video.mp4", "m");
  }

  // Installs a shell script as the tool and prepares its folder.
  void InstallTool(const std::string& body) {
    const std::string tool = dir_.write("ffmpeg/ffmpeg.exe", "#!/bin/sh\n" + body);
    ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);
    ASSERT_TRUE(PrepareFfmpegFolder(dir_.path()));
  }

  bool Build(CommandRunner* runner, const std::string& output) {
    return runner->buildDubbingMixCommand(background_, voice_, video_, output);
  }

  std::string Read(const std::string& relative) {
    std::string text;
    ReadFileText(dir_.file(relative), &text);
    return text;
  }

  TempDir dir_;
  std::string background_;
  std::string voice_;
  std::string video_;
};

TEST_F(CommandRunnerTest, PrepareFfmpegFolderKeepsTheToolDllsAndNamesWithoutADot) {
  struct Case {
    const char* name;
    bool kept;
  };
  // A name without a dot takes its extension from the folders above it.
  const bool pathHasNoDot = dir_.path().find('.') == std::string::npos;
  const std::vector<Case> cases = {
      {"ffmpeg.exe", true}, {"avcodec-58.dll", true}, {"SDL2.DLL", true},
      {"mixed.DlL", true},  {"README", pathHasNoDot}, {"FFMPEG.EXE", false},
      {"notes.txt", false}, {"old.dll.bak", false},   {".hidden", false},
  };
  for (const Case& c : cases) dir_.write(std::string("ffmpeg/") + c.name, "x");
  dir_.write("ffmpeg/presets/libx264.ffpreset", "x");
  dir_.write("ffmpeg/sub.dll/inner.dll", "x");

  EXPECT_TRUE(PrepareFfmpegFolder(dir_.path()));
  for (const Case& c : cases) {
    EXPECT_EQ(PathExists(dir_.file(std::string("ffmpeg/") + c.name)), c.kept) << c.name;
  }
  EXPECT_FALSE(PathExists(dir_.file("ffmpeg/presets")));
  EXPECT_FALSE(PathExists(dir_.file("ffmpeg/sub.dll")));
}

TEST_F(CommandRunnerTest, WithoutTheToolOrItsFolderNoCommandIsPrepared) {
  dir_.write("ffmpeg/FFMPEG.EXE", "x");
  EXPECT_FALSE(PrepareFfmpegFolder(dir_.path()));
  EXPECT_FALSE(PathExists(dir_.file("ffmpeg/FFMPEG.EXE")));

  ASSERT_EQ(DeleteTree(dir_.file("ffmpeg")), 0);
  EXPECT_FALSE(PrepareFfmpegFolder(dir_.path()));
  CommandRunner runner(5);
  EXPECT_FALSE(Build(&runner, dir_.file("temp/out.webm")));
  EXPECT_EQ(runner.commandLine(), "");
  EXPECT_FALSE(runner.run());
}

TEST_F(CommandRunnerTest, TheMixCommandIsRenderedExactly) {
  InstallTool("exit 0\n");
  CommandRunner runner(30);
  const std::string output = dir_.file("temp/1234.webm");
  ASSERT_TRUE(Build(&runner, output));

  const std::string tool = dir_.file("ffmpeg") + "/ffmpeg.exe";
  const std::string rendering =
      tool + " -i \"" + background_ + "\" -i \"" + voice_ + "\" -i \"" + video_ +
      "\" -vcodec copy -acodec libvorbis -ab 32k -ar 16000 -map 0:a -map 1:a -map 2:v "
      "-filter_complex amix=inputs=2:duration=first -shortest -y -loglevel quiet \"" +
      output + "\"";
  EXPECT_EQ(runner.commandLine(), rendering);

  // No path here holds a blank, so the arguments are the rendering's words without quotes.
  std::vector<std::string> expected;
  std::istringstream words(rendering);
  for (std::string word; words >> word;) {
    if (word.front() == '"') word = word.substr(1, word.size() - 2);
    expected.push_back(word);
  }
  EXPECT_EQ(runner.arguments(), expected);
}

TEST_F(CommandRunnerTest, AMissingInputPreparesNothing) {
  InstallTool("exit 0\n");
  CommandRunner runner(30);
  EXPECT_FALSE(runner.buildDubbingMixCommand(background_, dir_.file("temp/none.wav"), video_,
                                             dir_.file("temp/out.webm")));
  EXPECT_EQ(runner.commandLine(), "");
  EXPECT_TRUE(runner.arguments().empty());
}

TEST_F(CommandRunnerTest, ThePreviousOutputIsDeletedFromTempOnTheNextPreparation) {
  InstallTool("exit 0\n");
  CommandRunner runner(30);
  ASSERT_TRUE(Build(&runner, dir_.file("temp/first.webm")));
  dir_.write("temp/first.webm", "old composition");
  ASSERT_TRUE(Build(&runner, dir_.file("temp/second.webm")));
  EXPECT_FALSE(PathExists(dir_.file("temp/first.webm")));
  EXPECT_TRUE(PathExists(background_));
}

TEST_F(CommandRunnerTest, APathWithAQuoteStaysOneArgumentAndTheToolRunsInItsFolder) {
  InstallTool("pwd > cwd.txt\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\n");
  voice_ = dir_.write("temp/say \"hi\" now.wav", "v");
  CommandRunner runner(30);
  ASSERT_TRUE(Build(&runner, dir_.file("temp/out put.webm")));
  ASSERT_TRUE(runner.run());

  std::string expected;
  for (const std::string& a :
       std::vector<std::string>(runner.arguments().begin() + 1, runner.arguments().end())) {
    expected += a + "\n";
  }
  EXPECT_EQ(Read("ffmpeg/args.txt"), expected);
  EXPECT_NE(Read("ffmpeg/args.txt").find("\n" + voice_ + "\n"), std::string::npos);
  EXPECT_EQ(Read("ffmpeg/cwd.txt"),
            std::filesystem::canonical(dir_.file("ffmpeg")).string() + "\n");
}

// Makes a folder the process's working folder for the life of the object.
class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const std::string& folder)
      : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~ScopedWorkingFolder() {
    std::error_code ignored;
    std::filesystem::current_path(saved_, ignored);
  }
  ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
  ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

 private:
  std::filesystem::path saved_;
};

// Names the tool would read as an option or an address are written and read as files, and
// relative ones are taken from this process's working folder.
TEST_F(CommandRunnerTest, PathsReachTheToolAsLocalFiles) {
  // Reads its words as the video tool does: the word after "-i" is an input, the last word
  // the output; either is an address when it begins "<letters>:", and the output is an
  // option when it begins with "-". The output gets the bytes of the inputs.
  InstallTool(
      "bytes=\n"
      "prev=\n"
      "for a in \"$@\"; do\n"
      "  if [ \"$prev\" = -i ]; then\n"
      "    case \"$a\" in [A-Za-z]*:*) echo \"address: $a\" >&2; exit 1 ;; esac\n"
      "    bytes=\"$bytes$(cat -- \"$a\")\" || exit 1\n"
      "  fi\n"
      "  prev=$a\n"
      "done\n"
      "case \"$prev\" in -*|[A-Za-z]*:*) echo \"not a file: $prev\" >&2; exit 1 ;; esac\n"
      "printf '%s' \"$bytes\" > \"$prev\"\n");
  dir_.write("pipe:voice.wav", "v");
  struct Case {
    std::string background;
    std::string voice;
    std::string output;  // relative to the program folder
  };
  const std::vector<Case> cases = {
      {background_, voice_, "-y.mp4"},
      {background_, voice_, "pipe:1.mp4"},
      {"temp/bg.mp3", "pipe:voice.wav", "out.mp4"},
  };
  ScopedWorkingFolder inProgramFolder(dir_.path());
  for (const Case& c : cases) {
    CommandRunner runner(30);
    ASSERT_TRUE(runner.buildDubbingMixCommand(c.background, c.voice, video_, c.output));
    ASSERT_TRUE(runner.run());
    EXPECT_EQ(Read(c.output), "bvm") << c.voice << " " << c.output;
  }
}

TEST_F(CommandRunnerTest, AToolThatEndsInTimeCountsWhateverItsExitCode) {
  struct Case {
    const char* what;
    const char* body;
    int timeout;
    int exitCode;
  };
  const std::vector<Case> cases = {
      {"exit 0", "exit 0\n", 5, 0},
      {"exit 1", "exit 1\n", 5, 1},
      {"killed by a signal", "kill -9 $$\n", 5, 128 + SIGKILL},
      {"chatty", "head -c 1000000 /dev/zero; head -c 1000000 /dev/zero >&2\n", 30, 0},
      // Time-out 0 waits for the end, however long it takes.
      {"no time-out", "sleep 1; echo done > done.txt\n", 0, 0},
  };
  for (const Case& c : cases) {
    InstallTool(c.body);
    CommandRunner runner(c.timeout);
    ASSERT_TRUE(Build(&runner, dir_.file("temp/out.webm")));
    EXPECT_EQ(runner.exitCode(), -1) << c.what;
    EXPECT_TRUE(runner.run()) << c.what;
    EXPECT_EQ(runner.exitCode(), c.exitCode) << c.what;
  }
  EXPECT_EQ(Read("ffmpeg/done.txt"), "done\n");
}

// Processes of the group that are not yet dead (zombies awaiting their reaper do not count).
int LivingMembers(pid_t group) {
  int living = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    std::ifstream in(e.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    // pid (comm) state ppid pgrp ...; comm may hold spaces, so read after the last ')'.
    std::istringstream rest(stat.substr(stat.rfind(')') + 1));
    char state = 0;
    long ppid = 0;
    long pgrp = 0;
    if (rest >> state >> ppid >> pgrp && pgrp == group && state != 'Z' && state != 'X') ++living;
  }
  return living;
}

TEST_F(CommandRunnerTest, AToolStillRunningAtTheTimeOutIsKilledWithWhatItStarted) {
  InstallTool("echo $$ > pid.txt\nsleep 120\necho late > late.txt\n");
  CommandRunner runner(1);
  ASSERT_TRUE(Build(&runner, dir_.file("temp/out.webm")));
  EXPECT_FALSE(runner.run());
  EXPECT_EQ(runner.exitCode(), -1);

  const pid_t pid = static_cast<pid_t>(std::stol(Read("ffmpeg/pid.txt")));
  ASSERT_GT(pid, 1);
  // The tool itself was reaped before run() answered.
  errno = 0;
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  // The sleep it started got the same kill; give the kernel a moment to finish it off. Left
  // alone it would live for two minutes.
  for (int i = 0; i < 200 && LivingMembers(pid) > 0; ++i) ::usleep(50 * 1000);
  EXPECT_EQ(LivingMembers(pid), 0);
}

TEST_F(CommandRunnerTest, RunWithoutACommandOrAStartableToolFails) {
  CommandRunner empty(5);
  EXPECT_FALSE(empty.run());

  InstallTool("exit 0\n");
  ASSERT_EQ(::chmod(dir_.file("ffmpeg/ffmpeg.exe").c_str(), 0644), 0);
  CommandRunner runner(5);
  ASSERT_TRUE(Build(&runner, dir_.file("temp/out.webm")));
  EXPECT_FALSE(runner.run());
}

}  // namespace
}  // namespace core
