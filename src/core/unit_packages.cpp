#include "core/unit_packages.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "core/files.h"
#include "db/text_constants.h"

namespace core {

namespace {

// The unit types whose packages the scan knows, spelled as their folders are named.
constexpr const char* kScannedTypes[] = {"0",  "1",  "2",  "3",  "4",  "5",  "6",
                                         "7",  "8",  "9",  "10", "11", "12", "13",
                                         "14", "15", "16", "17", "91", "92", "93"};

// Changed units are looked for under these types only, in this order.
constexpr int kFirstChangedType = 0;
constexpr int kLastChangedType = 17;

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// True when the entry named by `entry` in the open folder is a folder. The listing's own type
// answers without a further read of the file system where the file system gives one.
bool IsFolderEntry(DIR* dir, const dirent& entry) {
  if (entry.d_type == DT_DIR) return true;
  if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) return false;
  struct stat st;
  return ::fstatat(::dirfd(dir), entry.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// The complete packages of one type folder, as (folder name, id) in byte-wise name order.
std::vector<std::pair<std::string, int>> CompleteUnits(const std::string& typeFolder) {
  std::vector<std::pair<std::string, int>> units;
  std::unique_ptr<DIR, DirCloser> dir(::opendir(typeFolder.c_str()));
  if (!dir) return units;
  const std::string marker = std::string("/") + sql::kUnitReadyMarker;
  while (const dirent* entry = ::readdir(dir.get())) {
    const int id = std::atoi(entry->d_name);  // also drops "." and ".."
    if (id <= 0 || !IsFolderEntry(dir.get(), *entry)) continue;
    // One read per unit folder: the marker's attributes, relative to the open type folder.
    struct stat st;
    const std::string markerPath = entry->d_name + marker;
    if (::fstatat(::dirfd(dir.get()), markerPath.c_str(), &st, 0) != 0) continue;
    units.emplace_back(entry->d_name, id);
  }
  std::sort(units.begin(), units.end());
  return units;
}

}  // namespace

UnitPackageMap ScanUnitPackages(const std::string& unitRoot) {
  UnitPackageMap packages;
  for (const char* typeName : kScannedTypes) {
    const std::string typeFolder = unitRoot + "/" + typeName;
    const int type = std::atoi(typeName);
    for (const auto& [name, id] : CompleteUnits(typeFolder)) {
      packages.emplace(UnitKey{type, id}, UzfDownloadEntry{type, id, typeFolder + "/" + name,
                                                           /*ready=*/true, /*progress=*/100});
    }
  }
  return packages;
}

void DeleteModifiedUnitFolders(const std::string& unitRoot, const std::vector<int>& unitIds) {
  for (const int id : unitIds) {
    if (id <= 0) continue;
    for (int type = kFirstChangedType; type <= kLastChangedType; ++type) {
      const std::string folder = unitRoot + "/" + std::to_string(type) + "/" + std::to_string(id);
      if (IsDirectory(folder)) {
        DeleteTree(folder);
        break;
      }
    }
  }
}

}  // namespace core
