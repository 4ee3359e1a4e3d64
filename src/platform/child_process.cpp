#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

extern char** environ;

namespace platform {

namespace {

// Without a process descriptor the wait falls back to looking every few milliseconds.
constexpr int kPollFallbackMs = 10;
// Reads of 8 KiB taken after the child ended, at most.
constexpr int kFinalDrainReads = 1024;

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#else
  (void)pid;
#endif
  return -1;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Owns the spawn attributes and file actions so every exit path destroys them.
class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attr_);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t* actions() { return &actions_; }
  posix_spawnattr_t* attr() { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

}  // namespace

ChildProcess::~ChildProcess() { kill(); }

bool ChildProcess::start(const std::vector<std::string>& argv, const std::string& workingFolder,
                         Output output, size_t maxCaptureBytes) {
  if (argv.empty() || pid_ != -1) return false;

  SpawnSetup setup;
  posix_spawn_file_actions_t* actions = setup.actions();
  int pipeFds[2] = {-1, -1};
  bool ok = ::posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0) == 0;
  if (output == Output::kCapture) {
    ok = ok && ::pipe2(pipeFds, O_CLOEXEC) == 0;
    ok = ok && ::posix_spawn_file_actions_adddup2(actions, pipeFds[1], 1) == 0;
    ok = ok && ::posix_spawn_file_actions_adddup2(actions, pipeFds[1], 2) == 0;
  } else {
    ok = ok && ::posix_spawn_file_actions_addopen(actions, 1, "/dev/null", O_WRONLY, 0) == 0;
    ok = ok && ::posix_spawn_file_actions_adddup2(actions, 1, 2) == 0;
  }
  if (!workingFolder.empty()) {
    ok = ok && ::posix_spawn_file_actions_addchdir_np(actions, workingFolder.c_str()) == 0;
  }
  // Our database files, sockets and pipes of other children are none of the child's business.
  ok = ok && ::posix_spawn_file_actions_addclosefrom_np(actions, 3) == 0;

  // Its own process group lets kill() reach whatever the child starts in turn; signal
  // dispositions and the mask are reset so an ignored SIGPIPE of ours does not leak into it.
  posix_spawnattr_t* attr = setup.attr();
  sigset_t empty;
  sigset_t defaults;
  sigemptyset(&empty);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGALRM}) {
    sigaddset(&defaults, sig);
  }
  ok = ok && ::posix_spawnattr_setflags(
                 attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
  ok = ok && ::posix_spawnattr_setpgroup(attr, 0) == 0;
  ok = ok && ::posix_spawnattr_setsigmask(attr, &empty) == 0;
  ok = ok && ::posix_spawnattr_setsigdefault(attr, &defaults) == 0;

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = -1;
  if (ok && ::posix_spawn(&pid, argv[0].c_str(), actions, attr, args.data(), environ) != 0) {
    ok = false;
  }
  if (pipeFds[1] >= 0) ::close(pipeFds[1]);
  if (!ok) {
    if (pipeFds[0] >= 0) ::close(pipeFds[0]);
    return false;
  }

  pid_ = pid;
  reaped_ = false;
  exitCode_ = -1;
  output_.clear();
  maxCaptureBytes_ = maxCaptureBytes;
  if (pipeFds[0] >= 0) {
    ::fcntl(pipeFds[0], F_SETFL, ::fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
    outputFd_ = pipeFds[0];
  }
  pidFd_ = OpenPidFd(pid);
  return true;
}

ChildProcess::WaitResult ChildProcess::wait(int64_t timeoutMs) {
  if (pid_ < 0) return WaitResult::kFailed;
  if (reaped_) return exitCode_ >= 0 ? WaitResult::kExited : WaitResult::kFailed;

  using Clock = std::chrono::steady_clock;
  const bool limited = timeoutMs > 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (reapIfEnded()) {
      // Whatever the child wrote before it ended is still in the pipe. The bound keeps a
      // grandchild that goes on writing from holding us here.
      for (int i = 0; outputFd_ >= 0 && i < kFinalDrainReads; ++i) {
        if (drainOnce() != Drain::kMore) break;
      }
      closeDescriptors();
      return exitCode_ >= 0 ? WaitResult::kExited : WaitResult::kFailed;
    }
    int pollMs = -1;
    if (limited) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return WaitResult::kTimedOut;
      pollMs = static_cast<int>(std::min<int64_t>(left.count() + 1, 1 << 30));
    }
    if (pidFd_ < 0 && (pollMs < 0 || pollMs > kPollFallbackMs)) pollMs = kPollFallbackMs;

    pollfd fds[2];
    nfds_t n = 0;
    if (pidFd_ >= 0) fds[n++] = {pidFd_, POLLIN, 0};
    const nfds_t outputSlot = n;
    if (outputFd_ >= 0) fds[n++] = {outputFd_, POLLIN, 0};
    int rc = ::poll(n > 0 ? fds : nullptr, n, pollMs);
    if (rc < 0 && errno != EINTR) return WaitResult::kFailed;
    if (rc > 0 && outputFd_ >= 0 && (fds[outputSlot].revents & (POLLIN | POLLHUP | POLLERR))) {
      if (drainOnce() == Drain::kClosed) {
        ::close(outputFd_);
        outputFd_ = -1;
      }
    }
  }
}

void ChildProcess::kill() {
  if (pid_ > 0 && !reaped_) {
    // The unreaped child keeps its pid and group id reserved, so neither can name a stranger.
    if (::kill(-pid_, SIGKILL) != 0) ::kill(pid_, SIGKILL);
    int status = 0;
    pid_t r;
    do {
      r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    reaped_ = true;
    exitCode_ = r == pid_ ? ExitCodeOf(status) : -1;
  }
  closeDescriptors();
}

ChildProcess::Drain ChildProcess::drainOnce() {
  char buffer[8192];
  ssize_t got;
  do {
    got = ::read(outputFd_, buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  if (got > 0) {
    size_t room = maxCaptureBytes_ > output_.size() ? maxCaptureBytes_ - output_.size() : 0;
    output_.append(buffer, std::min(room, static_cast<size_t>(got)));
    return Drain::kMore;
  }
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Drain::kEmpty;
  return Drain::kClosed;
}

bool ChildProcess::reapIfEnded() {
  siginfo_t info{};
  int ended;
  do {
    ended = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
  } while (ended < 0 && errno == EINTR);
  if (ended == 0 && info.si_pid == 0) return false;
  int status = 0;
  pid_t r = -1;
  // ended < 0: someone else reaped it (SIGCHLD ignored); its exit code is lost, and its group id
  // may already name another group.
  if (ended == 0) {
    // What the child started in its group (a server, a helper it did not wait for) would
    // outlive it. Killed while the unreaped child still holds its pid and group id reserved,
    // so the id cannot name a stranger's group yet.
    ::kill(-pid_, SIGKILL);
    do {
      r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
  }
  reaped_ = true;
  exitCode_ = r == pid_ ? ExitCodeOf(status) : -1;
  return true;
}

void ChildProcess::closeDescriptors() {
  if (outputFd_ >= 0) ::close(outputFd_);
  if (pidFd_ >= 0) ::close(pidFd_);
  outputFd_ = -1;
  pidFd_ = -1;
}

}  // namespace platform
