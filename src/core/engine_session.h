#pragma once
// EngineSessionState: RunningEngine's session part. The online flag, the session key, the user
// texts, the tokens, the object-storage account, the update information and the server clock,
// each group guarded by its own lock; the engine holds one lock for one access only.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace core {

// The object-storage account of the login reply. Uploads go to object storage when the first
// three texts are all set.
struct OssInfo {
  std::string accessKeyId;
  std::string accessKeySecret;
  std::string bucket;
  std::string resourceBaseUrl;
};

// What the version check at start found.
struct UpdateInfo {
  bool optional = false;  // an update that is not forced
  std::string versionNo;
  std::string remark;
};

struct EngineSessionState {
  std::mutex onlineLock;
  bool netOnline = false;  // guarded by onlineLock

  std::mutex sessionKeyLock;
  int64_t sessionKey = -1;  // guarded by sessionKeyLock

  std::mutex userInfoLock;
  std::string gradeName;  // guarded by userInfoLock
  std::string username;   // guarded by userInfoLock
  std::string area;       // guarded by userInfoLock
  std::string cityId;     // guarded by userInfoLock
  int orderType = -1;     // guarded by userInfoLock
  std::string userMsg;    // guarded by userInfoLock

  std::mutex tokenLock;
  std::string argToken;   // guarded by tokenLock
  std::string zorqToken;  // guarded by tokenLock

  std::mutex ossLock;
  OssInfo ossInfo;  // guarded by ossLock

  std::mutex updateLock;
  UpdateInfo updateInfo;  // guarded by updateLock

  std::mutex serverTimeLock;
  int64_t serverTime = 0;       // guarded by serverTimeLock
  int64_t serverTimeSetAt = 0;  // guarded by serverTimeLock

  std::atomic<int> requestSerial{0};
};

}  // namespace core
