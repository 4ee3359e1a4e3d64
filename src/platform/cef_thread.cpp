/*
 * Implements the engine threads on top of the shared TaskQueue objects: StartEngineThreads marks
 * the caller as UI, opens every queue and starts one thread per worker id, each running its queue
 * until close; posts go straight to the queue of the named thread.
 */
#include "platform/cef_thread.h"

#include <array>
#include <cassert>
#include <thread>
#include <utility>

#include "platform/cef_internal.h"
#include "platform/cef_thread_internal.h"

using platform::detail::TaskQueue;
using platform::detail::Threads;
using platform::detail::threads;

namespace {

constexpr std::array<CefThreadId, 3> kWorkerThreads = {TID_FILE, TID_IO, TID_RENDERER};

// -1 on every thread that is not a worker, so CurrentlyOn is false there for every worker id.
thread_local int tlsWorker = -1;

}  // namespace

bool CurrentlyOn(CefThreadId thread) {
  if (thread == TID_UI) {
    std::thread::id ui = threads().uiThread.load();
    // A default id means the engine is not running.
    return ui != std::thread::id() && ui == std::this_thread::get_id();
  }
  return tlsWorker == thread;
}

bool PostTask(CefThreadId thread, CefTaskFunction task) {
  return PostDelayedTask(thread, std::move(task), 0);
}

bool PostDelayedTask(CefThreadId thread, CefTaskFunction task, int64_t delayMs) {
  // Ids outside the enum would index past the queues.
  if (thread < TID_UI || thread > TID_RENDERER) return false;
  return threads().queues[thread].post(std::move(task), delayMs);
}

namespace platform::detail {

void StartEngineThreads() {
  Threads& t = threads();
  t.uiThread.store(std::this_thread::get_id());
  // Opened before the workers start, so tasks they post are accepted.
  for (TaskQueue& queue : t.queues) queue.open();
  for (CefThreadId id : kWorkerThreads) {
    t.workers[id] = std::thread([id, &t] {
      tlsWorker = id;
      t.queues[id].run(false);
      tlsWorker = -1;
    });
  }
}

void StopEngineThreads() {
  Threads& t = threads();
  // UI first, so a worker waiting for a UI task is released when that task is dropped.
  t.queues[TID_UI].close();
  for (CefThreadId id : kWorkerThreads) t.queues[id].close();
  for (CefThreadId id : kWorkerThreads) {
    if (t.workers[id].joinable()) t.workers[id].join();
  }
  // Cleared last, so CurrentlyOn(TID_UI) turns false once the engine has stopped.
  t.uiThread.store(std::thread::id());
}

void RunUiLoop() {
  assert(CurrentlyOn(TID_UI));
  threads().queues[TID_UI].run(true);
}

void QuitUiLoop() { threads().queues[TID_UI].quit(); }

Activity& activity() {
  static Activity* a = new Activity;
  return *a;
}

Threads& threads() {
  static Threads* t = new Threads;
  return *t;
}

}  // namespace platform::detail
