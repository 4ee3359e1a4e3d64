#pragma once
// The shutdown watchdogs' shared state, reached by their test controls; not for the program's
// code.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace shell::detail {

struct Watchdogs {
  std::mutex mutex;
  std::condition_variable stoodDown;
  uint64_t generation = 0;  // guarded by mutex; raised by each stand-down
};
// Never destroyed: a watchdog may still wait on it while the process exits.
Watchdogs& watchdogs();

}  // namespace shell::detail
