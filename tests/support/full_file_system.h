#pragma once
// A full file system for tests of writes that fail for want of space: a child process mounts a
// small tmpfs over a folder in a mount namespace of its own, fills it to the last byte and runs
// the test's body there. Only where the test may mount (as root); call it from a test that runs
// no other threads, as the child is forked.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace testsupport {

struct FullFileSystemRun {
  bool mounted = false;  // false: the system refused the mount, and the body did not run
  std::string answer;    // what the body answered
};

// Runs body in a child process that sees folder (an existing folder) as a 64 KiB tmpfs with no
// byte free, and answers what body answered there. The parent's view of folder is untouched.
inline FullFileSystemRun RunOnFullFileSystem(const std::string& folder,
                                             const std::function<std::string()>& body) {
  FullFileSystemRun run;
  int ends[2];
  if (::pipe(ends) != 0) return run;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    const bool mounted = ::unshare(CLONE_NEWNS) == 0 &&
                         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                         ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
    const char flag = mounted ? 1 : 0;
    bool sent = ::write(ends[1], &flag, 1) == 1;
    if (mounted && sent) {
      const std::string filler = folder + "/filler";
      const int file = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const char block[4096] = {};
      while (file >= 0 && ::write(file, block, sizeof block) > 0) {
      }
      const std::string answer = body();
      for (size_t at = 0; sent && at < answer.size();) {
        const ssize_t wrote = ::write(ends[1], answer.data() + at, answer.size() - at);
        sent = wrote > 0;
        at += sent ? static_cast<size_t>(wrote) : 0;
      }
    }
    ::_exit(0);
  }
  ::close(ends[1]);
  if (child < 0) {
    ::close(ends[0]);
    return run;
  }
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<size_t>(got));
  }
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.mounted = !bytes.empty() && bytes[0] == 1;
  if (run.mounted) run.answer = bytes.substr(1);
  return run;
}

}  // namespace testsupport
