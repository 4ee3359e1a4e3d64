#include "core/package_staging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/files.h"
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

}  // namespace
}  // namespace core
