#include "core/unit_packages.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "core/files.h"
#include "core/package_staging.h"
#include "core/text.h"
#include "db/text_constants.h"

namespace core {

namespace {

constexpr char kWordExLibDir[] = "WordExLib";
constexpr char kListenLibDir[] = "ListenLib";
constexpr int kFilmUnitType = 13;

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

// The ending a zip's or an MP3's name carries anywhere to count as one.
bool HoldsEnding(const std::string& name, const char* lower, const char* upper) {
  return name.size() > 4 &&
         (name.find(lower) != std::string::npos || name.find(upper) != std::string::npos);
}

}  // namespace

std::string UnitZipRoot(const std::string& programFolder) {
  return programFolder + "/" + sql::kUnitZipDir;
}

std::string UnitTypeFolder(const std::string& programFolder, int unitType) {
  return UnitZipRoot(programFolder) + "/" + std::to_string(unitType);
}

std::string UnitPackageFolder(const std::string& programFolder, int unitType, int unitId) {
  return UnitTypeFolder(programFolder, unitType) + "/" + std::to_string(unitId);
}

std::string ActivityResRoot(const std::string& programFolder) {
  return UnitZipRoot(programFolder) + "/" + sql::kActivityResDir;
}

std::string ActivityResFolder(const std::string& programFolder, const std::string& name) {
  if (!IsSingleName(name)) return std::string();
  return ActivityResRoot(programFolder) + "/" + name;
}

std::string WordExBookFolder(const std::string& programFolder, int n) {
  return UnitZipRoot(programFolder) + "/" + kWordExLibDir + "/" + std::to_string(n);
}

std::string LibraryKindFolder(const std::string& programFolder, const std::string& kind) {
  if (!IsLibraryKind(kind)) return std::string();
  return UnitZipRoot(programFolder) + "/" + kind;
}

std::string UnitZipPath(const std::string& programFolder, const std::string& relativePath) {
  const std::string confined = ConfinedPath(relativePath);
  return confined.empty() ? confined : UnitZipRoot(programFolder) + "/" + confined;
}

std::string PackageFilePath(const std::string& folder, const std::string& relativePath) {
  if (folder.empty()) return std::string();
  const std::string confined = ConfinedPath(relativePath);
  return confined.empty() ? confined : folder + "/" + confined;
}

std::string DownloadEntryFolder(const std::string& programFolder, int unitType, int unitId) {
  if (unitType == kFilmUnitType && unitId < 0) return programFolder + "/" + sql::kFilmWavDir;
  if (unitType >= 20 && unitType <= 22) return UnitZipRoot(programFolder) + "/" + kListenLibDir;
  if (unitType == 23) return UnitZipRoot(programFolder) + "/" + kWordExLibDir;
  return UnitPackageFolder(programFolder, unitType, unitId);
}

std::string UnitMediaPrefix(int unitType, int unitId) {
  return std::string("../") + sql::kUnitZipDir + "/" + std::to_string(unitType) + "/" +
         std::to_string(unitId) + "/";
}

std::string ActivityResMediaPrefix(const std::string& name) {
  return std::string("../") + sql::kUnitZipDir + "/" + sql::kActivityResDir + "/" + name + "/";
}

std::string PhonicsSoundAddress(const std::string& prefix, const std::string& name) {
  return prefix + name.substr(0, name.rfind('.')) + ".wav";
}

std::string PhonicsPictureAddress(const std::string& prefix, const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot != std::string::npos && dot + 1 < name.size() ? prefix + name : name;
}

std::string ConfinedPath(const std::string& relativePath) {
  // A zero byte would end the path early when it reaches the file system.
  if (relativePath.find('\0') != std::string::npos) return std::string();
  // Read in UTF-8: replacing "\" bytes in the ANSI form could split a double-byte character
  // and make a separator that the check never saw.
  std::string utf8 = AnsiToUtf8(relativePath);
  std::replace(utf8.begin(), utf8.end(), '\\', '/');
  if (!StaysInside(utf8)) return std::string();
  return Utf8ToAnsi(utf8);
}

bool IsPlainName(const std::string& name) { return !name.empty() && name != "." && name != ".."; }

bool IsSingleName(const std::string& name) {
  return IsPlainName(name) && name.find('\0') == std::string::npos && !HoldsPathSeparator(name);
}

bool IsLibraryKind(const std::string& kind) {
  return kind == kListenLibDir || kind == "LexiconLib" || kind == "GrammarLib";
}

std::string AnsiFileName(const std::string& path) {
  return Utf8ToAnsi(FileNameOfPath(AnsiToUtf8(path)));
}

std::string WithoutZipEnding(const std::string& text) {
  return HoldsEnding(text, ".zip", ".ZIP") ? text.substr(0, text.size() - 4) : text;
}

std::string ZipNameOf(const std::string& url) { return WithoutZipEnding(AnsiFileName(url)); }

bool HasMp3Ending(const std::string& name) { return HoldsEnding(name, ".mp3", ".MP3"); }

std::string WavNameOf(const std::string& name) {
  return HasMp3Ending(name) ? name.substr(0, name.size() - 4) + ".wav" : name;
}

bool IsPackageReady(const std::string& packageFolder) {
  return !packageFolder.empty() && PathExists(packageFolder + "/" + sql::kUnitReadyMarker);
}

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
  // The units set aside in each type folder, listed when first needed.
  std::map<int, std::set<std::string>> setAside;
  for (const int id : unitIds) {
    if (id <= 0) continue;
    const std::string name = std::to_string(id);
    for (int type = kFirstChangedType; type <= kLastChangedType; ++type) {
      const std::string typeFolder = unitRoot + "/" + std::to_string(type);
      auto listed = setAside.find(type);
      if (listed == setAside.end()) {
        listed = setAside.emplace(type, PackagesSetAside(typeFolder)).first;
      }
      const bool aside = listed->second.erase(name) != 0;
      const std::string folder = typeFolder + "/" + name;
      const bool installed = IsDirectory(folder);
      if (!aside && !installed) continue;
      // The copies first: a start that dies between leaves the unit as it stood, never only a
      // copy that the next start would move back.
      if (aside) DeleteSetAsideCopies(typeFolder, name);
      if (installed) DeletePackageFolder(typeFolder, name);
      break;
    }
  }
}

}  // namespace core
