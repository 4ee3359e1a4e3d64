#pragma once
// One instance per user: a named lock taken before anything else runs, and the hand-over by
// which a second start gives its data to the first instance's window.
// The lock is an flock on "<runtime folder>/<name>.lock"; the first instance listens on the
// Unix-domain socket "<runtime folder>/<name>.sock" beside it. The runtime folder is
// $XDG_RUNTIME_DIR, or else /tmp/brevalle-<uid>, and must belong to the user with no access
// for others. Names are reduced to letters, digits, "-", "." and "_" (others become "_").
// The listener accepts only peers of its own user and bounded sizes, and carries each
// hand-over to the window on the browser engine's UI thread. Up to 8 peers are served side by
// side (more wait to be accepted), so a silent or slow one holds up nobody: it is dropped when
// its whole request has not come within 2 s. When UI has not got to a hand-over within 5 s, the
// connection is closed without an answer, though UI still carries the hand-over out when it gets
// there. Both limits end a connection well before the program's second start gives up (15 s).

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "platform/window.h"

namespace platform {

inline constexpr uint32_t ERROR_SUCCESS = 0;
inline constexpr uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr uint32_t ERROR_ALREADY_EXISTS = 183;

// Limits of one hand-over: the window class and title, and the data block.
inline constexpr uint32_t kMaxHandOverNameUnits = 256;
inline constexpr uint32_t kMaxHandOverBytes = 64 * 1024;

// A hand-over on the socket, in the host's byte order: a head of kHandOverMagic, the class
// and title lengths in UTF-16 units, 1 or 0 for whether a data record follows, its byte count
// (each 4 bytes) and its tag (8 bytes); then the class, the title and the data bytes. The
// first instance answers one byte, kHandOverDelivered or kHandOverNoWindow, or closes the
// connection without an answer when it refuses the peer or the request, or when the request or
// UI took too long (see above).
inline constexpr uint32_t kHandOverMagic = 0x4F484252;
inline constexpr size_t kHandOverHeadSize = 28;
inline constexpr uint8_t kHandOverNoWindow = 0;
inline constexpr uint8_t kHandOverDelivered = 1;

// Held for the life of the object. Used by one thread.
class SingleInstanceLock {
 public:
  // Tries to take the lock named name; see lastError.
  explicit SingleInstanceLock(const std::string& name);
  // Stops listening, removes the socket and releases the lock.
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // ERROR_SUCCESS when this object holds the lock; ERROR_ALREADY_EXISTS when another holder
  // (another process, or another object) has it; ERROR_ACCESS_DENIED when no safe runtime
  // folder or lock file could be had.
  uint32_t lastError() const { return error_; }

  // Holder only: starts listening for hand-overs. For each accepted one, on UI: the first
  // top-level window with the sent class and title is restored when minimised and made the
  // foreground window, then, when data came, sent WM_COPYDATA (wParam 0, lParam the record
  // with the sent tag and bytes). Answers false when this object does not hold the lock, is
  // already listening or the socket cannot be made.
  bool acceptHandOvers();

 private:
  // A thread serving one connection; ended is set (guarded by mutex_) as its last step.
  struct Worker {
    std::thread thread;
    bool ended = false;
  };

  void listen();
  void serve(int connection);
  // Listener thread: joins the workers that have ended.
  void joinEndedWorkers();

  uint32_t error_ = ERROR_ACCESS_DENIED;
  int lockFd_ = -1;
  std::string socketPath_;
  int listenFd_ = -1;
  int stopFds_[2] = {-1, -1};  // a pipe whose write end wakes the listener and workers to stop
  std::atomic<bool> stopping_{false};  // set under mutex_, so that workerEnded_ cannot miss it
  std::thread listener_;
  std::mutex mutex_;
  std::condition_variable workerEnded_;  // also signalled when stopping
  std::list<Worker> workers_;            // listener thread only, but for each one's ended
  int runningWorkers_ = 0;               // guarded by mutex_
};

enum class HandOverResult {
  kNoFirstInstance,  // nobody listens under that name
  kNoWindow,         // the first instance has no such window
  kDelivered,        // the window has handled the message (or the activation)
  kRefused,          // the first instance closed the connection without an answer
  kTimedOut,         // no answer within the time-out
};

// Second start: connects to the first instance of lock name, asks it to bring the window of
// className and title to the front and, when record is not null, to send it WM_COPYDATA with
// the record's tag and bytes; waits at most timeoutMs for the answer. Names longer than
// kMaxHandOverNameUnits or data longer than kMaxHandOverBytes are refused before sending.
HandOverResult HandOverToFirstInstance(const std::string& name, const std::u16string& className,
                                       const std::u16string& title, const COPYDATASTRUCT* record,
                                       int timeoutMs);

}  // namespace platform
