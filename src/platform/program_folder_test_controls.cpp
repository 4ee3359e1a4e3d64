/*
 * Stores or clears the folder override under the mutex that ProgramFolder also takes.
 */
#include "platform/program_folder_test_controls.h"

#include <mutex>

#include "platform/program_folder_internal.h"

namespace platform {

void SetProgramFolderForTesting(const std::string& folder) {
  detail::ProgramFolderOverride& o = detail::programFolderOverride();
  std::lock_guard<std::mutex> lock(o.mutex);
  o.folder = folder;
}

}  // namespace platform
