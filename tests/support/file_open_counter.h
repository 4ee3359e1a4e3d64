#pragma once
// Counts how often a file is opened, through inotify: what a test asks of code that must read a
// file once however much it does with it. Header-only. Test thread.

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

namespace testsupport {

class FileOpenCounter {
 public:
  // Watches the file at path, which must exist.
  explicit FileOpenCounter(const std::string& path)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // The closes are watched too: the kernel merges an event into an unread one just like it,
    // so opens with nothing between them would count once.
    if (fd_ >= 0) watching_ = ::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE) >= 0;
  }
  ~FileOpenCounter() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileOpenCounter(const FileOpenCounter&) = delete;
  FileOpenCounter& operator=(const FileOpenCounter&) = delete;

  bool watching() const { return watching_; }

  // The opens since the last call (since construction for the first); -1 when events were lost.
  int opens() {
    int count = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((event->mask & IN_Q_OVERFLOW) != 0) lost_ = true;
        if ((event->mask & IN_OPEN) != 0) ++count;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return lost_ ? -1 : count;
  }

 private:
  int fd_;
  bool watching_ = false;
  bool lost_ = false;
};

}  // namespace testsupport
