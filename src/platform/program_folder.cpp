/*
 * Answers the test override when one is set, read under its mutex; otherwise it resolves the
 * /proc/self/exe link and answers its parent folder. Any error answers an empty text.
 */
#include "platform/program_folder.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/program_folder_internal.h"

namespace platform {

namespace detail {

ProgramFolderOverride& programFolderOverride() {
  static ProgramFolderOverride* o = new ProgramFolderOverride;
  return *o;
}

}  // namespace detail

std::string ProgramFolder() {
  {
    detail::ProgramFolderOverride& o = detail::programFolderOverride();
    std::lock_guard<std::mutex> lock(o.mutex);
    if (!o.folder.empty()) return o.folder;
  }
  std::error_code ec;
  // The error_code overload reports failure through ec instead of throwing.
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !program.has_parent_path()) return std::string();
  return program.parent_path().string();
}

}  // namespace platform
