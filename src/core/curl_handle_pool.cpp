/*
 * Implements the pool as a vector of slots guarded by one mutex. start makes two handles; acquire
 * hands out the first free slot or grows the vector up to capacity; release resets a slot and
 * marks it free; stop cleans every handle up. Every handle goes through prepareHandle both when it
 * is made and when it is released, so the process-wide NOSIGNAL decision taken at the first create
 * reaches all of them.
 */
#include "core/curl_handle_pool.h"

#include <atomic>
#include <cstdio>

namespace core {
namespace {

// Set once by the first pool: libcurl resolves names with signals, which must be switched off
// on every handle because transfers run on many threads.
std::atomic<bool> noSignalNeeded{false};

}  // namespace

std::unique_ptr<CurlHandlePool> CurlHandlePool::create(int capacity) {
  static std::once_flag checked;
  // call_once runs the async-DNS check for the first pool only, even when several threads create
  // pools at once.
  std::call_once(checked, &CurlHandlePool::checkAsyncDns);
  return std::unique_ptr<CurlHandlePool>(new CurlHandlePool(capacity));
}

CurlHandlePool::~CurlHandlePool() { stop(); }

void CurlHandlePool::checkAsyncDns() {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_FOURTH);
  if (info == nullptr || (info->features & CURL_VERSION_ASYNCHDNS) == 0) {
    noSignalNeeded.store(true);
    std::fputs("warning: libcurl is built without async DNS support\n", stderr);
  }
}

void CurlHandlePool::prepareHandle(CURL* handle) {
  // Resetting drops the options the previous transfer set, so NOSIGNAL has to be set again right
  // after it.
  curl_easy_reset(handle);
  if (noSignalNeeded.load()) curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
}

CURL* CurlHandlePool::newHandle() {
  CURL* handle = curl_easy_init();
  if (handle != nullptr) prepareHandle(handle);
  return handle;
}

void CurlHandlePool::createInitialHandles() {
  for (int i = 0; i < 2; ++i) {
    CURL* handle = newHandle();
    if (handle != nullptr) slots_.push_back(Slot{handle, true});
  }
}

void CurlHandlePool::freeAllHandles() {
  while (!slots_.empty()) {
    curl_easy_cleanup(slots_.back().handle);
    slots_.pop_back();
  }
}

int CurlHandlePool::start() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (started_) return 0;
  createInitialHandles();
  started_ = true;
  return 1;
}

int CurlHandlePool::acquire(CURL** handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!started_) return 0;
  for (Slot& slot : slots_) {
    if (slot.free) {
      slot.free = false;
      *handle = slot.handle;
      return 1;
    }
  }
  // Growth stops at capacity_, but the two start handles always count, so a pool of capacity 1
  // still holds two handles.
  if (static_cast<int>(slots_.size()) < capacity_) {
    CURL* fresh = newHandle();
    if (fresh != nullptr) {
      slots_.push_back(Slot{fresh, false});
      *handle = fresh;
      return 1;
    }
  }
  *handle = nullptr;
  return 0;
}

int CurlHandlePool::release(CURL* handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A null handle or a stopped pool is refused before the search, so a handle given out before
  // stop is never touched again.
  if (!started_ || handle == nullptr) return 0;
  for (Slot& slot : slots_) {
    if (slot.handle == handle) {
      prepareHandle(handle);
      slot.free = true;
      return 1;
    }
  }
  return 0;
}

int CurlHandlePool::stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!started_) return 0;
  // Busy handles are cleaned up too, so a caller still holding one must not use it after stop.
  freeAllHandles();
  started_ = false;
  return 1;
}

}  // namespace core
