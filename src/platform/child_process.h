#pragma once
// A hidden child program started from an argument vector (never through a shell), with a
// working folder, its output discarded or drained, and a wait with a deadline. One object per
// child; owned and used by one thread at a time.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class ChildProcess {
 public:
  enum class Output {
    kDiscard,  // standard output and error go to /dev/null
    kCapture,  // both go to a pipe that wait() drains, keeping the first bytes
  };
  enum class WaitResult {
    kExited,    // the child ended; exitCode() is readable
    kTimedOut,  // the deadline passed with the child still running
    kFailed,    // there is no child to wait for, or waiting itself failed
  };

  ChildProcess() = default;
  // A child that is still running is killed and reaped, so no process or zombie outlives us.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts argv[0] (a path, not searched for in PATH) with the arguments argv, each passed as
  // it stands. workingFolder becomes the child's current folder (empty: ours). Standard input
  // is /dev/null. The child leads a process group of its own and inherits none of our other
  // descriptors. With kCapture at most maxCaptureBytes of its output are kept.
  // False when argv is empty, a child was already started, or the program cannot be started.
  bool start(const std::vector<std::string>& argv, const std::string& workingFolder,
             Output output = Output::kDiscard, size_t maxCaptureBytes = 0);

  // Waits until the child ends or timeoutMs milliseconds pass (timeoutMs <= 0: no limit),
  // draining captured output meanwhile. A child that already ended answers kExited again. When
  // the child has ended, whatever is left of its process group is killed before it is reaped.
  WaitResult wait(int64_t timeoutMs);

  // Kills the child and everything in its process group, then reaps it. Nothing happens when
  // the child has already been reaped.
  void kill();

  // Valid after wait() answered kExited: the exit status, or 128 + the signal number for a
  // child ended by a signal.
  int exitCode() const { return exitCode_; }
  // Process id of the started child (its process group id too); -1 before start().
  pid_t pid() const { return pid_; }
  // The captured bytes (kCapture), at most maxCaptureBytes.
  const std::string& output() const { return output_; }

 private:
  enum class Drain { kMore, kEmpty, kClosed };
  // One read of the capture pipe: bytes were read, none are waiting, or the pipe is done.
  Drain drainOnce();
  // Reaps the child without blocking, killing what is left of its group first; true when it
  // has ended.
  bool reapIfEnded();
  void closeDescriptors();

  pid_t pid_ = -1;
  bool reaped_ = false;
  int exitCode_ = -1;
  int outputFd_ = -1;  // read end of the capture pipe, -1 when not capturing
  int pidFd_ = -1;     // process descriptor used to wait with a deadline, -1 when unavailable
  size_t maxCaptureBytes_ = 0;
  std::string output_;
};

}  // namespace platform
