#pragma once
// EngineRegistries: RunningEngine's registries, the parked message payloads, the pages cached
// in this run and the in-memory upload queue, each map guarded by its own lock.

#include <map>
#include <mutex>
#include <string>

namespace core {

struct EngineRegistries {
  std::mutex payloadLock;
  std::map<std::string, std::u16string> messagePayloads;  // guarded by payloadLock

  std::mutex pageCacheLock;
  std::map<std::string, bool> cachedPages;  // guarded by pageCacheLock

  // The in-memory upload queue of the upload-queue functions, and the user it belongs to (the
  // one a switch made current; -1 before the first): its items carry that user's id.
  std::mutex uploadQueueLock;
  std::map<std::string, std::string> uploadQueue;  // guarded by uploadQueueLock
  int uploadQueueUserId = -1;                      // guarded by uploadQueueLock
};

}  // namespace core
