#pragma once
// WorkerPool: a fixed number of threads that run (job function, argument) entries taken from a
// ring queue of fixed length. The pool owns its threads; add and destroy may be called from any
// thread except the pool's own workers (destroy waits for them).

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/job_function.h"

namespace core {

class WorkerPool {
 public:
  // A pool of `threads` running threads over a queue of `queueLength` entries. Answers null
  // when either is below 1 or a thread cannot be started (the threads already started are
  // stopped first).
  static std::unique_ptr<WorkerPool> create(int threads, int queueLength);

  // Stops the pool as destroy() does when that has not been done.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues (job, argument); a free worker calls job(argument) outside the pool's lock.
  // Answers 0 queued; -1 empty job; -2 the lock failed; -3 the queue is full (tested before
  // shutting down); -4 the pool is shutting down.
  int add(JobFunction job, int argument);

  // Takes no new job, lets the running jobs finish and waits for every worker; jobs still
  // queued are dropped without running. Answers 0 stopped; -2 the lock failed; -4 already
  // shutting down; -5 a worker could not be joined.
  int destroy();

  // The number of worker threads that have not ended.
  int started() const;

 private:
  struct Entry {
    JobFunction job;
    int argument = 0;
  };

  WorkerPool(int threads, int queueLength);
  void threadMain();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::thread> threads_;  // written only by create and destroy
  std::vector<Entry> ring_;           // guarded by mutex_; queueLength entries
  int head_ = 0;                      // guarded by mutex_
  int tail_ = 0;                      // guarded by mutex_
  int count_ = 0;                     // guarded by mutex_; queued entries
  bool shutdown_ = false;             // guarded by mutex_
  int started_ = 0;                   // guarded by mutex_
};

}  // namespace core
