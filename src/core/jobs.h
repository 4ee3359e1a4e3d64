#pragma once
// The records of the long jobs that run on the worker pools, and the job table that keeps them
// by job id. A table owns its records and guards them with its own lock; any thread may use it.
// A record stays at its address until it is removed, so a job may keep the pointer it got.

#include <map>
#include <mutex>
#include <string>

#include "platform/cef_browser.h"

namespace core {

// A recording upload.
struct UploadJob {
  int jobId = 0;
  std::string messageName;        // the request's message name, used for the answer
  CefRefPtr<CefBrowser> browser;  // the browser that sent the request
  int number = 0;
  std::string uuid;
  std::string localFile;
  int messageId = 0;
};

// A package download; unit type, unit id, remote path and extra text for a unit package.
struct DownloadJob {
  int jobId = 0;
  std::string messageName;
  CefRefPtr<CefBrowser> browser;
  int firstNumber = 0;
  int secondNumber = 0;
  std::string firstText;
  std::string secondText;
};

// A scoring job: the same fields as a package download, filled by the scoring handler.
struct EvalJob : DownloadJob {};

// A resource-cache download; text is the address to fetch.
struct CacheJob {
  int jobId = 0;
  int number = 0;
  std::string text;
};

// Job id -> record, in id order.
template <typename Record>
class JobTable {
 public:
  // Enters record under record.jobId, replacing nothing: an id is entered once.
  void add(const Record& record) {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.emplace(record.jobId, record);
  }

  // The record of jobId, or null. It stays valid until it is removed.
  Record* get(int jobId) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = records_.find(jobId);
    return it == records_.end() ? nullptr : &it->second;
  }

  // Erases and destroys the record of jobId (releasing its texts and browser reference);
  // nothing happens when there is none.
  void remove(int jobId) {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.erase(jobId);
  }

  // Erases every record.
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.clear();
  }

 private:
  std::mutex mutex_;
  std::map<int, Record> records_;  // guarded by mutex_
};

}  // namespace core
