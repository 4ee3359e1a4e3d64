#pragma once
// The single-instance lock's settings, shared with its test controls, and its request reader,
// reachable for the fuzz target; not for the program's code.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::detail {

struct SingleInstanceSettings {
  std::mutex mutex;
  std::string runtimeFolder;         // guarded by mutex; empty: the system's
  std::optional<uid_t> acceptedUid;  // guarded by mutex; nullopt: the own user
  // A peer has this long to send its whole request once accepted, and to take the answer.
  int requestTimeoutMs = 2000;  // guarded by mutex
  // How long a connection waits for UI to carry its hand-over out.
  int uiTimeoutMs = 5000;  // guarded by mutex
};
// Never destroyed.
SingleInstanceSettings& singleInstanceSettings();

// What one hand-over asks of the first instance.
struct HandOver {
  std::u16string className;
  std::u16string title;
  bool hasRecord = false;
  uint64_t tag = 0;
  std::vector<char> data;
};

// Reads one hand-over request from connection into *request, as the listener does for each
// peer. False when the request is malformed or out of bounds (nothing more is read then), or
// when the connection ends, fails or passes deadline, or a byte arrives on wakeFd (-1: none),
// before the whole request has come.
bool ReadHandOver(int connection, std::chrono::steady_clock::time_point deadline, int wakeFd,
                  HandOver* request);

}  // namespace platform::detail
