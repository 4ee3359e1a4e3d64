#pragma once
// The browser engine stand-in's named threads and their task queues.
// UI is the thread that initialised the engine and runs its message loop; FILE, IO and
// RENDERER are threads of the stand-in. Each runs its tasks one at a time in posting order
// (delayed tasks once their delay has passed). Every function here may be called on any thread.

#include <cstdint>
#include <functional>

enum CefThreadId {
  TID_UI,
  TID_FILE,
  TID_IO,
  TID_RENDERER,
};

// A unit of work for an engine thread. The counted references it captured stay alive until
// it has run, or until it is dropped because the engine shut down before it could run.
using CefTaskFunction = std::function<void()>;

// True when the calling thread is the named engine thread of a running engine.
bool CurrentlyOn(CefThreadId thread);

// Queues task on thread. Answers false, and destroys the task without running it, when the
// engine is not running or the task is empty. UI tasks run inside CefRunMessageLoop.
bool PostTask(CefThreadId thread, CefTaskFunction task);

// As PostTask, but the task runs no earlier than delayMs milliseconds from now
// (a negative delay counts as none).
bool PostDelayedTask(CefThreadId thread, CefTaskFunction task, int64_t delayMs);
