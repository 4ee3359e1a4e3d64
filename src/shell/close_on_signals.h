#pragma once
// Turns SIGINT and SIGTERM into a request to close the main window, so that an interrupted
// program still goes through its close prompt and its orderly shutdown. Created by the program
// entry on the main thread before any other thread exists, so that every later thread inherits
// the blocked signals and only the watcher receives them; one object at a time per process.

#include <signal.h>

#include <thread>

#include "core/running_engine.h"

namespace shell {

class CloseOnSignals {
 public:
  // Blocks SIGINT and SIGTERM in the calling thread.
  CloseOnSignals();
  // Stops the watcher and puts the calling thread's signal mask back.
  ~CloseOnSignals();
  CloseOnSignals(const CloseOnSignals&) = delete;
  CloseOnSignals& operator=(const CloseOnSignals&) = delete;

  // Starts the watcher: for each SIGINT or SIGTERM, also one that came before this call, it
  // posts WM_CLOSE to engine's mainWindow (nothing while there is none). engine must outlive
  // this object. False when already watching or the signals cannot be read.
  bool watch(core::RunningEngine& engine);

 private:
  void run(core::RunningEngine& engine);

  sigset_t signals_;
  sigset_t previousMask_;
  int signalFd_ = -1;
  int stopFd_ = -1;  // an eventfd that wakes the watcher to stop
  std::thread watcher_;
};

}  // namespace shell
