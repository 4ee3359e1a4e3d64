#pragma once
// A gate for pool jobs in tests: jobs that pass() it are counted and held until the test
// opens it, so a test can fill a pool's workers and queue without sleeping. Any thread.

#include <condition_variable>
#include <mutex>

namespace testsupport {

class JobGate {
 public:
  // Counts the caller in and blocks it until open() has been called.
  void pass() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++entered_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }

  // Blocks until at least count callers have entered pass().
  void waitEntered(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return entered_ >= count; });
  }

  // Lets every held and later caller through.
  void open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

  int entered() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entered_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int entered_ = 0;    // guarded by mutex_
  bool open_ = false;  // guarded by mutex_
};

}  // namespace testsupport
