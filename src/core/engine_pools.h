#pragma once
// EnginePools: RunningEngine's pool part, the general curl-handle pool and the four worker
// groups with their handle pools and job tables. The pool pointers are guarded by poolsLock; a
// pool's own operations and a job table need no more.

#include <atomic>
#include <memory>
#include <shared_mutex>

#include "core/curl_handle_pool.h"
#include "core/jobs.h"
#include "core/worker_pool.h"

namespace core {

template <typename Record>
struct JobGroup {
  JobTable<Record> jobs;
  std::unique_ptr<WorkerPool> pool;          // guarded by EnginePools::poolsLock
  std::unique_ptr<CurlHandlePool> curlPool;  // guarded by EnginePools::poolsLock
};

struct EnginePools {
  std::shared_mutex poolsLock;
  std::unique_ptr<CurlHandlePool> curlPool;  // guarded by poolsLock
  JobGroup<UploadJob> upload;
  JobGroup<DownloadJob> download;
  JobGroup<EvalJob> eval;
  JobGroup<CacheJob> cache;
  std::atomic<int> jobIdCounter{0};  // one job id counter for the four groups
};

}  // namespace core
