#include "core/package_staging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "core/files.h"
#include "platform/path_exchange_test_controls.h"
#include "tests/support/temp_dir.h"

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

}  // namespace
}  // namespace core
