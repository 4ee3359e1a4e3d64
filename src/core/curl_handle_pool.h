#pragma once
// CurlHandlePool: a fixed-capacity set of reusable curl easy handles. Acquiring never waits;
// a released handle is reset, not cleaned up, so its connections can serve the next transfer.
// The pool owns its handles; every operation may be called from any thread.

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <vector>

namespace core {

class CurlHandlePool {
 public:
  // A pool that will hold at most `capacity` handles (a capacity below 1 counts as 1), not yet
  // started. The first pool of the process checks once whether libcurl resolves names
  // asynchronously; when it does not, every handle gets CURLOPT_NOSIGNAL and standard error
  // gets "warning: libcurl is built without async DNS support\n".
  static std::unique_ptr<CurlHandlePool> create(int capacity);

  // Stops the pool when it is started: every handle is cleaned up, busy ones included.
  ~CurlHandlePool();
  CurlHandlePool(const CurlHandlePool&) = delete;
  CurlHandlePool& operator=(const CurlHandlePool&) = delete;

  // Makes the first two free handles (two, whatever the capacity). Answers 1 when it started
  // the pool, 0 when it was started already. A stopped pool starts again with new handles.
  int start();

  // Gives out the first free handle, or a new one while the pool holds fewer than its capacity.
  // Answers 1 with *handle set; 0 with *handle null when all are busy at the capacity, and 0
  // with *handle untouched when the pool is not started.
  int acquire(CURL** handle);

  // Resets a handle of this pool and marks it free. Answers 1 when the started pool holds the
  // handle (also when it was free already); 0, changing nothing, otherwise.
  int release(CURL* handle);

  // Cleans up every handle, busy ones included, and leaves the pool not started. Answers 1
  // when it stopped a started pool, 0 otherwise.
  int stop();

 private:
  struct Slot {
    CURL* handle;
    bool free;
  };

  explicit CurlHandlePool(int capacity) : capacity_(capacity < 1 ? 1 : capacity) {}
  void createInitialHandles();  // needs mutex_
  void freeAllHandles();        // needs mutex_
  static void checkAsyncDns();
  static CURL* newHandle();
  static void prepareHandle(CURL* handle);

  const int capacity_;
  std::mutex mutex_;
  bool started_ = false;     // guarded by mutex_
  std::vector<Slot> slots_;  // guarded by mutex_; in creation order
};

}  // namespace core
