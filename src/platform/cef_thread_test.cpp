#include "platform/cef_thread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/engine_test_controls.h"
#include "tests/support/scoped_engine.h"

namespace {

constexpr CefThreadId kAllThreads[] = {TID_UI, TID_FILE, TID_IO, TID_RENDERER};

// CurrentlyOn for every thread id, as seen from the calling thread.
std::vector<bool> CurrentlyOnEach() {
  std::vector<bool> on;
  for (CefThreadId id : kAllThreads) on.push_back(CurrentlyOn(id));
  return on;
}

std::vector<bool> OnlyOn(CefThreadId thread) {
  std::vector<bool> on(4, false);
  on[thread] = true;
  return on;
}

// Counts its destruction, to show when the last reference went away.
class Tracked : public virtual CefBaseRefCounted {
 public:
  explicit Tracked(std::atomic<int>* destroyed) : destroyed_(destroyed) {}
  ~Tracked() override { ++*destroyed_; }

 private:
  std::atomic<int>* destroyed_;
};

TEST(EngineThreads, ConcurrentCurrentlyOnNamesExactlyTheRunningThread) {
  EXPECT_EQ(CurrentlyOnEach(), std::vector<bool>(4, false)) << "no engine yet";
  {
    testsupport::ScopedEngine engine;
    EXPECT_EQ(CurrentlyOnEach(), OnlyOn(TID_UI)) << "the initialising thread is UI";
    for (CefThreadId thread : {TID_FILE, TID_IO, TID_RENDERER}) {
      std::vector<bool> seen;
      ASSERT_TRUE(platform::RunOnThreadAndWait(thread, [&] { seen = CurrentlyOnEach(); }));
      EXPECT_EQ(seen, OnlyOn(thread)) << "thread " << thread;
    }
    std::vector<bool> onUi;
    PostTask(TID_UI, [&] {
      onUi = CurrentlyOnEach();
      CefQuitMessageLoop();
    });
    CefRunMessageLoop();
    EXPECT_EQ(onUi, OnlyOn(TID_UI));

    std::vector<bool> onOther;
    std::thread([&] { onOther = CurrentlyOnEach(); }).join();
    EXPECT_EQ(onOther, std::vector<bool>(4, false)) << "a thread of our own is none of them";
  }
  EXPECT_EQ(CurrentlyOnEach(), std::vector<bool>(4, false)) << "after shutdown";
}

TEST(EngineThreads, ConcurrentFileTasksRunOneAtATimeInPostingOrder) {
  testsupport::ScopedEngine engine;
  constexpr int kTasks = 200;
  std::atomic<int> running{0};
  std::atomic<int> mostAtOnce{0};
  std::vector<int> order;  // written on FILE only
  for (int i = 0; i < kTasks; ++i) {
    ASSERT_TRUE(PostTask(TID_FILE, [&, i] {
      int now = ++running;
      mostAtOnce = std::max(mostAtOnce.load(), now);
      std::this_thread::yield();
      order.push_back(i);
      --running;
    }));
  }
  ASSERT_TRUE(platform::RunOnThreadAndWait(TID_FILE, [] {}));
  std::vector<int> expected(kTasks);
  for (int i = 0; i < kTasks; ++i) expected[i] = i;
  EXPECT_EQ(order, expected);
  EXPECT_EQ(mostAtOnce.load(), 1);
}

// Posted first, the long-delayed task holds up neither the plain task nor the shorter-delayed
// one posted after it, and it has not run when FILE falls idle with only it left: the shutdown
// drops it. The short delay is posted last so that its order after the plain task holds
// however slowly the posting goes.
TEST(EngineThreads, ConcurrentDelayedTaskWaitsItsDelayWithoutHoldingUpOthers) {
  std::mutex mutex;
  std::vector<std::string> ran;  // guarded by mutex
  auto record = [&](const char* name) {
    std::lock_guard<std::mutex> lock(mutex);
    ran.push_back(name);
  };
  {
    testsupport::ScopedEngine engine;
    std::promise<void> shortRan;
    ASSERT_TRUE(PostDelayedTask(
        TID_FILE, [&] { record("long"); }, 60 * 1000));
    ASSERT_TRUE(PostTask(TID_FILE, [&] { record("plain"); }));
    ASSERT_TRUE(PostDelayedTask(
        TID_FILE,
        [&] {
          record("short");
          shortRan.set_value();
        },
        10));
    shortRan.get_future().wait();
  }
  EXPECT_THAT(ran, testing::ElementsAre("plain", "short"));
}

TEST(EngineThreads, ConcurrentTaskKeepsCapturedReferencesUntilItHasRun) {
  testsupport::ScopedEngine engine;
  std::atomic<int> destroyed{0};
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  ASSERT_TRUE(PostTask(TID_FILE, [open] { open.wait(); }));  // holds FILE busy
  {
    CefRefPtr<Tracked> object(new Tracked(&destroyed));
    ASSERT_TRUE(PostTask(TID_FILE, [object] { EXPECT_EQ(object->GetRefCt(), 1); }));
  }
  EXPECT_EQ(destroyed, 0) << "the queued task still holds the object";
  gate.set_value();
  ASSERT_TRUE(platform::RunOnThreadAndWait(TID_FILE, [] {}));
  EXPECT_EQ(destroyed, 1) << "released once the task has run";
}

TEST(EngineThreads, ConcurrentShutdownDropsQueuedTasksAndReleasesTheirReferences) {
  std::atomic<int> destroyed{0};
  std::atomic<bool> ran{false};
  {
    testsupport::ScopedEngine engine;
    CefRefPtr<Tracked> object(new Tracked(&destroyed));
    ASSERT_TRUE(PostDelayedTask(
        TID_FILE, [object, &ran] { ran = true; }, 60 * 1000));
    ASSERT_TRUE(PostTask(TID_UI, [object, &ran] { ran = true; }));  // no loop runs it
  }
  EXPECT_FALSE(ran);
  EXPECT_EQ(destroyed, 1);
}

TEST(EngineThreads, PostingWithoutARunningEngineFailsAndReleasesTheTask) {
  std::atomic<int> destroyed{0};
  for (CefThreadId thread : kAllThreads) {
    CefRefPtr<Tracked> object(new Tracked(&destroyed));
    EXPECT_FALSE(PostTask(thread, [object] {}));
    EXPECT_FALSE(PostDelayedTask(
        thread, [object] {}, 10));
    EXPECT_EQ(object->GetRefCt(), 1) << "thread " << thread;
  }
  EXPECT_FALSE(platform::RunOnThreadAndWait(TID_FILE, [] {}));
}

TEST(EngineThreads, ConcurrentMessageLoopRunsUiTasksFromAnyThreadUntilQuit) {
  testsupport::ScopedEngine engine;
  std::vector<std::string> ran;  // UI only
  PostTask(TID_UI, [&] { ran.push_back("first"); });
  ASSERT_TRUE(platform::RunOnThreadAndWait(TID_FILE, [&] {
    PostTask(TID_UI, [&] {
      ran.push_back("from FILE");
      PostTask(TID_UI, [&] {
        ran.push_back("last");
        CefQuitMessageLoop();
      });
    });
  }));
  CefRunMessageLoop();
  EXPECT_THAT(ran, testing::ElementsAre("first", "from FILE", "last"));
}

TEST(EngineThreads, ConcurrentQuitRequestedBeforeTheLoopEndsItsNextRun) {
  testsupport::ScopedEngine engine;
  ASSERT_TRUE(platform::RunOnThreadAndWait(TID_IO, [] { CefQuitMessageLoop(); }));
  CefRunMessageLoop();  // returns at once instead of waiting forever
  bool ran = false;
  PostTask(TID_UI, [&] {
    ran = true;
    CefQuitMessageLoop();
  });
  CefRunMessageLoop();
  EXPECT_TRUE(ran) << "the earlier request was used up by the first run";
}

TEST(EngineThreads, ConcurrentWaitingForUiIsReleasedWhenShutdownDropsTheTask) {
  std::promise<bool> answer;
  {
    testsupport::ScopedEngine engine;
    std::promise<void> waiting;
    ASSERT_TRUE(PostTask(TID_FILE, [&] {
      waiting.set_value();
      answer.set_value(platform::RunOnThreadAndWait(TID_UI, [] {}));
    }));
    waiting.get_future().wait();
    // No loop runs: shutdown drops the UI task (or refuses it), and the waiting FILE task
    // must end so that FILE can be joined.
  }
  auto result = answer.get_future();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_FALSE(result.get());
}

}  // namespace
