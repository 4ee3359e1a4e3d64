#include "platform/program_folder.h"

#include <filesystem>
#include <mutex>
#include <system_error>

namespace platform {

namespace {

struct Override {
  std::mutex mutex;
  std::string folder;  // guarded by mutex
};

Override& override() {
  static Override* o = new Override;
  return *o;
}

}  // namespace

std::string ProgramFolder() {
  {
    std::lock_guard<std::mutex> lock(override().mutex);
    if (!override().folder.empty()) return override().folder;
  }
  std::error_code ec;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !program.has_parent_path()) return std::string();
  return program.parent_path().string();
}

void SetProgramFolderForTesting(const std::string& folder) {
  std::lock_guard<std::mutex> lock(override().mutex);
  override().folder = folder;
}

}  // namespace platform
