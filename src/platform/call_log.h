#pragma once
// A thread-safe record of calls into a stand-in library, for tests to read back.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// One call: the function's name and its arguments written as texts (UTF-8).
struct RecordedCall {
  std::string function;
  std::vector<std::string> arguments;

  bool operator==(const RecordedCall& other) const {
    return function == other.function && arguments == other.arguments;
  }
};

class CallLog {
 public:
  void add(std::string function, std::vector<std::string> arguments = {}) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({std::move(function), std::move(arguments)});
  }
  std::vector<RecordedCall> calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<RecordedCall> calls_;  // guarded by mutex_
};

}  // namespace platform
