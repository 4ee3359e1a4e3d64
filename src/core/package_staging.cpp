#include "core/package_staging.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "core/files.h"
#include "core/package_staging_internal.h"
#include "core/text.h"
#include "core/unit_packages.h"
#include "db/text_constants.h"
#include "platform/path_exchange.h"
#include "platform/uuid.h"

namespace core {

namespace {

namespace fs = std::filesystem;

// ".new-<uuid>-<package>" for a staging folder, ".old-<uuid>.<n>-<package>" for a replaced
// package set aside by a swap of two renames, where n counts the set-asides of that package
// folder; ".new-<uuid>", ".old-<uuid>" and ".old-<uuid>-<package>" from older installs. None of
// them begins with a digit, so the start-up scan never takes one for a unit.
constexpr char kStagingPrefix[] = ".new-";
constexpr char kReplacedPrefix[] = ".old-";
constexpr size_t kPrefixLength = sizeof kStagingPrefix - 1;
constexpr size_t kUuidLength = 36;
// n has at most this many digits, so that it always fits in 64 bits.
constexpr size_t kMaxOrderDigits = 19;
constexpr uint64_t kMaxOrder = 9999999999999999999u;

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

// What the name of a staging folder says.
struct StagingName {
  bool setAside = false;  // ".old-": a replaced package
  std::string package;    // the package folder it was made for; empty in older names without one
  uint64_t order = 0;     // n of a set-aside copy; 0 for the older names, set aside before any n
};

// True for a staging folder's name, which *name then describes.
bool ReadStagingName(const std::string& entry, StagingName* name) {
  const bool setAside = entry.compare(0, kPrefixLength, kReplacedPrefix) == 0;
  if (!setAside && entry.compare(0, kPrefixLength, kStagingPrefix) != 0) return false;
  if (!IsUuidText(entry.substr(kPrefixLength, kUuidLength))) return false;
  size_t rest = kPrefixLength + kUuidLength;
  uint64_t order = 0;
  if (setAside && rest < entry.size() && entry[rest] == '.') {
    size_t digits = 0;
    for (++rest; rest < entry.size() && entry[rest] >= '0' && entry[rest] <= '9'; ++rest) {
      if (++digits > kMaxOrderDigits) return false;
      order = order * 10 + static_cast<uint64_t>(entry[rest] - '0');
    }
    // The numbered shape always names its package.
    if (digits == 0 || rest == entry.size()) return false;
  }
  if (rest < entry.size() && entry[rest] != '-') return false;
  name->setAside = setAside;
  name->package = rest < entry.size() ? entry.substr(rest + 1) : std::string();
  name->order = order;
  return true;
}

// True for a replaced package set aside by a swap of two renames, which may be the only whole
// copy of its package.
bool IsSetAsideCopy(const StagingName& name) {
  StagingName inner;
  return name.setAside && IsPlainName(name.package) && !ReadStagingName(name.package, &inner);
}

// parent/".new-<uuid>-<package>": a name that recovery deletes and never moves back.
std::string StagingPath(const std::string& parent, const std::string& uuid,
                        const std::string& package) {
  return parent + "/" + kStagingPrefix + uuid + "-" + package;
}

// True when folder is a real folder (no link) holding the ready marker that every install
// writes: a complete package.
bool IsCompletePackage(const std::string& folder) {
  std::error_code ec;
  return fs::symlink_status(folder, ec).type() == fs::file_type::directory &&
         IsPackageReady(folder);
}

// What parent holds of the copies of package set aside: whether there is any, whether any holds
// the ready marker, and the highest n.
struct SetAsideOrders {
  bool any = false;
  bool anyComplete = false;
  uint64_t highest = 0;
};

SetAsideOrders OrdersSetAside(const std::string& parent, const std::string& package) {
  SetAsideOrders orders;
  for (const FolderEntry& entry : ListFolder(parent)) {
    StagingName name;
    if (ReadStagingName(entry.name, &name) && name.setAside && name.package == package) {
      orders.any = true;
      orders.anyComplete = orders.anyComplete || IsPackageReady(parent + "/" + entry.name);
      orders.highest = std::max(orders.highest, name.order);
    }
  }
  return orders;
}

// Deletes parent/entry, the package folder of package or a copy of it set aside, after renaming
// it to a staging folder's name: a process that dies during the deletion leaves a part that the
// next start deletes, never one that it moves back or counts as the package. False, with the
// folder whole, when it cannot be renamed.
bool RetireFolder(const std::string& parent, const std::string& entry, const std::string& package) {
  const std::string retired = StagingPath(parent, platform::NewUuidText(), package);
  std::error_code ec;
  fs::rename(parent + "/" + entry, retired, ec);
  if (ec) return false;
  DeleteTree(retired);
  return true;
}

// As RetireFolder, but where the folder cannot be renamed it goes in place, its marker first: a
// process that dies or a deletion that fails part way leaves a part that never counts as ready.
void RetireOrUnmark(const std::string& parent, const std::string& entry,
                    const std::string& package) {
  if (RetireFolder(parent, entry, package)) return;
  const std::string folder = parent + "/" + entry;
  const std::string marker = folder + "/" + sql::kUnitReadyMarker;
  DeleteTree(marker);
  if (!PathExists(marker)) DeleteTree(folder);
}

// RetireOrUnmark for every copy of parent/package set aside, but those of running installs. The
// caller holds RunningInstallsLock().
void RetireCopies(const std::string& parent, const std::string& package) {
  for (const FolderEntry& entry : ListFolder(parent)) {
    StagingName name;
    if (!entry.isFolder || !ReadStagingName(entry.name, &name) || !IsSetAsideCopy(name) ||
        name.package != package) {
      continue;
    }
    if (RunningInstalls().count(parent + "/" + entry.name) == 0) {
      RetireOrUnmark(parent, entry.name, package);
    }
  }
}

// One rename of a join: an entry of one folder to its name in the other.
struct JoinMove {
  std::string source;
  std::string target;
};

// Adds to *moves what joining the folder from into the folder into renames: each entry of from
// where into has nothing of that name and, with replaceFiles, each file of from where into holds
// a file of that name; where both hold a folder of one name, what joining those two renames.
// Other entries stay. False when a folder of from cannot be listed or what into holds at a name
// cannot be read: a join that went ahead would leave the files there behind in from, which goes
// after the join.
bool PlanJoin(const std::string& from, const std::string& into, bool replaceFiles,
              std::vector<JoinMove>* moves) {
  std::vector<FolderEntry> entries;
  if (!ListFolder(from, &entries)) return false;
  for (const FolderEntry& entry : entries) {
    const std::string source = from + "/" + entry.name;
    const std::string target = into + "/" + entry.name;
    std::error_code ec;
    const fs::file_type there = fs::symlink_status(target, ec).type();
    if (there == fs::file_type::none) return false;
    if (there == fs::file_type::not_found) {
      moves->push_back({source, target});
    } else if (entry.isFolder && there == fs::file_type::directory) {
      if (!PlanJoin(source, target, replaceFiles, moves)) return false;
    } else if (replaceFiles && there == fs::file_type::regular &&
               fs::symlink_status(source, ec).type() == fs::file_type::regular) {
      moves->push_back({source, target});
    }
  }
  return true;
}

// Moves into the folder into what the folder from holds, as PlanJoin says; nothing where it says
// false. False when something could not be listed or moved.
bool Join(const std::string& from, const std::string& into, bool replaceFiles) {
  std::vector<JoinMove> moves;
  if (!PlanJoin(from, into, replaceFiles, &moves)) return false;
  bool joined = true;
  for (const JoinMove& move : moves) {
    std::error_code ec;
    fs::rename(move.source, move.target, ec);
    if (ec) joined = false;
  }
  return joined;
}

// Puts the set-aside copy back as parent/package, where there says what stands at that name:
// nothing, or a real folder, whose entries (an item downloaded into a library whose package is
// aside, what a unit-folder archive holds beside its unit) join the copy, a file of the folder
// taking the place of the copy's file of that name: it was written after the copy was set
// aside, as an install in place would have. The rest of the folder goes. A file or a link there
// is not recovery's to delete. False, with the copy set aside and whole, when it cannot go back.
bool MoveBack(const std::string& copy, const std::string& parent, const std::string& package,
              fs::file_type there) {
  const std::string folder = parent + "/" + package;
  std::error_code ec;
  if (there == fs::file_type::not_found) {
    fs::rename(copy, folder, ec);
    return !ec;
  }
  if (there != fs::file_type::directory) return false;
  // Joined while the copy is still aside: a process that dies at any step below leaves the
  // copy whole (some files maybe newer) and set aside, and the folder's rest under a staging
  // folder's name.
  if (!Join(folder, copy, /*replaceFiles=*/true)) return false;
  const std::string rest = StagingPath(parent, platform::NewUuidText(), package);
  fs::rename(folder, rest, ec);
  if (ec) return false;
  fs::rename(copy, folder, ec);
  if (ec) {
    fs::rename(rest, folder, ec);
    return false;
  }
  DeleteTree(rest);
  return true;
}

// One set-aside copy: its name in the folder, whether it holds the ready marker, and its n.
struct SetAsideCopy {
  std::string entry;
  bool complete;
  uint64_t order;
};

// Clears the set-aside copies of parent/package, given in listing order: all of them go once a
// complete package is in place; otherwise the complete copy set aside last (of several with one
// n, from older installs, the first listed; an incomplete one only where none is complete) goes
// back first, and the others go only once it is in place. The caller holds
// RunningInstallsLock().
void RecoverPackage(const std::string& parent, const std::string& package,
                    const std::vector<SetAsideCopy>& copies) {
  const std::string folder = parent + "/" + package;
  auto kept = copies.end();
  if (!IsCompletePackage(folder)) {
    kept = std::max_element(copies.begin(), copies.end(),
                            [](const SetAsideCopy& a, const SetAsideCopy& b) {
                              return std::tie(a.complete, a.order) < std::tie(b.complete, b.order);
                            });
    const std::string copy = parent + "/" + kept->entry;
    std::error_code ec;
    const fs::file_type there = fs::symlink_status(folder, ec).type();
    if (there == fs::file_type::directory && !kept->complete) {
      // No copy is a complete package, nor is the folder: the folder, made since the copies
      // were set aside, keeps what it holds and takes in what it lacks of the last one.
      if (!Join(copy, folder, /*replaceFiles=*/false)) return;
      kept = copies.end();
    } else if (!MoveBack(copy, parent, package, there)) {
      // It stays for a later start (a full disk, a share that fails, a file at the package
      // name), and so do the others.
      return;
    }
  }
  for (auto copy = copies.begin(); copy != copies.end(); ++copy) {
    if (copy != kept) RetireFolder(parent, copy->entry, package);
  }
}

// Clears the staging folders in parent, all of them when package is null, else those made for
// *package, skipping the folders of running installs: set-aside copies as RecoverPackage says,
// unless a swap of their package runs in this process, and every other one is deleted. The
// caller holds RunningInstallsLock().
void DeleteStagingFolders(const std::string& parent, const std::string* package) {
  std::map<std::string, std::vector<SetAsideCopy>> copies;  // by package, in listing order
  std::set<std::string> swapping;                           // packages with a running swap
  for (const FolderEntry& entry : ListFolder(parent)) {
    StagingName name;
    if (!entry.isFolder || !ReadStagingName(entry.name, &name)) continue;
    if (package != nullptr && name.package != *package) continue;
    const std::string path = parent + "/" + entry.name;
    const bool running = RunningInstalls().count(path) != 0;
    if (IsSetAsideCopy(name)) {
      if (running) {
        swapping.insert(name.package);
      } else {
        copies[name.package].push_back({entry.name, IsPackageReady(path), name.order});
      }
    } else if (!running) {
      DeleteTree(path);
    }
  }
  for (const auto& [name, group] : copies) {
    // A running swap's own copy is the one set aside last; the package is that swap's to
    // finish or move back.
    if (swapping.count(name) == 0) RecoverPackage(parent, name, group);
  }
}

}  // namespace

namespace detail {

std::atomic<void (*)(SwapPoint)>& swapHook() {
  static std::atomic<void (*)(SwapPoint)> hook{nullptr};
  return hook;
}

}  // namespace detail

PackageStaging::PackageStaging(std::string parent, std::string name, const std::string& uuid)
    : parent_(std::move(parent)), name_(std::move(name)), uuid_(uuid) {
  path_ = StagingPath(parent_, uuid_, name_);
  std::lock_guard<std::mutex> lock(RunningInstallsLock());
  DeleteStagingFolders(parent_, &name_);
  std::error_code ec;
  created_ = fs::create_directory(path_, ec);
  if (created_) RunningInstalls().insert(path_);
}

PackageStaging::~PackageStaging() {
  if (!created_) return;
  if (PathExists(path_)) DeleteTree(path_);
  // aside_ is not deleted here: after a failed swap it may hold the only copy of the old
  // package, which the next start moves back.
  std::lock_guard<std::mutex> lock(RunningInstallsLock());
  RunningInstalls().erase(path_);
  if (!aside_.empty()) RunningInstalls().erase(aside_);
}

// Swaps by two renames where the file system cannot exchange: folder goes aside, then staged
// takes its name. Between the two a dying process leaves no package folder but the whole old
// package aside, which DeleteStagingFolders moves back. False, with folder holding the old
// package again, when either rename fails (should moving it back fail too, the aside copy
// keeps it for the next start).
bool PackageStaging::swapByRenames(const std::string& staged, const std::string& folder) {
  std::error_code ec;
  {
    // Named, registered and moved under the lock: two swaps of one package in this process
    // never share an n, and recovery never meets the copy unregistered.
    std::lock_guard<std::mutex> lock(RunningInstallsLock());
    SetAsideOrders orders = OrdersSetAside(parent_, name_);
    const uint64_t order = orders.highest < kMaxOrder ? orders.highest + 1 : orders.highest;
    setAside(parent_ + "/" + kReplacedPrefix + uuid_ + "." + std::to_string(order) + "-" + name_);
    fs::rename(folder, aside_, ec);
    if (ec == std::errc::filename_too_long) {
      // A package name near the file system's limit leaves no room for n. The older name is read
      // as set aside before every numbered copy, so it may stand only where recovery would
      // choose the same copy as with n: a complete package where no other copy is complete, or
      // an incomplete one beside a complete copy, which wins either way.
      const bool complete = IsPackageReady(folder);  // as recovery ranks it once aside
      if (orders.anyComplete && IsCompletePackage(folder)) {
        // A complete package stands at the name: the other copies are recovery's to delete
        // (those it could not rename away go in place, their markers first).
        RetireCopies(parent_, name_);
        orders = OrdersSetAside(parent_, name_);
      }
      if (!orders.any || complete != orders.anyComplete) {
        setAside(parent_ + "/" + kReplacedPrefix + uuid_ + "-" + name_);
        fs::rename(folder, aside_, ec);
      }
    }
  }
  if (ec) return false;
  fs::rename(staged, folder, ec);
  if (!ec) return true;
  fs::rename(aside_, folder, ec);
  return false;
}

void PackageStaging::setAside(std::string aside) {
  if (!aside_.empty()) RunningInstalls().erase(aside_);
  aside_ = std::move(aside);
  RunningInstalls().insert(aside_);
}

bool PackageStaging::swapIn(const std::string& staged) {
  const std::string folder = parent_ + "/" + name_;
  const bool replacing = PathExists(folder);
  AtSwapPoint(SwapPoint::kBeforeSwap);
  bool setAside = false;
  if (replacing) {
    const int error = platform::ExchangePaths(staged, folder);
    if (error != 0) {
      if (!platform::IsExchangeUnsupported(error) || !swapByRenames(staged, folder)) {
        return false;
      }
      setAside = true;
    }
  } else {
    std::error_code ec;
    fs::rename(staged, folder, ec);
    if (ec) return false;
  }
  AtSwapPoint(SwapPoint::kAfterSwap);
  if (!replacing) return true;
  if (setAside) {
    // The replaced package leaves the set-aside shape before its deletion starts, for the
    // place the exchange would have left it. Where it cannot move, it stays whole for a later
    // start to delete.
    std::error_code ec;
    fs::rename(aside_, staged, ec);
    if (ec) return true;
  }
  DeleteTree(staged);
  return true;
}

bool IsStagingFolderName(const std::string& name) {
  StagingName unused;
  return ReadStagingName(name, &unused);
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

std::set<std::string> PackagesSetAside(const std::string& parent) {
  std::set<std::string> packages;
  for (const FolderEntry& entry : ListFolder(parent)) {
    StagingName name;
    if (entry.isFolder && ReadStagingName(entry.name, &name) && IsSetAsideCopy(name)) {
      packages.insert(name.package);
    }
  }
  return packages;
}

void DeleteSetAsideCopies(const std::string& parent, const std::string& name) {
  std::lock_guard<std::mutex> lock(RunningInstallsLock());
  // Where renames fail (a share that fails them for a while) a copy goes in place.
  RetireCopies(parent, name);
}

void DeletePackageFolder(const std::string& parent, const std::string& name) {
  std::lock_guard<std::mutex> lock(RunningInstallsLock());
  RetireOrUnmark(parent, name, name);
}

}  // namespace core
