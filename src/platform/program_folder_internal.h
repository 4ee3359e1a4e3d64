#pragma once
// The program folder's state, shared with its test controls; not for the program's code.

#include <mutex>
#include <string>

namespace platform::detail {

struct ProgramFolderOverride {
  std::mutex mutex;
  std::string folder;  // guarded by mutex; empty: the real folder
};
// Never destroyed.
ProgramFolderOverride& programFolderOverride();

}  // namespace platform::detail
