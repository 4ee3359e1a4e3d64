#pragma once
// The single-instance lock's settings, shared with its test controls; not for the program's
// code.

#include <sys/types.h>

#include <mutex>
#include <optional>
#include <string>

namespace platform::detail {

struct SingleInstanceSettings {
  std::mutex mutex;
  std::string runtimeFolder;         // guarded by mutex; empty: the system's
  std::optional<uid_t> acceptedUid;  // guarded by mutex; nullopt: the own user
};
// Never destroyed.
SingleInstanceSettings& singleInstanceSettings();

}  // namespace platform::detail
