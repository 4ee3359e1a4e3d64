#include "core/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/job_gate.h"

namespace core {
namespace {

using testsupport::JobGate;

TEST(WorkerPoolTest, CreateRefusesPoolsWithoutThreadsOrQueue) {
  struct Case {
    int threads;
    int queueLength;
  };
  for (const Case& c : std::vector<Case>{{0, 5}, {2, 0}, {-1, 5}, {2, -3}}) {
    EXPECT_EQ(WorkerPool::create(c.threads, c.queueLength), nullptr)
        << c.threads << " threads, queue " << c.queueLength;
  }
  std::unique_ptr<WorkerPool> pool = WorkerPool::create(3, 1);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->started(), 3);
}

TEST(WorkerPoolTest, AddWithoutAJobIsRefused) {
  std::unique_ptr<WorkerPool> pool = WorkerPool::create(1, 4);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->add(JobFunction(), 7), -1);
}

// One worker takes the entries in queue order, also when the ring wraps around many times.
TEST(WorkerPoolTest, OneWorkerRunsJobsInQueueOrderAcrossTheRing) {
  std::unique_ptr<WorkerPool> pool = WorkerPool::create(1, 3);
  ASSERT_NE(pool, nullptr);
  std::mutex mutex;
  std::condition_variable done;
  std::vector<int> order;
  JobFunction record = [&](int argument) {
    std::lock_guard<std::mutex> lock(mutex);
    order.push_back(argument);
    done.notify_all();
  };
  std::vector<int> expected;
  for (int i = 1; i <= 50; ++i) {
    // A full queue answers -3; the job is offered again once the worker has taken one.
    while (pool->add(record, i) == -3) std::this_thread::yield();
    expected.push_back(i);
  }
  {
    std::unique_lock<std::mutex> lock(mutex);
    done.wait(lock, [&] { return order.size() == expected.size(); });
  }
  EXPECT_EQ(order, expected);
  EXPECT_EQ(pool->destroy(), 0);
}

TEST(WorkerPoolTest, FullQueueRefusesWithMinus3AndTakesJobsAgainWhenWorkersFree) {
  std::unique_ptr<WorkerPool> pool = WorkerPool::create(2, 20);
  ASSERT_NE(pool, nullptr);
  JobGate gate;
  JobFunction job = [&](int) { gate.pass(); };
  ASSERT_EQ(pool->add(job, 1), 0);
  ASSERT_EQ(pool->add(job, 2), 0);
  gate.waitEntered(2);  // both workers hold a job; the queue is empty again
  for (int i = 0; i < 20; ++i) ASSERT_EQ(pool->add(job, 3 + i), 0) << i;
  EXPECT_EQ(pool->add(job, 99), -3);

  gate.open();
  gate.waitEntered(22);
  // The queue has emptied, so it takes jobs again.
  EXPECT_EQ(pool->add(job, 100), 0);
  EXPECT_EQ(pool->destroy(), 0);
}

TEST(WorkerPoolTest, ConcurrentAddsWhileDestroyingAreRefusedAndQueuedJobsNeverRun) {
  std::unique_ptr<WorkerPool> pool = WorkerPool::create(1, 100);
  ASSERT_NE(pool, nullptr);
  JobGate gate;
  std::atomic<bool> firstFinished{false};
  std::atomic<int> queuedRan{0};
  ASSERT_EQ(pool->add(
                [&](int) {
                  gate.pass();
                  firstFinished = true;
                },
                0),
            0);
  gate.waitEntered(1);

  int destroyed = 1;
  std::thread stopper([&] { destroyed = pool->destroy(); });
  // Jobs keep being queued until the pool reports that it is shutting down; none may run.
  JobFunction counted = [&](int) { ++queuedRan; };
  int queued = 0;
  int answer;
  while ((answer = pool->add(counted, 0)) == 0 || answer == -3) {
    if (answer == 0) ++queued;
    std::this_thread::yield();
  }
  EXPECT_EQ(answer, -4);
  gate.open();
  stopper.join();

  EXPECT_EQ(destroyed, 0);
  EXPECT_TRUE(firstFinished.load());  // destroy returned after the running job ended
  EXPECT_EQ(queuedRan.load(), 0) << queued << " queued jobs";
  EXPECT_EQ(pool->started(), 0);
  EXPECT_EQ(pool->add(counted, 0), -4);
  EXPECT_EQ(pool->destroy(), -4);
}

TEST(WorkerPoolTest, DestroyingAnIdlePoolEndsEveryWorker) {
  std::unique_ptr<WorkerPool> pool = WorkerPool::create(20, 100);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->destroy(), 0);
  EXPECT_EQ(pool->started(), 0);
}

}  // namespace
}  // namespace core
