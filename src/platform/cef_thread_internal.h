#pragma once
// The task queues of the browser engine stand-in's threads, shared by cef_thread.cpp and the
// test controls (which wait for the engine to go idle); not for the program's code.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/cef_thread.h"

namespace platform::detail {

using Clock = std::chrono::steady_clock;

// Counts every post and every finished task of every queue, so that a waiter can tell whether
// anything happened between two looks at the queues.
struct Activity {
  std::mutex mutex;
  std::condition_variable changed;
  uint64_t count = 0;  // guarded by mutex

  void bump() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++count;
    }
    changed.notify_all();
  }
  uint64_t current() {
    std::lock_guard<std::mutex> lock(mutex);
    return count;
  }
};

// Never destroyed.
Activity& activity();

// One engine thread's queue. Tasks are ordered by due time, then by posting order, so
// undelayed tasks keep their posting order and a delayed one waits for its time.
class TaskQueue {
 public:
  void open() {
    std::lock_guard<std::mutex> lock(mutex_);
    accepting_ = true;
    stopping_ = false;
    quit_ = false;
  }

  bool post(CefTaskFunction task, int64_t delayMs) {
    if (!task) return false;
    Clock::time_point due = Clock::now() + std::chrono::milliseconds(delayMs > 0 ? delayMs : 0);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!accepting_) return false;  // the task dies after the lock is gone
      tasks_.emplace(Key{due, nextSeq_++}, std::move(task));
    }
    cv_.notify_all();
    activity().bump();
    return true;
  }

  // Runs one task that is due, if there is one, on the calling thread.
  bool runOneDue() {
    CefTaskFunction task;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_ || tasks_.empty() || tasks_.begin()->first.due > Clock::now()) return false;
      task = take();
    }
    runTask(task);
    return true;
  }

  // No task is running and none is due (tasks delayed into the future do not count).
  bool idle() {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_ == 0 && (tasks_.empty() || tasks_.begin()->first.due > Clock::now());
  }

  // Runs tasks on the calling thread until close(), or until quit() when stopOnQuit.
  void run(bool stopOnQuit) {
    for (;;) {
      CefTaskFunction task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
          if (stopping_) return;
          if (stopOnQuit && quit_) {
            quit_ = false;
            return;
          }
          if (!tasks_.empty() && tasks_.begin()->first.due <= Clock::now()) break;
          if (tasks_.empty()) {
            cv_.wait(lock);
          } else {
            // A copy: wait_until reads the time again after waking, and close() may have
            // freed the queued task while the lock was released.
            const Clock::time_point due = tasks_.begin()->first.due;
            cv_.wait_until(lock, due);
          }
        }
        task = take();
      }
      runTask(task);
    }
  }

  void quit() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    cv_.notify_all();
  }

  // Refuses new tasks, stops run() after its current task and drops what is queued.
  void close() {
    std::map<Key, CefTaskFunction> dropped;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      accepting_ = false;
      stopping_ = true;
      dropped.swap(tasks_);
    }
    cv_.notify_all();
  }

 private:
  // Needs mutex_.
  CefTaskFunction take() {
    CefTaskFunction task = std::move(tasks_.begin()->second);
    tasks_.erase(tasks_.begin());
    ++running_;
    return task;
  }

  // Runs and destroys outside the lock: the task may post again, and its captured references
  // may run destructors that post.
  void runTask(CefTaskFunction& task) {
    task();
    task = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --running_;
    }
    activity().bump();
  }

  struct Key {
    Clock::time_point due;
    uint64_t seq;
    bool operator<(const Key& other) const {
      return due != other.due ? due < other.due : seq < other.seq;
    }
  };

  std::mutex mutex_;
  std::condition_variable cv_;
  std::map<Key, CefTaskFunction> tasks_;  // guarded by mutex_
  uint64_t nextSeq_ = 0;                  // guarded by mutex_
  bool accepting_ = false;                // guarded by mutex_
  bool stopping_ = false;                 // guarded by mutex_
  bool quit_ = false;                     // guarded by mutex_
  int running_ = 0;                       // guarded by mutex_
};

struct Threads {
  std::array<TaskQueue, 4> queues;
  std::array<std::thread, 4> workers;  // touched only by Start/StopEngineThreads
  std::atomic<std::thread::id> uiThread{};
};

// Never destroyed: tasks may still be posted while the process exits.
Threads& threads();

}  // namespace platform::detail
