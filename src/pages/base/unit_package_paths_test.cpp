/*
 * Checks the package names, the readiness flag, the download address and the neighbour walk
 * against literal expectations. The fixture's engine holds the package map and the resource base.
 * The neighbour tests need no fixture because FindLessonNeighbours reads only its arguments.
 */
#include "pages/base/unit_package_paths.h"

#include <gtest/gtest.h>

#include "core/engine_units.h"
#include "tests/support/page_fixture.h"

namespace pages {
namespace {

class UnitPackagePathsTest : public testsupport::PageFixture {};

TEST_F(UnitPackagePathsTest, UnitPackagesAreNamedByTypeAndIdAndReadyOnlyWhenMarked) {
  // The two entries differ in their fourth field, true for 12 and false for 13, and only 12 is
  // reported ready.
  engine_.changeUnitPackages([&](core::UnitPackageMap& packages) {
    packages[{1, 12}] = {1, 12, UnitPackageFolder(1, 12), true, 100};
    packages[{1, 13}] = {1, 13, UnitPackageFolder(1, 13), false, 40};
  });
  EXPECT_EQ(ZipFileStatus(1, 12), "already_zipfile");
  EXPECT_EQ(ZipFileStatus(1, 13), "none_zipfile");
  // The key is (type, id), so swapping them finds no package.
  EXPECT_EQ(ZipFileStatus(12, 1), "none_zipfile");

  EXPECT_EQ(UnitPackageFolder(3, 45), folder_.path() + "/unit_zip_dl/3/45");
  // A negative type and a zero id are written into the path as they are.
  EXPECT_EQ(UnitPackageFolder(-1, 0), folder_.path() + "/unit_zip_dl/-1/0");
  EXPECT_EQ(UnitPackageAddress(3, 45, "media/a.mp3"), "../unit_zip_dl/3/45/media/a.mp3");
}

TEST_F(UnitPackagePathsTest, DownloadAddressDropsTheLastCharacterOfTheResourceBase) {
  engine_.setOssInfo("id", "secret", "bucket", "http://h/");
  EXPECT_EQ(PackageDownloadAddress("/zip/u1.zip"), "http://h/zip/u1.zip");
  // With the OSS base cleared, the expected address depends on the fixture's configured server.
  engine_.setOssInfo("id", "secret", "bucket", "");
  EXPECT_EQ(PackageDownloadAddress("/u1.zip"), "http://api.pages.test/api/u1.zip");
  // Configuring empty addresses leaves an empty base, so zipFile comes back unchanged.
  engine_.configure(folder_.path(), "", "", "");
  EXPECT_EQ(PackageDownloadAddress("/u1.zip"), "/u1.zip");
}

TEST(LessonNeighboursTest, WalksTheUnitsOfOneTypeInTheChosenLesson) {
  // Lesson 7: reading units 11, 13, 14 with a word unit 12 between; lesson 8 after it.
  const std::string book =
      R"([{"lessonId":7,"lessonNo":"L1","unitList":[{"unitId":11,"unitType":1},)"
      R"({"unitId":12,"unitType":0},{"unitId":13,"unitType":1},{"unitId":14,"unitType":1}]},)"
      R"({"lessonId":8,"unitList":[{"unitId":21,"unitType":1},{"unitId":22,"unitType":1}]}])";
  // In the last case the string "7" and the null are passed over, so lessonId 0 becomes 7 from the
  // third element, and its unit 2 follows 13.
  const struct {
    const char* name;
    std::string lessonList;
    int lessonId, unitId, unitType;
    int previous, next;
  } cases[] = {
      {"middle", book, 7, 13, 1, 11, 14},
      {"first", book, 7, 11, 1, 0, 13},
      {"last", book, 7, 14, 1, 13, 0},
      {"other type is passed over", book, 7, 12, 0, 0, 0},
      {"not in the lesson: its last unit", book, 7, 99, 1, 14, 0},
      {"lessonId 0 takes the first lesson", book, 0, 13, 1, 11, 14},
      {"another lesson", book, 8, 21, 1, 0, 22},
      {"no such lesson", book, 9, 13, 1, 0, 0},
      {"not JSON", "[{", 7, 13, 1, 0, 0},
      {"not an array", R"({"lessonId":7})", 7, 13, 1, 0, 0},
      {"empty", "", 0, 13, 1, 0, 0},
      {"no unitList", R"([{"lessonId":7,"unitList":{}}])", 7, 13, 1, 0, 0},
      {"mistyped units are passed over",
       R"([{"lessonId":7,"unitList":[{"unitId":11,"unitType":1},{"unitId":"x","unitType":1},)"
       R"({"unitId":12,"unitType":"1"},{"unitId":12.5,"unitType":1},{"unitType":1},)"
       R"({"unitId":13,"unitType":1},3,{"unitId":14,"unitType":1}]}])",
       7, 13, 1, 11, 14},
      {"a lesson without an integer lessonId is not the first",
       R"([{"lessonId":"7","unitList":[{"unitId":13,"unitType":1},{"unitId":1,"unitType":1}]},)"
       R"(null,{"lessonId":7,"unitList":[{"unitId":13,"unitType":1},{"unitId":2,"unitType":1}]}])",
       0, 13, 1, 0, 2},
  };
  // Unit 12 is the only unit of type 0, so it has no neighbour. Unit 99 never sets current, so
  // previous ends as 14, the lesson's last unit of type 1. In the mistyped list "x", "1", 12.5,
  // the missing id and the bare 3 are all skipped, which leaves 11 and 14 around 13.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LessonNeighbours found =
        FindLessonNeighbours(c.lessonList, c.lessonId, c.unitId, c.unitType);
    EXPECT_EQ(found.previous, c.previous);
    EXPECT_EQ(found.next, c.next);
  }
}

TEST(LessonNeighboursTest, ParsesAsStoredSoDoubleByteTextsEndingInBackslashStayWhole) {
  // "表" is 0xB1 0x5C in CP936: converted before parsing, its second byte would escape the quote.
  const std::string lessonList =
      R"([{"lessonId":7,"lessonNo":"表","unitList":[{"unitId":11,"unitType":1},)"
      R"({"unitId":13,"unitType":1}]}])";
  // Only previous is checked: finding 11 shows that the lesson parsed whole despite the
  // double-byte text before its units.
  const LessonNeighbours found = FindLessonNeighbours(lessonList, 7, 13, 1);
  EXPECT_EQ(found.previous, 11);
}

}  // namespace
}  // namespace pages
