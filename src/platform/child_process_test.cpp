/*
 * Tests ChildProcess against real programs under /bin and /usr/bin. The tests cover exit codes,
 * arguments passed without a shell, working folder and descriptor isolation, bounded capture of
 * heavy output, deadlines followed by kill, destruction, clean-up of what a child left in its
 * group, and start failures. Processes are observed from outside with signal 0 and process
 * descriptors.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using Output = ChildProcess::Output;
using WaitResult = ChildProcess::WaitResult;

// Signal 0 only probes for the process. ESRCH means no such process, so a reaped child counts as
// gone while an unreaped zombie does not.
bool Gone(pid_t pid) {
  errno = 0;
  return ::kill(pid, 0) == -1 && errno == ESRCH;
}

TEST(ChildProcessTest, ExitCodesAreReadable) {
  struct Case {
    std::vector<std::string> argv;
    int exitCode;
  };
  const std::vector<Case> cases = {
      {{"/bin/sh", "-c", "exit 0"}, 0},
      {{"/bin/sh", "-c", "exit 3"}, 3},
      {{"/bin/sh", "-c", "exit 259"}, 3},  // only the low byte survives
      {{"/bin/sh", "-c", "kill -TERM $$"}, 128 + SIGTERM},
  };
  for (const Case& c : cases) {
    ChildProcess child;
    ASSERT_TRUE(child.start(c.argv, ""));
    // A timeout of 0 means no limit.
    EXPECT_EQ(child.wait(0), WaitResult::kExited) << c.argv[2];
    EXPECT_EQ(child.exitCode(), c.exitCode) << c.argv[2];
    // Asking again answers the same.
    EXPECT_EQ(child.wait(0), WaitResult::kExited);
  }
}

TEST(ChildProcessTest, ArgumentsArriveAsGivenWithoutAShell) {
  ChildProcess child;
  // Each argument holds something a shell would split, unquote, expand or run. printf repeats its
  // format for every argument, so each arrives bracketed exactly as given, and the empty one
  // arrives as [].
  ASSERT_TRUE(child.start({"/usr/bin/printf", "[%s]", "a b", "\"q\"", "", "$HOME", "; rm -rf x"},
                          "", Output::kCapture, 1024));
  ASSERT_EQ(child.wait(0), WaitResult::kExited);
  EXPECT_EQ(child.output(), "[a b][\"q\"][][$HOME][; rm -rf x]");
}

TEST(ChildProcessTest, RunsInTheWorkingFolderWithStdinEmptyAndNoInheritedDescriptors) {
  testsupport::TempDir dir;
  // Opened without close-on-exec, so only the descriptor closing done by start keeps it from the
  // child. The script then looks for that descriptor number under its own /proc entry.
  const int leaked = ::open(dir.write("open.txt", "x").c_str(), O_RDONLY);  // no O_CLOEXEC
  ASSERT_GE(leaked, 3);
  // cat reads standard input, which is /dev/null, so it adds nothing between the folder and the
  // verdict.
  const std::string script = "pwd; cat; test -e /proc/$$/fd/" + std::to_string(leaked) +
                             " && echo inherited || echo closed";
  ChildProcess child;
  ASSERT_TRUE(child.start({"/bin/sh", "-c", script}, dir.path(), Output::kCapture, 4096));
  ASSERT_EQ(child.wait(0), WaitResult::kExited);
  ::close(leaked);
  // Compared with the canonical path because the temporary folder's name may pass through links
  // that pwd resolves.
  EXPECT_EQ(child.output(), std::filesystem::canonical(dir.path()).string() + "\nclosed\n");
}

TEST(ChildProcessTest, AChattyChildNeverBlocks) {
  for (Output mode : {Output::kDiscard, Output::kCapture}) {
    ChildProcess child;
    ASSERT_TRUE(
        child.start({"/bin/sh", "-c", "head -c 3000000 /dev/zero; echo x >&2"}, "", mode, 100));
    EXPECT_EQ(child.wait(0), WaitResult::kExited);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(child.output().size(), mode == Output::kCapture ? 100u : 0u);
  }
}

TEST(ChildProcessTest, ADeadlineLeavesTheChildToKill) {
  ChildProcess child;
  ASSERT_TRUE(child.start({"/bin/sleep", "60"}, ""));
  const pid_t pid = child.pid();
  // 100 ms against a 60 s sleep, so the deadline always passes first.
  EXPECT_EQ(child.wait(100), WaitResult::kTimedOut);
  EXPECT_FALSE(Gone(pid));
  child.kill();
  EXPECT_TRUE(Gone(pid));
  EXPECT_EQ(child.exitCode(), 128 + SIGKILL);
  // The result stored by kill is answered again, without waiting.
  EXPECT_EQ(child.wait(0), WaitResult::kExited);
}

TEST(ChildProcessTest, DestroyingARunningChildKillsAndReapsIt) {
  pid_t pid;
  {
    ChildProcess child;
    ASSERT_TRUE(child.start({"/bin/sleep", "60"}, ""));
    pid = child.pid();
  }
  EXPECT_TRUE(Gone(pid));
}

// True once pid has ended (gone, or a zombie waiting for its parent); waits for its end up to
// the bound, which only a process that was never killed reaches.
bool CpEndsWithin(pid_t pid, int boundMs) {
  // A process descriptor becomes readable once the process has ended. If opening fails with ESRCH,
  // the process is already gone.
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd < 0) return errno == ESRCH;
  pollfd ended{static_cast<int>(fd), POLLIN, 0};
  const int rc = ::poll(&ended, 1, boundMs);
  ::close(static_cast<int>(fd));
  return rc == 1;
}

TEST(ChildProcessTest, WhatAnEndedChildLeftInItsGroupIsKilled) {
  for (Output mode : {Output::kDiscard, Output::kCapture}) {
    testsupport::TempDir dir;
    ChildProcess child;
    // A background child in the same group outlives the shell, holding on to the output pipe.
    ASSERT_TRUE(child.start({"/bin/sh", "-c", "sleep 600 & echo $! > left.pid; echo done"},
                            dir.path(), mode, 100));
    ASSERT_EQ(child.wait(0), WaitResult::kExited);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(child.output(), mode == Output::kCapture ? "done\n" : "");
    pid_t left = 0;
    std::ifstream(dir.file("left.pid")) >> left;
    ASSERT_GT(left, 0);
    // The bound is only reached if the sleep was never killed. In that case it is killed here so
    // it does not outlive the test.
    const bool ended = CpEndsWithin(left, 10000);
    EXPECT_TRUE(ended);
    if (!ended) ::kill(left, SIGKILL);
  }
}

TEST(ChildProcessTest, WhatCannotStartFails) {
  testsupport::TempDir dir;
  const std::string notExecutable = dir.write("tool", "#!/bin/sh\nexit 0\n");
  struct Case {
    const char* what;
    std::vector<std::string> argv;
    std::string folder;
  };
  const std::vector<Case> cases = {
      {"no arguments", {}, ""},
      {"missing program", {dir.file("none")}, ""},
      {"not executable", {notExecutable}, ""},
      {"missing folder", {"/bin/true"}, dir.file("none")},
      // The program is a path, not a name looked up in PATH.
      {"bare name", {"true"}, ""},
  };
  for (const Case& c : cases) {
    ChildProcess child;
    EXPECT_FALSE(child.start(c.argv, c.folder)) << c.what;
    // A failed start leaves pid at -1, so wait has no child and answers kFailed.
    EXPECT_EQ(child.wait(0), WaitResult::kFailed) << c.what;
  }
  ChildProcess twice;
  ASSERT_TRUE(twice.start({"/bin/true"}, ""));
  // A second start is refused while a child exists, and the first child is still waited for
  // normally.
  EXPECT_FALSE(twice.start({"/bin/true"}, ""));
  EXPECT_EQ(twice.wait(0), WaitResult::kExited);
}

}  // namespace
}  // namespace platform
