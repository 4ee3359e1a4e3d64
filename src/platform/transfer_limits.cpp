/*
 * Keeps the stall window in two atomics that CutOffStalls reads each time it sets up a handle, so
 * a change made by SetTransferStallSeconds reaches only handles set up afterwards.
 */
#include "platform/transfer_limits.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<long> stallSeconds{60};
std::atomic<long> stallFloor{1};

}  // namespace

void LimitToWebProtocols(CURL* curl) {
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
}

void CutOffStalls(CURL* curl) {
  // The two values are loaded one after the other, so a concurrent SetTransferStallSeconds may
  // pair a new value with an old one.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, stallFloor.load());
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, TransferStallSeconds());
}

long TransferStallSeconds() { return stallSeconds.load(); }

void SetTransferStallSeconds(long seconds, long floorBytesPerSecond) {
  stallSeconds.store(seconds);
  stallFloor.store(floorBytesPerSecond);
}

}  // namespace platform
