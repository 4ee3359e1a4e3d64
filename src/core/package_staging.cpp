#include "core/package_staging.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "core/files.h"
#include "core/package_staging_internal.h"
#include "core/text.h"
#include "core/unit_packages.h"
#include "platform/path_exchange.h"

namespace core {

namespace {

// ".new-<uuid>-<package>" for a staging folder, ".old-<uuid>-<package>" for a replaced package
// set aside by a swap of two renames; ".new-<uuid>" and ".old-<uuid>" from older installs.
// None of them begins with a digit, so the start-up scan never takes one for a unit.
constexpr char kStagingPrefix[] = ".new-";
constexpr char kReplacedPrefix[] = ".old-";
constexpr size_t kPrefixLength = sizeof kStagingPrefix - 1;
constexpr size_t kUuidLength = 36;

// The folder whose subfolders are package parents themselves (one per word-exercise book).
constexpr char kWordExLibDir[] = "WordExLib";

void AtSwapPoint(SwapPoint point) {
  if (void (*hook)(SwapPoint) = detail::swapHook().load()) hook(point);
}

// The staging folders of running installs; guarded by RunningInstallsLock().
std::set<std::string>& RunningInstalls() {
  static std::set<std::string> paths;
  return paths;
}

std::mutex& RunningInstallsLock() {
  static std::mutex lock;
  return lock;
}

// True for a staging folder's name; *package is then the name of the package folder it was
// made for, empty for the older names that carry none.
bool IsStagingName(const std::string& entry, std::string* package) {
  if (entry.compare(0, kPrefixLength, kStagingPrefix) != 0 &&
      entry.compare(0, kPrefixLength, kReplacedPrefix) != 0) {
    return false;
  }
  if (!IsUuidText(entry.substr(kPrefixLength, kUuidLength))) return false;
  const size_t rest = kPrefixLength + kUuidLength;
  if (entry.size() == rest) {
    package->clear();
    return true;
  }
  if (entry[rest] != '-') return false;
  *package = entry.substr(rest + 1);
  return true;
}

// True when a process that died left this replaced package as the only whole copy: it was set
// aside by the first rename of a swap and its package folder is missing.
bool IsOrphanedPackage(const std::string& parent, const std::string& entry,
                       const std::string& package) {
  std::string unused;
  return entry.compare(0, kPrefixLength, kReplacedPrefix) == 0 && IsPlainName(package) &&
         !IsStagingName(package, &unused) && !PathExists(parent + "/" + package);
}

// Clears the staging folders in parent, all of them when package is null, else those made for
// *package, skipping the folders of running installs: a replaced package whose package folder
// is missing is moved back in place (or kept where it is when that fails), every other one is
// deleted. The caller holds RunningInstallsLock().
void DeleteStagingFolders(const std::string& parent, const std::string* package) {
  for (const FolderEntry& entry : ListFolder(parent)) {
    std::string madeFor;
    if (!entry.isFolder || !IsStagingName(entry.name, &madeFor)) continue;
    if (package != nullptr && madeFor != *package) continue;
    const std::string path = parent + "/" + entry.name;
    if (RunningInstalls().count(path) != 0) continue;
    if (IsOrphanedPackage(parent, entry.name, madeFor)) {
      // The only whole copy of its package: when it cannot move back now (a full disk, a share
      // that fails, something else at the package name), it stays for the next start.
      std::error_code ec;
      std::filesystem::rename(path, parent + "/" + madeFor, ec);
      continue;
    }
    DeleteTree(path);
  }
}

// Swaps by two renames where the file system cannot exchange: folder goes aside, then staged
// takes its name. Between the two a dying process leaves no package folder but the whole old
// package at aside, which DeleteStagingFolders moves back. False, with folder holding the old
// package again, when either rename fails (should moving it back fail too, aside keeps it for
// the next start).
bool SwapByRenames(const std::string& staged, const std::string& folder, const std::string& aside) {
  std::error_code ec;
  std::filesystem::rename(folder, aside, ec);
  if (ec) return false;
  std::filesystem::rename(staged, folder, ec);
  if (!ec) return true;
  std::filesystem::rename(aside, folder, ec);
  return false;
}

}  // namespace

namespace detail {

std::atomic<void (*)(SwapPoint)>& swapHook() {
  static std::atomic<void (*)(SwapPoint)> hook{nullptr};
  return hook;
}

}  // namespace detail

PackageStaging::PackageStaging(std::string parent, std::string name, const std::string& uuid)
    : parent_(std::move(parent)), name_(std::move(name)) {
  path_ = parent_ + "/" + kStagingPrefix + uuid + "-" + name_;
  aside_ = parent_ + "/" + kReplacedPrefix + uuid + "-" + name_;
  std::lock_guard<std::mutex> lock(RunningInstallsLock());
  DeleteStagingFolders(parent_, &name_);
  std::error_code ec;
  created_ = std::filesystem::create_directory(path_, ec);
  if (created_) {
    RunningInstalls().insert(path_);
    RunningInstalls().insert(aside_);
  }
}

PackageStaging::~PackageStaging() {
  if (!created_) return;
  if (PathExists(path_)) DeleteTree(path_);
  // aside_ is not deleted here: after a failed swap it may hold the only copy of the old
  // package, which the next start moves back.
  std::lock_guard<std::mutex> lock(RunningInstallsLock());
  RunningInstalls().erase(path_);
  RunningInstalls().erase(aside_);
}

bool PackageStaging::swapIn(const std::string& staged) {
  const std::string folder = parent_ + "/" + name_;
  const bool replacing = PathExists(folder);
  AtSwapPoint(SwapPoint::kBeforeSwap);
  std::string replaced = staged;
  if (replacing) {
    const int error = platform::ExchangePaths(staged, folder);
    if (error != 0) {
      if (!platform::IsExchangeUnsupported(error) || !SwapByRenames(staged, folder, aside_)) {
        return false;
      }
      replaced = aside_;
    }
  } else {
    std::error_code ec;
    std::filesystem::rename(staged, folder, ec);
    if (ec) return false;
  }
  AtSwapPoint(SwapPoint::kAfterSwap);
  if (replacing) DeleteTree(replaced);
  return true;
}

bool IsStagingFolderName(const std::string& name) {
  std::string unused;
  return IsStagingName(name, &unused);
}

void RemoveStagingLeftovers(const std::string& unitRoot) {
  std::lock_guard<std::mutex> lock(RunningInstallsLock());
  for (const FolderEntry& kind : ListFolder(unitRoot)) {
    if (!kind.isFolder) continue;
    const std::string parent = unitRoot + "/" + kind.name;
    DeleteStagingFolders(parent, nullptr);
    if (kind.name != kWordExLibDir) continue;
    for (const FolderEntry& book : ListFolder(parent)) {
      if (book.isFolder) DeleteStagingFolders(parent + "/" + book.name, nullptr);
    }
  }
}

}  // namespace core
