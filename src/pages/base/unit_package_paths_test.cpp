#include "pages/base/unit_package_paths.h"

#include <gtest/gtest.h>

#include "core/engine_units.h"
#include "tests/support/page_fixture.h"

namespace pages {
namespace {

class UnitPackagePathsTest : public testsupport::PageFixture {};

TEST_F(UnitPackagePathsTest, UnitPackagesAreNamedByTypeAndIdAndReadyOnlyWhenMarked) {
  engine_.changeUnitPackages([&](core::UnitPackageMap& packages) {
    packages[{1, 12}] = {1, 12, UnitPackageFolder(1, 12), true, 100};
    packages[{1, 13}] = {1, 13, UnitPackageFolder(1, 13), false, 40};
  });
  EXPECT_EQ(ZipFileStatus(1, 12), "already_zipfile");
  EXPECT_EQ(ZipFileStatus(1, 13), "none_zipfile");
  EXPECT_EQ(ZipFileStatus(12, 1), "none_zipfile");

  EXPECT_EQ(UnitPackageFolder(3, 45), folder_.path() + "/unit_zip_dl/3/45");
  EXPECT_EQ(UnitPackageFolder(-1, 0), folder_.path() + "/unit_zip_dl/-1/0");
  EXPECT_EQ(UnitPackageAddress(3, 45, "media/a.mp3"), "../unit_zip_dl/3/45/media/a.mp3");
}

TEST_F(UnitPackagePathsTest, DownloadAddressDropsTheLastCharacterOfTheResourceBase) {
  engine_.setOssInfo("id", "secret", "bucket", "http://h/");
  EXPECT_EQ(PackageDownloadAddress("/zip/u1.zip"), "http://h/zip/u1.zip");
  engine_.setOssInfo("id", "secret", "bucket", "");
  EXPECT_EQ(PackageDownloadAddress("/u1.zip"), "http://api.pages.test/api/u1.zip");
  engine_.configure(folder_.path(), "", "", "");
  EXPECT_EQ(PackageDownloadAddress("/u1.zip"), "/u1.zip");
}

}  // namespace
}  // namespace pages
