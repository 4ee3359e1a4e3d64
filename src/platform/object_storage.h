#pragma once
// The object-storage client: initialise with the account's key id, key secret and endpoint,
// then put local files as objects of a bucket with progress reports, answering the service's
// HTTP status. Our own small client over libcurl: a PUT to http://<endpoint>/<bucket>/<object>
// signed by an Authorization header "HMAC-SHA1 <keyId>:<signature>", the signature being the
// Base64 HMAC-SHA1, keyed by the secret, of "PUT\n<Date header>\n/<bucket>/<object>". Any thread;
// the key id and the secret are never logged.

#include <cstdint>
#include <string>
#include <vector>

// Called while the body goes out with the bytes sent so far and the file's size. Answers 0 to
// go on; any other value ends the put as failed.
using oss_progress_callback = int (*)(void* context, std::int64_t sent, std::int64_t total);

// Takes the account and endpoint ("host" or "host:port") for the puts that follow; may be
// called again at any time, each call replacing the last. Answers 0, or -1 when a text is
// missing or empty.
int oss_c_sdk_init(const char* accessKeyId, const char* accessKeySecret, const char* endpoint);

// Puts the file at localFilePath as objectName of bucket. Answers the HTTP status of the
// service's reply; 0 when the client was not initialised, the file cannot be read, the
// transfer failed (a put that stalls for TransferStallSeconds(), waiting for the answer
// included, fails) or progressCallback stopped it.
int oss_c_sdk_put_object(const char* bucket, const char* localFilePath, const char* objectName,
                         void* context, oss_progress_callback progressCallback);

namespace platform {

// The tick count in milliseconds (a monotonic clock), which paces the upload progress
// reports; a replay script or SetTickCount sets it instead.
std::uint64_t TickCountMillis();

// One progress report of a replayed put: the counts handed to the callback and the tick count
// the callback sees.
struct StorageReplayStep {
  std::int64_t sent = 0;
  std::int64_t total = 0;
  std::uint64_t tick = 0;
};

// Test mode: while a script is set, a put sends nothing; the tick count reads startTick, then
// each step in turn sets it and calls the callback, and the put answers status (0 when a
// callback stopped it). ClearStorageReplay returns to real transfers and the real clock.
void SetStorageReplay(std::uint64_t startTick, std::vector<StorageReplayStep> steps, int status);
void ClearStorageReplay();

// Test mode: the tick count reads tick until the next SetTickCount, a replay script or
// ClearStorageReplay. WaitForTickCountRead blocks until some thread has read the tick count
// since the last SetTickCount.
void SetTickCount(std::uint64_t tick);
void WaitForTickCountRead();

}  // namespace platform
