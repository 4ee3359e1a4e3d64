#include "core/package_staging.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/engine_services.h"
#include "core/files.h"
#include "core/running_engine.h"
#include "core/unit_packages.h"
#include "platform/file_calls_test_controls.h"
#include "platform/path_exchange_test_controls.h"
#include "tests/support/job_gate.h"
#include "tests/support/temp_dir.h"

// While set, a rename of a set-aside package (".old-" in its path) fails with this errno, as on a
// share that fails or a full disk; every other rename goes through.
std::atomic<int> gStagingAsideRenameError{0};

// While set, a rename from a path that holds this text ends the process at once, as a kill.
std::atomic<const char*> gStagingKillAtRenameFrom{nullptr};

// While set, the next file deleted is deleted and its thread is then held at this gate for good,
// as a deletion under way when the process dies; the control clears itself.
std::atomic<testsupport::JobGate*> gStagingHoldAfterFileDeletion{nullptr};

// While above 0, counts the renames and deletions down; the one that brings it to 0 ends the
// process before it runs, as a kill.
std::atomic<int> gStagingKillAtStep{0};

// While set, every rename fails with this errno.
std::atomic<int> gStagingRenameError{0};

// While set, deleting a file whose path ends in this text fails with EBUSY, as a file held open.
std::atomic<const char*> gStagingBusyFile{nullptr};

// While set, listing a folder whose path ends in this text fails with EACCES.
std::atomic<const char*> gStagingUnlistableFolder{nullptr};

bool StagingTestEndsWith(const std::string& path, const char* end) {
  const size_t length = std::char_traits<char>::length(end);
  return path.size() >= length && path.compare(path.size() - length, length, end) == 0;
}

int StagingFileCalls(const platform::FileCall& call) {
  using platform::FileCallKind;
  if (call.done) {
    if (call.kind == FileCallKind::kDeleteFile) {
      if (testsupport::JobGate* gate = gStagingHoldAfterFileDeletion.exchange(nullptr)) {
        gate->pass();
      }
    }
    return 0;
  }
  if (call.kind == FileCallKind::kOpenFolder) {
    const char* unlistable = gStagingUnlistableFolder;
    return unlistable != nullptr && StagingTestEndsWith(call.path, unlistable) ? EACCES : 0;
  }
  // Reading types and copying bytes are no steps of a swap: the kills count renames and
  // deletions only.
  if (call.kind == FileCallKind::kReadType || call.kind == FileCallKind::kCopyBytes) return 0;
  if (gStagingKillAtStep.load() > 0 && gStagingKillAtStep.fetch_sub(1) == 1) ::_exit(0);
  if (call.kind == FileCallKind::kRename) {
    const char* kill = gStagingKillAtRenameFrom;
    if (kill != nullptr && call.path.find(kill) != std::string::npos) ::_exit(0);
    if (gStagingRenameError != 0) return gStagingRenameError;
    if (call.path.find("/.old-") != std::string::npos) return gStagingAsideRenameError;
  }
  const char* busy = gStagingBusyFile;
  if ((call.kind == FileCallKind::kDeleteFile || call.kind == FileCallKind::kRemove) &&
      busy != nullptr && StagingTestEndsWith(call.path, busy)) {
    return EBUSY;
  }
  return 0;
}

// The controls above hold for every test of this binary; a test that sets a hook of its own puts
// this one back at its end.
const platform::ScopedFileCallHook gStagingFileCalls(StagingFileCalls);

namespace core {
namespace {

constexpr char kUuidA[] = "0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d";
constexpr char kUuidB[] = "1a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d";
constexpr char kUuidC[] = "2a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d";

std::vector<std::string> StagingTestNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const FolderEntry& entry : ListFolder(folder)) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

std::string StagingTestText(const std::string& path) {
  std::string text;
  return ReadFileText(path, &text) ? text : "(missing)";
}

// Every file and link below folder as "path:text" ("path@" for a link, which is not followed),
// sorted.
std::vector<std::string> StagingTestTree(const std::string& folder) {
  std::vector<std::string> tree;
  for (const FolderEntry& entry : ListFolder(folder)) {
    const std::string path = folder + "/" + entry.name;
    if (entry.isFolder) {
      for (const std::string& below : StagingTestTree(path)) {
        tree.push_back(entry.name + "/" + below);
      }
    } else if (std::filesystem::is_symlink(path)) {
      tree.push_back(entry.name + "@");
    } else {
      tree.push_back(entry.name + ":" + StagingTestText(path));
    }
  }
  std::sort(tree.begin(), tree.end());
  return tree;
}

// A complete package at the absolute path folder below root: its list, a sound in a subfolder
// and the ready marker, list and sound holding text.
void StagingTestPackage(const testsupport::TempDir& root, const std::string& folder,
                        const std::string& text) {
  const std::string relative = folder.substr(root.path().size() + 1);
  root.write(relative + "/list.xml", text);
  root.write(relative + "/a/s1.wav", text);
  root.write(relative + "/__ovt__", "");
}

// StagingTestTree of a complete package whose list and sound hold text, below prefix.
std::vector<std::string> StagingTestPackageTree(const std::string& text,
                                                const std::string& prefix = "") {
  return {prefix + "__ovt__:", prefix + "a/s1.wav:" + text, prefix + "list.xml:" + text};
}

// One run of a test where it matters which of two copies of a package a folder lists first: the
// UUIDs of the installs that made the earlier and the later copy, and whether the earlier one
// is made the newest entry before start-up. File systems list a folder in creation order,
// newest first or in an order of the names; the two runs turn both round, so that on each file
// system one of them lists the copy that must not come back first.
struct StagingTestOrder {
  const char* name;
  std::string earlier;
  std::string later;
  bool recreateEarlier;
};

std::vector<StagingTestOrder> StagingTestOrders() {
  return {{"as made", kUuidA, kUuidB, false},
          {"names and creation order turned round", kUuidB, kUuidA, true}};
}

// Renames the entries of folder that the earlier install made away and back when order asks for
// it, which makes them the newest.
void StagingTestTurnRound(const std::string& folder, const StagingTestOrder& order) {
  if (!order.recreateEarlier) return;
  for (const FolderEntry& entry : ListFolder(folder)) {
    if (entry.name.find(order.earlier) == std::string::npos) continue;
    const std::string path = folder + "/" + entry.name;
    const std::string away = folder + "/away";
    ASSERT_EQ(std::rename(path.c_str(), away.c_str()), 0);
    ASSERT_EQ(std::rename(away.c_str(), path.c_str()), 0);
  }
}

using StagingTestExchange = platform::ScopedPathExchange;

// A second install of a unit removes what a dead one left, but never the folder of an install
// that still runs.
TEST(PackageStagingTest, AnInstallRemovesItsUnitsLeftoversButNoRunningInstallsFolder) {
  testsupport::TempDir parent;
  const std::string dead = std::string(".new-") + kUuidA + "-12";
  parent.write(dead + "/list.xml", "left");
  {
    PackageStaging running(parent.path(), "12", kUuidB);
    ASSERT_TRUE(running.created());
    EXPECT_EQ(StagingTestNames(parent.path()),
              (std::vector<std::string>{std::string(".new-") + kUuidB + "-12"}));
    PackageStaging second(parent.path(), "12", kUuidC);
    ASSERT_TRUE(second.created());
    EXPECT_EQ(StagingTestNames(parent.path()),
              (std::vector<std::string>{std::string(".new-") + kUuidB + "-12",
                                        std::string(".new-") + kUuidC + "-12"}));
  }
  EXPECT_EQ(StagingTestNames(parent.path()), std::vector<std::string>{});
}

TEST(PackageStagingTest, StartUpRemovesStagingFoldersOnlyWherePackagesAreSwappedIn) {
  testsupport::TempDir root;
  const std::string uuid = kUuidA;
  const std::vector<std::string> gone = {
      "3/.new-" + uuid + "-12",
      "3/.old-" + uuid,
      "ListenLib/.new-" + uuid + "-5",
      "AcitivityRes/.new-" + uuid,
      "WordExLib/12/.new-" + uuid + "-U1",
  };
  const std::vector<std::string> kept = {
      "3/12/list.xml",
      "3/12/.new-" + uuid + "-x/list.xml",  // inside a package: its own content
      "3/.new-not-a-uuid/list.xml",
      "3/.newer/list.xml",
      "WordExLib/12/U1/list.xml",
  };
  for (const std::string& path : gone) root.write(path + "/list.xml", "left");
  for (const std::string& path : kept) root.write(path, "kept");
  RemoveStagingLeftovers(root.path());
  for (const std::string& path : gone) EXPECT_FALSE(PathExists(root.file(path))) << path;
  for (const std::string& path : kept) EXPECT_TRUE(PathExists(root.file(path))) << path;
}

// A file system without an exchange (vfat, network shares) still gets the new package, by two
// renames; any other refusal changes nothing.
TEST(PackageStagingTest, WhereTheExchangeIsUnsupportedTwoRenamesSwapThePackageIn) {
  struct ExchangeCase {
    const char* name;
    int answer;           // of the exchange, which exchanges nothing
    bool stagedVanishes;  // the staged folder is gone when the second rename comes
    bool swapped;
  };
  const std::vector<ExchangeCase> cases = {
      {"EINVAL", EINVAL, false, true},
      {"ENOSYS", ENOSYS, false, true},
      {"EOPNOTSUPP", EOPNOTSUPP, false, true},
      {"EXDEV is no missing exchange", EXDEV, false, false},
      {"EACCES is no missing exchange", EACCES, false, false},
      {"the second rename fails", EINVAL, true, false},
  };
  for (const ExchangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir parent;
    parent.write("12/list.xml", "old");
    parent.write("12/old.wav", "");
    std::vector<std::string> asked;
    {
      PackageStaging staging(parent.path(), "12", kUuidA);
      ASSERT_TRUE(staging.created());
      parent.write(staging.path().substr(parent.path().size() + 1) + "/list.xml", "new");
      StagingTestExchange exchange([&](const std::string& first, const std::string& second) {
        asked = {first, second};
        if (c.stagedVanishes) DeleteTree(first);
        return c.answer;
      });
      EXPECT_EQ(staging.swapIn(staging.path()), c.swapped);
      EXPECT_EQ(asked, (std::vector<std::string>{staging.path(), parent.file("12")}));
    }
    EXPECT_EQ(StagingTestNames(parent.path()), std::vector<std::string>{"12"});
    EXPECT_EQ(StagingTestText(parent.file("12/list.xml")), c.swapped ? "new" : "old");
    EXPECT_EQ(PathExists(parent.file("12/old.wav")), !c.swapped);
  }
}

// What a process killed during a swap by two renames leaves: start-up makes of it one whole
// package, the old one while its folder is missing, with no staging folder left.
TEST(PackageStagingTest, StartUpRecoversAPackageKilledBetweenItsTwoRenames) {
  struct KillCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // path below the root, text
    std::string package;  // the package folder's path below the root
    std::string list;     // its list.xml after start-up
  };
  const std::string uuid = kUuidA;
  const std::vector<KillCase> cases = {
      {"after the first rename",
       {{"3/.old-" + uuid + "-12/list.xml", "old"}, {"3/.new-" + uuid + "-12/list.xml", "new"}},
       "3/12",
       "old"},
      {"after the first rename of a package in its own folder",
       {{"10/.old-" + uuid + "-12/list.xml", "old"},
        {"10/.new-" + uuid + "-12/12/list.xml", "new"}},
       "10/12",
       "old"},
      {"after the first rename in a word-exercise book",
       {{"WordExLib/7/.old-" + uuid + "-U1/list.xml", "old"},
        {"WordExLib/7/.new-" + uuid + "-U1/list.xml", "new"}},
       "WordExLib/7/U1",
       "old"},
      {"after the second rename",
       {{"ListenLib/.old-" + uuid + "-5/list.xml", "old"}, {"ListenLib/5/list.xml", "new"}},
       "ListenLib/5",
       "new"},
  };
  for (const KillCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir root;
    for (const auto& [path, text] : c.files) root.write(path, text);
    RemoveStagingLeftovers(root.path());
    EXPECT_EQ(StagingTestText(root.file(c.package + "/list.xml")), c.list);
    const std::string parent = c.package.substr(0, c.package.rfind('/'));
    EXPECT_EQ(StagingTestNames(root.file(parent)),
              std::vector<std::string>{c.package.substr(parent.size() + 1)});
  }
}

// A set-aside package whose folder is missing is the only whole copy of it: when it cannot move
// back, at start-up or at the next install of its package, it stays for a later start.
TEST(PackageStagingTest, ASetAsidePackageThatCannotMoveBackIsKeptForALaterStart) {
  struct MoveBackCase {
    const char* name;
    int error;          // of the move back, 0 for none
    bool danglingLink;  // at the package name, pointing nowhere
    bool atInstall;     // recovered by the next install instead of start-up
  };
  const std::vector<MoveBackCase> cases = {
      {"EIO at start-up", EIO, false, false},
      {"ENOSPC at start-up", ENOSPC, false, false},
      {"a dangling link at start-up", 0, true, false},
      {"EIO at the next install", EIO, false, true},
      {"ENOSPC at the next install", ENOSPC, false, true},
      {"a dangling link at the next install", 0, true, true},
  };
  const std::string aside = std::string("3/.old-") + kUuidA + "-12";
  for (const MoveBackCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir root;
    root.write(aside + "/list.xml", "old");
    root.write(aside + "/a/s1.wav", "wav");
    root.write(std::string("3/.new-") + kUuidA + "-12/list.xml", "new");
    if (c.danglingLink) {
      ASSERT_EQ(::symlink(root.file("3/gone").c_str(), root.file("3/12").c_str()), 0);
    }
    gStagingAsideRenameError = c.error;
    if (c.atInstall) {
      PackageStaging staging(root.file("3"), "12", kUuidB);
      EXPECT_TRUE(staging.created());
    } else {
      RemoveStagingLeftovers(root.path());
    }
    gStagingAsideRenameError = 0;
    EXPECT_EQ(StagingTestText(root.file(aside + "/list.xml")), "old");
    EXPECT_EQ(StagingTestText(root.file(aside + "/a/s1.wav")), "wav");

    if (c.danglingLink) {
      ASSERT_EQ(::unlink(root.file("3/12").c_str()), 0);
    }
    RemoveStagingLeftovers(root.path());
    EXPECT_EQ(StagingTestText(root.file("3/12/list.xml")), "old");
    EXPECT_EQ(StagingTestText(root.file("3/12/a/s1.wav")), "wav");
    EXPECT_EQ(StagingTestNames(root.file("3")), std::vector<std::string>{"12"});
  }
}

TEST(PackageStagingTest, OnlyTheStagingShapeCountsAsAStagingFolderName) {
  const std::string uuid = kUuidA;
  const std::vector<std::pair<std::string, bool>> cases = {
      {".old-" + uuid + "-intro", true},
      {".new-" + uuid + "-intro", true},
      {".new-" + uuid, true},
      {".old-" + uuid, true},
      {".old-" + uuid + "intro", false},
      {".old-not-a-uuid-intro", false},
      {"intro", false},
      {"old-" + uuid + "-intro", false},
  };
  for (const auto& [name, staging] : cases) EXPECT_EQ(IsStagingFolderName(name), staging) << name;
}

// A set-aside copy goes only once a complete package stands at its name. An incomplete folder
// there (an item downloaded into a library whose package is aside, the sibling folder of a
// unit-folder archive) joins the copy, which goes back; of a file that both hold, the folder's
// wins, written after the copy was set aside. A file or a link there is not recovery's to
// delete, so the copy waits.
TEST(PackageStagingTest, ASetAsideCopyGoesOnlyWhenACompletePackageStandsAtItsName) {
  struct StandCase {
    const char* name;
    std::function<void(const testsupport::TempDir&)> stand;  // puts something at 3/12
    std::vector<std::string> tree;                           // of 3 after start-up
  };
  const std::string aside = std::string(".old-") + kUuidA + "-12/";
  std::vector<std::string> asideTree = StagingTestPackageTree("old", aside);
  const std::vector<StandCase> cases = {
      {"an empty folder",
       [](const testsupport::TempDir& root) {
         ASSERT_TRUE(std::filesystem::create_directory(root.file("3/12")));
       },
       StagingTestPackageTree("old", "12/")},
      {"a folder of other files and one the copy has",
       [](const testsupport::TempDir& root) {
         root.write("3/12/9/c.xml", "item");
         root.write("3/12/a/s2.wav", "s2");
         root.write("3/12/list.xml", "part");
       },
       {"12/9/c.xml:item", "12/__ovt__:", "12/a/s1.wav:old", "12/a/s2.wav:s2", "12/list.xml:part"}},
      {"a file", [](const testsupport::TempDir& root) { root.write("3/12", "file"); },
       [&] {
         std::vector<std::string> tree = asideTree;
         tree.push_back("12:file");
         return tree;
       }()},
      {"a link to a complete package",
       [](const testsupport::TempDir& root) {
         StagingTestPackage(root, root.file("elsewhere"), "linked");
         ASSERT_EQ(::symlink(root.file("elsewhere").c_str(), root.file("3/12").c_str()), 0);
       },
       [&] {
         std::vector<std::string> tree = asideTree;
         tree.push_back("12@");
         return tree;
       }()},
      {"a complete package",
       [](const testsupport::TempDir& root) { StagingTestPackage(root, root.file("3/12"), "new"); },
       StagingTestPackageTree("new", "12/")},
  };
  for (const StandCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir root;
    StagingTestPackage(root, root.file("3/" + aside.substr(0, aside.size() - 1)), "old");
    c.stand(root);
    RemoveStagingLeftovers(root.path());
    EXPECT_EQ(StagingTestTree(root.file("3")), c.tree);
  }
}

// A share that fails renames for a while: a swap that can neither go on nor move back, then a
// plain install and a second such swap, both begun while the package folder was missing, leave
// two whole copies. The one set aside last comes back; until it can, both stay.
TEST(PackageStagingTest, OfTwoWholeSetAsideCopiesTheOneSetAsideLastComesBack) {
  // The earlier install's swap sets aside first, the later one's last.
  for (const StagingTestOrder& c : StagingTestOrders()) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir root;
    StagingTestPackage(root, root.file("3/12"), "1");
    {
      // The staged package vanishes before the second rename, which therefore fails.
      StagingTestExchange exchange([](const std::string& staged, const std::string&) {
        DeleteTree(staged);
        return EINVAL;
      });
      gStagingAsideRenameError = EIO;
      {
        PackageStaging first(root.file("3"), "12", c.earlier);
        ASSERT_TRUE(first.created());
        StagingTestPackage(root, first.path(), "2");
        EXPECT_FALSE(first.swapIn(first.path()));
      }
      PackageStaging plain(root.file("3"), "12", kUuidC);
      PackageStaging second(root.file("3"), "12", c.later);
      ASSERT_TRUE(plain.created());
      ASSERT_TRUE(second.created());
      StagingTestPackage(root, plain.path(), "3");
      StagingTestPackage(root, second.path(), "4");
      EXPECT_TRUE(plain.swapIn(plain.path()));
      EXPECT_FALSE(second.swapIn(second.path()));
    }
    RemoveStagingLeftovers(root.path());
    gStagingAsideRenameError = 0;
    std::vector<std::string> names = StagingTestNames(root.file("3"));
    ASSERT_EQ(names.size(), 2u);
    for (const std::string& name : names) EXPECT_EQ(name.compare(0, 5, ".old-"), 0) << name;

    StagingTestTurnRound(root.file("3"), c);
    RemoveStagingLeftovers(root.path());
    EXPECT_EQ(StagingTestNames(root.file("3")), std::vector<std::string>{"12"});
    EXPECT_EQ(StagingTestTree(root.file("3/12")), StagingTestPackageTree("3"));
  }
}

// A copy set aside later that lacks the ready marker (what stood at the package name was
// incomplete) never displaces a complete one.
TEST(PackageStagingTest, ACompleteSetAsideCopyComesBackBeforeALaterIncompleteOne) {
  testsupport::TempDir root;
  StagingTestPackage(root, root.file(std::string("3/.old-") + kUuidA + ".1-12"), "1");
  root.write(std::string("3/.old-") + kUuidB + ".2-12/9/c.xml", "item");
  RemoveStagingLeftovers(root.path());
  EXPECT_EQ(StagingTestNames(root.file("3")), std::vector<std::string>{"12"});
  EXPECT_EQ(StagingTestTree(root.file("3/12")), StagingTestPackageTree("1"));
}

// In a child process: installs "a" and "b" of 3/12 at once where the file system cannot
// exchange; while the first deletes the package it replaced, the process dies between the
// second one's renames. Ends with 0 at that kill.
[[noreturn]] void StagingTestDieDuringTwoSwaps(const testsupport::TempDir& root,
                                               const std::string& deleting,
                                               const std::string& dying) {
  StagingTestExchange exchange([](const std::string&, const std::string&) { return EINVAL; });
  PackageStaging first(root.file("3"), "12", deleting);
  PackageStaging second(root.file("3"), "12", dying);
  if (!first.created() || !second.created()) ::_exit(2);
  StagingTestPackage(root, first.path(), "a");
  StagingTestPackage(root, second.path(), "b");
  testsupport::JobGate deleted;
  gStagingHoldAfterFileDeletion = &deleted;
  std::thread([&first] { first.swapIn(first.path()); }).detach();
  deleted.waitEntered(1);
  const std::string killAt = "/.new-" + dying;
  gStagingKillAtRenameFrom = killAt.c_str();
  second.swapIn(second.path());
  ::_exit(3);
}

// A replaced package whose deletion has begun is never taken for a whole one: the whole copy
// that the dying swap set aside comes back, and nothing else stays.
TEST(PackageStagingTest, AReplacedPackageWhoseDeletionBeganNeverComesBack) {
  // The earlier install deletes what it replaced, the later one is killed between its renames.
  for (const StagingTestOrder& c : StagingTestOrders()) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir root;
    StagingTestPackage(root, root.file("3/12"), "0");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) StagingTestDieDuringTwoSwaps(root, c.earlier, c.later);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(PathExists(root.file("3/12")));

    StagingTestTurnRound(root.file("3"), c);
    RemoveStagingLeftovers(root.path());
    EXPECT_EQ(StagingTestNames(root.file("3")), std::vector<std::string>{"12"});
    EXPECT_EQ(StagingTestTree(root.file("3/12")), StagingTestPackageTree("a"));
  }
}

// Start-up services that reach no server and answer the changed-units request with units.
class StagingTestServices : public EngineServices {
 public:
  explicit StagingTestServices(std::vector<int> units) : units_(std::move(units)) {}
  bool pingServer() override { return false; }
  bool fetchModifiedUnits(const std::string&, std::vector<int>& unitIds,
                          std::string& replyTimestamp) override {
    unitIds = units_;
    replyTimestamp = "20270101000000";
    return true;
  }
  void releaseEvalEngine() override {}

 private:
  std::vector<int> units_;
};

// A start whose move back fails keeps unit 12 set aside, and the server names it as changed in
// the same start: it does not come back at a later one. The set-aside copy is unit 12 of type 3,
// the first type that holds it, so type 5 keeps its own.
TEST(PackageStagingTest, AChangedUnitTakesItsSetAsideCopiesWithIt) {
  testsupport::TempDir program;
  StagingTestPackage(program, program.file(std::string("unit_zip_dl/3/.old-") + kUuidA + "-12"),
                     "old");
  StagingTestPackage(program, program.file("unit_zip_dl/5/12"), "five");
  const std::vector<std::vector<int>> starts = {{12}, {}};
  for (size_t i = 0; i < starts.size(); ++i) {
    gStagingAsideRenameError = i == 0 ? EIO : 0;
    RunningEngine engine;
    engine.configure(program.path(), "http://127.0.0.1:9/", "http://127.0.0.1:9/", "1.0.0");
    StagingTestServices services(starts[i]);
    engine.startUp("", services);
    gStagingAsideRenameError = 0;
    EXPECT_FALSE(engine.isUnitZipFileReady(3, 12)) << "start " << i;
    EXPECT_TRUE(engine.isUnitZipFileReady(5, 12)) << "start " << i;
    engine.shutDown();
  }
  EXPECT_EQ(StagingTestNames(program.file("unit_zip_dl/3")), std::vector<std::string>{});
}

// A folder of the incomplete package folder, or of the incomplete copy that it would take in,
// that cannot be listed: nothing is joined, so the copies wait set aside and whole and the
// folder keeps its files, until a later start can list it.
TEST(PackageStagingTest, AFolderThatCannotBeListedKeepsTheCopyAside) {
  struct ListCase {
    const char* name;
    bool copyComplete;
    const char* unlistable;               // the end of the folder's path
    std::vector<std::string> laterStart;  // the tree of 3 after a start that could list it
  };
  const std::string copy = std::string(".old-") + kUuidA + ".1-12";
  const std::vector<ListCase> cases = {
      {"in the package folder",
       true,
       "/3/12/a",
       {"12/9/c.xml:item", "12/__ovt__:", "12/a/s1.wav:new", "12/a/s2.wav:s2", "12/list.xml:old"}},
      {"in the copy", false, "-12/a", {"12/a/s1.wav:new", "12/a/s2.wav:s2", "12/list.xml:old"}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir root;
    root.write("3/" + copy + "/list.xml", "old");
    root.write("3/" + copy + "/a/s1.wav", "old");
    if (c.copyComplete) root.write("3/" + copy + "/__ovt__", "");
    if (c.copyComplete) root.write("3/12/9/c.xml", "item");
    root.write("3/12/a/s1.wav", "new");
    root.write("3/12/a/s2.wav", "s2");
    const std::vector<std::string> before = StagingTestTree(root.file("3"));

    gStagingUnlistableFolder = c.unlistable;
    RemoveStagingLeftovers(root.path());
    gStagingUnlistableFolder = nullptr;
    EXPECT_EQ(StagingTestTree(root.file("3")), before);

    RemoveStagingLeftovers(root.path());
    EXPECT_EQ(StagingTestTree(root.file("3")), c.laterStart);
  }
}

// A unit's list, 24 sounds (half of them in a folder) and the ready marker below folder, a path
// below root.
void StagingTestWholeUnit(const testsupport::TempDir& root, const std::string& folder) {
  root.write(folder + "/list.xml", "list");
  for (int i = 1; i <= 24; ++i) {
    root.write(folder + (i <= 12 ? "/s" : "/a/s") + std::to_string(i) + ".wav", "sound");
  }
  root.write(folder + "/__ovt__", "");
}

// A changed unit (its folder and a copy set aside) deleted by a start that is killed before each
// rename or deletion it makes, on a file system that renames or not, where a file can be deleted
// or not: whatever stays at the unit's name or in the set-aside shape holds the marker only when
// it is whole, and the next start deletes the rest.
TEST(PackageStagingTest, AChangedUnitsDeletionNeverLeavesAPartWithItsMarker) {
  struct DeletionCase {
    const char* name;
    int renameError;
    const char* busyFile;
  };
  const std::vector<DeletionCase> cases = {
      {"renames go through", 0, nullptr},
      {"renames fail", EIO, nullptr},
      {"a file cannot be deleted", 0, "/s7.wav"},
      {"renames fail and a file cannot be deleted", EIO, "/s7.wav"},
  };
  const std::string copy = std::string(".old-") + kUuidA + ".1-12";
  for (const DeletionCase& c : cases) {
    SCOPED_TRACE(c.name);
    bool finished = false;
    for (int killAt = 1; !finished; ++killAt) {
      SCOPED_TRACE("killed before step " + std::to_string(killAt));
      ASSERT_LT(killAt, 200);
      testsupport::TempDir root;
      StagingTestWholeUnit(root, "3/12");
      StagingTestWholeUnit(root, "3/" + copy);
      const std::vector<std::string> whole = StagingTestTree(root.file("3/12"));
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        gStagingRenameError = c.renameError;
        gStagingBusyFile = c.busyFile;
        gStagingKillAtStep = killAt;
        DeleteModifiedUnitFolders(root.path(), {12});
        ::_exit(3);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      finished = WEXITSTATUS(status) == 3;
      for (const std::string& name : StagingTestNames(root.file("3"))) {
        if (name != "12" && name.compare(0, 5, ".old-") != 0) continue;
        const std::string folder = root.file("3/" + name);
        if (IsPackageReady(folder)) {
          EXPECT_EQ(StagingTestTree(folder), whole) << name;
        }
      }

      // The next start, whose server names the unit again.
      RemoveStagingLeftovers(root.path());
      DeleteModifiedUnitFolders(root.path(), {12});
      EXPECT_EQ(StagingTestNames(root.file("3")), std::vector<std::string>{});
    }
  }
}

// A package name that leaves no room for n in the set-aside name, where the file system cannot
// exchange: the package is set aside under the older name, read as set aside before every
// numbered copy, wherever recovery would choose the same copy as with n. Beside a complete copy
// of a complete package, that copy goes first; where even its marker stays, the swap fails.
TEST(PackageStagingTest, ANameTooLongForItsOrderIsSetAsideUnderTheOlderName) {
  enum class Other { kNone, kComplete, kIncomplete };
  struct LongCase {
    const char* name;
    Other other;           // a copy left aside that the install's recovery could not rename
    bool renamesFail;      // renames of set-aside copies fail during the swap too
    bool markerBusy;       // and the other copy's marker cannot be deleted
    bool swapped;
    bool ownCopyLeft;      // the replaced package stays aside, whole, for the next start
    bool otherCopyLeft;
  };
  const std::vector<LongCase> cases = {
      {"alone", Other::kNone, false, false, true, false, false},
      {"beside a complete copy", Other::kComplete, false, false, true, false, false},
      {"beside a complete copy deleted in place", Other::kComplete, true, false, true, true,
       false},
      {"beside a complete copy that keeps its marker", Other::kComplete, true, true, false, false,
       true},
      {"beside an incomplete copy", Other::kIncomplete, false, false, true, false, true},
  };
  const std::string name(212, 'r');
  const std::string other = std::string(".old-") + kUuidB + "-" + name;
  const std::string own = std::string(".old-") + kUuidA + "-" + name;
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir root;
    const std::string parent = root.file("3");
    StagingTestPackage(root, parent + "/" + name, "old");
    if (c.other != Other::kNone) StagingTestPackage(root, parent + "/" + other, "older");
    if (c.other == Other::kIncomplete) std::filesystem::remove(parent + "/" + other + "/__ovt__");
    {
      StagingTestExchange exchange([](const std::string&, const std::string&) { return EINVAL; });
      gStagingAsideRenameError = EIO;
      PackageStaging staging(parent, name, kUuidA);
      if (!c.renamesFail) gStagingAsideRenameError = 0;
      if (c.markerBusy) gStagingBusyFile = "/__ovt__";
      ASSERT_TRUE(staging.created());
      StagingTestPackage(root, staging.path(), "new");
      EXPECT_EQ(staging.swapIn(staging.path()), c.swapped);
      gStagingAsideRenameError = 0;
      gStagingBusyFile = nullptr;
    }
    const std::string version = c.swapped ? "new" : "old";
    EXPECT_EQ(StagingTestTree(parent + "/" + name), StagingTestPackageTree(version));
    std::vector<std::string> names = {name};
    if (c.ownCopyLeft) names.push_back(own);
    if (c.otherCopyLeft) names.push_back(other);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(StagingTestNames(parent), names);

    // The next start deletes every copy beside the complete package.
    RemoveStagingLeftovers(root.path());
    EXPECT_EQ(StagingTestTree(parent + "/" + name), StagingTestPackageTree(version));
    EXPECT_EQ(StagingTestNames(parent), std::vector<std::string>{name});
  }
}

// The copies that swaps set aside carry their order in their names, which downloads refuse as
// package names like every staging folder's name.
TEST(PackageStagingTest, NumberedSetAsideNamesAreStagingFolderNames) {
  const std::string uuid = kUuidA;
  const std::vector<std::pair<std::string, bool>> cases = {
      {".old-" + uuid + ".1-intro", true},
      {".old-" + uuid + ".9999999999999999999-12", true},
      {".old-" + uuid + ".10000000000000000000-12", false},
      {".old-" + uuid + ".-intro", false},
      {".old-" + uuid + ".1", false},
      {".old-" + uuid + ".1intro", false},
      {".old-" + uuid + ".x-intro", false},
      {".new-" + uuid + ".1-intro", false},
  };
  for (const auto& [name, staging] : cases) EXPECT_EQ(IsStagingFolderName(name), staging) << name;
}

}  // namespace
}  // namespace core
