/*
 * Implements the storage calls and the test controls that replace them. oss_c_sdk_init stores the
 * account. oss_c_sdk_put_object copies the account and any replay under one mutex. With a replay
 * set, it plays scripted progress steps and answers the scripted status. Otherwise it sends the
 * file in an HTTP PUT through libcurl, signed with HMAC-SHA1, and answers the HTTP status, or 0
 * when it cannot send. TickCountMillis answers a scripted tick while one is set, and records that
 * it was read so that WaitForTickCountRead can wake. Without a scripted tick it answers
 * steady-clock milliseconds.
 */
#include "platform/object_storage.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/transfer_limits.h"

namespace {

// Set only by oss_c_sdk_init. An empty keyId means no account yet, and puts then answer 0.
struct StorageAccount {
  std::string keyId;
  std::string secret;
  std::string endpoint;
};

// While active, every put replays steps instead of using the network and answers status.
struct StorageReplay {
  bool active = false;
  std::vector<platform::StorageReplayStep> steps;
  int status = 0;
};

// The tick count a test has set, and whether it was read since. Like the account and the
// replay, guarded by StorageLock().
struct ScriptedTick {
  bool set = false;
  std::uint64_t tick = 0;
  bool read = false;
};

// A single mutex guards the account, the replay and the scripted tick together, so a put reads the
// account and the replay as one consistent pair.
std::mutex& StorageLock() {
  static std::mutex lock;
  return lock;
}

// TickCountMillis notifies this on each read of a scripted tick, and WaitForTickCountRead waits on
// it.
std::condition_variable& TickRead() {
  static std::condition_variable read;
  return read;
}

StorageAccount& Account() {
  static StorageAccount account;
  return account;
}

StorageReplay& Replay() {
  static StorageReplay replay;
  return replay;
}

ScriptedTick& Tick() {
  static ScriptedTick tick;
  return tick;
}

bool IsSet(const char* text) { return text != nullptr && *text != '\0'; }

// Base64 of the HMAC-SHA1 of text keyed by secret.
std::string SignText(const std::string& secret, const std::string& text) {
  // EVP_MAX_MD_SIZE covers every digest, and SHA-1 fills 20 bytes of it.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length);
  // Base64 takes 4 characters per 3 bytes, rounded up, plus the zero that EVP_EncodeBlock writes.
  // For SHA-1 that is 7 × 4 = 28 characters.
  unsigned char encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  const int written = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
  return std::string(reinterpret_cast<const char*>(encoded), static_cast<size_t>(written));
}

// The Date header's value in the form HTTP uses.
std::string HttpDateNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // gmtime_r gives UTC, which the GMT suffix and the signature require.
  gmtime_r(&now, &utc);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
  return text;
}

struct PutProgress {
  void* context;
  oss_progress_callback callback;
};

int PutXferInfo(void* data, curl_off_t /*downloadTotal*/, curl_off_t /*downloadNow*/,
                curl_off_t uploadTotal, curl_off_t uploadNow) {
  auto* progress = static_cast<PutProgress*>(data);
  // Calls made while the upload size is still unknown report 0 and are not passed on. Any non-zero
  // answer from the callback makes libcurl abort the put.
  if (progress->callback == nullptr || uploadTotal <= 0) return 0;
  return progress->callback(progress->context, uploadNow, uploadTotal) == 0 ? 0 : 1;
}

size_t DiscardReply(char* /*data*/, size_t size, size_t count, void* /*unused*/) {
  // Accepts every byte of the reply body. A shorter count would make libcurl fail the transfer.
  return size * count;
}

int ReplayPut(StorageReplay replay, void* context, oss_progress_callback callback) {
  for (const platform::StorageReplayStep& step : replay.steps) {
    // Each step first moves the scripted tick, so code that reads TickCountMillis inside the
    // callback sees that step's time.
    platform::SetTickCount(step.tick);
    // A callback that cancels makes the put answer 0, as a put cut off on the network does.
    if (callback != nullptr && callback(context, step.sent, step.total) != 0) return 0;
  }
  return replay.status;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

int oss_c_sdk_init(const char* accessKeyId, const char* accessKeySecret, const char* endpoint) {
  // Any null or empty argument fails with -1 and leaves the account set before in place.
  if (!IsSet(accessKeyId) || !IsSet(accessKeySecret) || !IsSet(endpoint)) return -1;
  std::lock_guard<std::mutex> lock(StorageLock());
  Account() = StorageAccount{accessKeyId, accessKeySecret, endpoint};
  return 0;
}

int oss_c_sdk_put_object(const char* bucket, const char* localFilePath, const char* objectName,
                         void* context, oss_progress_callback progressCallback) {
  // Missing arguments answer 0, the same as a put that could not be sent.
  if (!IsSet(bucket) || !IsSet(localFilePath) || !IsSet(objectName)) return 0;
  StorageAccount account;
  StorageReplay replay;
  {
    std::lock_guard<std::mutex> lock(StorageLock());
    // Copies are taken so that the network transfer runs without holding the lock.
    replay = Replay();
    account = Account();
  }
  // The replay takes precedence and runs even when no account was set.
  if (replay.active) return ReplayPut(std::move(replay), context, progressCallback);
  if (account.keyId.empty()) return 0;

  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(localFilePath, "rb"));
  if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return 0;
  // The size is found by seeking to the end and then rewinding, so the file is read from its
  // start.
  const long size = std::ftell(file.get());
  if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return 0;

  CURL* curl = curl_easy_init();
  if (curl == nullptr) return 0;
  // A length of 0 tells libcurl to take the name's full length. For example, "a b.wav" becomes
  // "a%20b.wav".
  char* escaped = curl_easy_escape(curl, objectName, 0);
  if (escaped == nullptr) {
    curl_easy_cleanup(curl);
    return 0;
  }
  const std::string url = "http://" + account.endpoint + "/" + bucket + "/" + escaped;
  curl_free(escaped);
  const std::string date = HttpDateNow();
  // The signed path uses the object name as given, not the escaped form in the URL.
  const std::string signature =
      SignText(account.secret, "PUT\n" + date + "\n/" + bucket + "/" + objectName);
  curl_slist* headers = nullptr;
  // curl_slist_append copies each string, so the temporaries may end after the call.
  headers = curl_slist_append(headers, ("Date: " + date).c_str());
  headers = curl_slist_append(
      headers, ("Authorization: HMAC-SHA1 " + account.keyId + ":" + signature).c_str());
  headers = curl_slist_append(headers, "Content-Type: application/octet-stream");
  // An empty "Expect:" removes libcurl's default 100-continue header, so the body goes out without
  // waiting for the server's go-ahead.
  headers = curl_slist_append(headers, "Expect:");

  PutProgress progress{context, progressCallback};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_READDATA, file.get());
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, DiscardReply);
  // Time-outs must not raise signals, because puts may run on any thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
  platform::LimitToWebProtocols(curl);
  // No total time-out, as a large recording may take long; a put whose body stops going out,
  // or whose answer never comes, is cut off.
  platform::CutOffStalls(curl);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, PutXferInfo);
  // progress lives on this stack frame, which lasts through curl_easy_perform, the only place the
  // callback runs.
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);
  // The transfer-info callback runs only with the progress meter turned on.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  long status = 0;
  // status stays 0 when the transfer fails or is aborted. Otherwise it is the server's code, for
  // example 200, or 403 for a rejected signature.
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return static_cast<int>(status);
}

namespace platform {

std::uint64_t TickCountMillis() {
  {
    // The lock is released before the steady clock is read.
    std::lock_guard<std::mutex> lock(StorageLock());
    if (Tick().set) {
      Tick().read = true;
      TickRead().notify_all();
      return Tick().tick;
    }
  }
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

void SetStorageReplay(std::uint64_t startTick, std::vector<StorageReplayStep> steps, int status) {
  std::lock_guard<std::mutex> lock(StorageLock());
  Replay() = StorageReplay{true, std::move(steps), status};
  // A replay also scripts the tick, starting at startTick and not yet read.
  Tick() = ScriptedTick{true, startTick, false};
}

void ClearStorageReplay() {
  std::lock_guard<std::mutex> lock(StorageLock());
  Replay() = StorageReplay{};
  // With both reset, puts use the network again and ticks come from the steady clock.
  Tick() = ScriptedTick{};
}

void SetTickCount(std::uint64_t tick) {
  std::lock_guard<std::mutex> lock(StorageLock());
  // Clears the read flag, so a later WaitForTickCountRead waits for a read of this new value.
  Tick() = ScriptedTick{true, tick, false};
}

void WaitForTickCountRead() {
  std::unique_lock<std::mutex> lock(StorageLock());
  // Returns at once if the current scripted tick was already read. Only a read of a scripted tick
  // sets the flag.
  TickRead().wait(lock, [] { return Tick().read; });
}

}  // namespace platform
