#include "core/worker_pool.h"

#include <cassert>
#include <system_error>
#include <utility>

namespace core {

std::unique_ptr<WorkerPool> WorkerPool::create(int threads, int queueLength) {
  // A pool without threads would queue jobs that never run; a ring of no entries cannot turn.
  if (threads < 1 || queueLength < 1) return nullptr;
  std::unique_ptr<WorkerPool> pool(new WorkerPool(threads, queueLength));
  for (int i = 0; i < threads; ++i) {
    try {
      {
        std::lock_guard<std::mutex> lock(pool->mutex_);
        ++pool->started_;
      }
      pool->threads_.emplace_back(&WorkerPool::threadMain, pool.get());
    } catch (const std::system_error&) {
      {
        std::lock_guard<std::mutex> lock(pool->mutex_);
        --pool->started_;  // this thread never ran
      }
      pool->destroy();
      return nullptr;
    }
  }
  return pool;
}

WorkerPool::WorkerPool(int threads, int queueLength) : ring_(queueLength) {
  threads_.reserve(threads);
}

WorkerPool::~WorkerPool() {
  bool running;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running = !shutdown_;
  }
  if (running) destroy();
}

int WorkerPool::add(JobFunction job, int argument) {
  if (!job) return -1;
  try {
    std::unique_lock<std::mutex> lock(mutex_);
    if (count_ == static_cast<int>(ring_.size())) return -3;
    if (shutdown_) return -4;
    ring_[tail_] = Entry{std::move(job), argument};
    tail_ = (tail_ + 1) % static_cast<int>(ring_.size());
    ++count_;
    lock.unlock();
    wake_.notify_one();
  } catch (const std::system_error&) {
    return -2;
  }
  return 0;
}

int WorkerPool::destroy() {
  std::vector<Entry> dropped;
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shutdown_) return -4;
    shutdown_ = true;
    // The queued jobs never run: dropped now, so adders meet "shutting down" rather than a
    // full queue while the running jobs finish.
    dropped.swap(ring_);
    ring_.resize(dropped.size());
    head_ = tail_ = count_ = 0;
  } catch (const std::system_error&) {
    return -2;
  }
  wake_.notify_all();
  dropped.clear();  // outside the lock: what the jobs hold is released here

  int result = 0;
  for (std::thread& thread : threads_) {
    // A job that destroys its own pool would wait for itself.
    assert(thread.get_id() != std::this_thread::get_id());
    try {
      if (thread.joinable()) thread.join();
    } catch (const std::system_error&) {
      result = -5;
    }
  }
  return result;
}

int WorkerPool::started() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return started_;
}

void WorkerPool::threadMain() {
  for (;;) {
    Entry entry;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return count_ > 0 || shutdown_; });
      // Shutting down ends the worker even with jobs queued: they are dropped, not run.
      if (shutdown_) {
        --started_;
        return;
      }
      entry = std::move(ring_[head_]);
      ring_[head_] = Entry{};
      head_ = (head_ + 1) % static_cast<int>(ring_.size());
      --count_;
    }
    entry.job(entry.argument);
  }
}

}  // namespace core
