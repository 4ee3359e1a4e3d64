#include "core/package_staging.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/files.h"
#include "platform/path_exchange_test_controls.h"
#include "tests/support/temp_dir.h"

// While set, a rename of a set-aside package (".old-" in its path) fails with this errno, as on a
// share that fails or a full disk; every other rename goes through.
std::atomic<int> gStagingAsideRenameError{0};

extern "C" int rename(const char* from, const char* to) noexcept {
  const int error = gStagingAsideRenameError;
  if (error != 0 && std::strstr(from, "/.old-") != nullptr) {
    errno = error;
    return -1;
  }
  using Rename = int (*)(const char*, const char*);
  static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  return real(from, to);
}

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

// Puts a stand-in exchange in place for one scope.
class StagingTestExchange {
 public:
  explicit StagingTestExchange(platform::PathExchanger exchanger) {
    platform::SetPathExchangeForTesting(std::move(exchanger));
  }
  ~StagingTestExchange() { platform::SetPathExchangeForTesting(nullptr); }
  StagingTestExchange(const StagingTestExchange&) = delete;
  StagingTestExchange& operator=(const StagingTestExchange&) = delete;
};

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

}  // namespace
}  // namespace core
