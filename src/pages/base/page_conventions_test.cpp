/*
 * Checks the page conventions against a fixture that provides a program folder and a configured
 * engine. It covers query texts and leading numbers, grade codes, cached-picture descriptions and
 * their template cells, unit package folders and readiness, and the package download address. Each
 * case is labelled with SCOPED_TRACE, so a failure names its input.
 */
#include "pages/base/page_conventions.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/engine_units.h"
#include "core/text.h"
#include "pages/tmpl/template.h"
#include "tests/support/page_fixture.h"

namespace pages {
namespace {

class PageConventionsTest : public testsupport::PageFixture {};

TEST_F(PageConventionsTest, QueryValuesAreTextsAndLeadingDecimalNumbers) {
  // Reading stops at the first byte that is not a digit: "0x1A" reads 0 before the x and "1e3"
  // reads 1. Eleven digits saturate at the int limits rather than wrapping.
  const struct {
    const char* value;
    int number;
  } cases[] = {{"12", 12},
               {" \t-7x", -7},
               {"+3", 3},
               {"abc", 0},
               {"", 0},
               {"0x1A", 0},
               {"1e3", 1},
               {"99999999999", INT_MAX},
               {"-99999999999", INT_MIN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(QueryNumber({{"v", c.value}}, "v"), c.number);
    EXPECT_EQ(QueryText({{"v", c.value}}, "v"), c.value);
  }
  // Names are compared case-sensitively, so "V" finds nothing and both readers give their empty
  // value.
  EXPECT_EQ(QueryNumber({{"v", "5"}}, "V"), 0);
  EXPECT_EQ(QueryText({{"v", "5"}}, "V"), "");
}

TEST_F(PageConventionsTest, GradeNamesGiveCodesAndShowAnimalForTheFirstSix) {
  const char* names[] = {"一年级", "二年级", "三年级", "四年级", "五年级", "六年级",
                         "七年级", "八年级", "九年级", "高一",   "高二",   "高三"};
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(names[i]);
    // GradeCode compares ANSI texts, so the UTF-8 spellings are converted first. The name at index
    // i must give "g" followed by i + 1, so the third name gives g3.
    const std::string ansi = core::Utf8ToAnsi(names[i]);
    EXPECT_EQ(GradeCode(ansi), "g" + std::to_string(i + 1));
    EXPECT_EQ(ShowAnimal(ansi), i < 6 ? 1 : 0);
  }
  // Exact comparison of ANSI texts: a trailing blank, the UTF-8 bytes or nothing give no grade.
  for (const std::string& other :
       {core::Utf8ToAnsi("高一 "), std::string("高一"), core::Utf8ToAnsi("一年"), std::string()}) {
    EXPECT_EQ(GradeCode(other), "");
    EXPECT_EQ(ShowAnimal(other), 0);
  }
}

TEST_F(PageConventionsTest, CachedPicturesUseTheLocalCopyOnlyWhenItIsAPicture) {
  // The local copy is judged by its bytes, not its name: p1.png and c1.gif hold bytes that
  // IsImageFile accepts, while notes.png holds plain text and is no picture.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8);
  folder_.write("activity_img_dl/phonics/p1.png", png);
  folder_.write("activity_img_dl/book/notes.png", "plain text");
  folder_.write("activity_img_dl/c1.gif", "GIF89a");
  // The local address keeps only the address's file name under ../activity_img_dl, so "x/p1.png"
  // becomes phonics/p1.png. web is filled only when no picture is found locally.
  const struct {
    const char* label;
    PictureFolder folder;
    const char* address;
    CachedPicture expected;
  } cases[] = {
      {"empty address", PictureFolder::kBook, "", {false, "", ""}},
      {"relative address, no local copy",
       PictureFolder::kBook,
       "upload/book/b1.png",
       {false, "../activity_img_dl/book/b1.png", "http://api.pages.test/api/upload/book/b1.png"}},
      {"local picture",
       PictureFolder::kPhonics,
       "http://cdn.test/x/p1.png",
       {true, "../activity_img_dl/phonics/p1.png", ""}},
      {"local file that is no picture",
       PictureFolder::kBook,
       "http://cdn.test/notes.png",
       {false, "../activity_img_dl/book/notes.png", "http://cdn.test/notes.png"}},
      {"contest picture beside the kind folders",
       PictureFolder::kContest,
       "http://cdn.test/c1.gif",
       {true, "../activity_img_dl/c1.gif", ""}},
      {"other kind folders",
       PictureFolder::kTopic,
       "t.png",
       {false, "../activity_img_dl/topic/t.png", "http://api.pages.test/api/t.png"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const CachedPicture picture = DescribeCachedPicture(c.folder, c.address);
    EXPECT_EQ(picture.hasPic, c.expected.hasPic);
    EXPECT_EQ(picture.local, c.expected.local);
    EXPECT_EQ(picture.web, c.expected.web);
  }

  tmpl::Row row;
  // hasPic is written as the text "1", and an empty web address still makes a cell, holding the
  // empty text.
  SetPictureCells(row, "BOOK", {true, "../l.png", ""});
  ASSERT_NE(row.find("BOOK_HAS_PIC"), nullptr);
  EXPECT_EQ(row.find("BOOK_HAS_PIC")->text(), "1");
  ASSERT_NE(row.find("BOOK_IMG_LOCAL"), nullptr);
  EXPECT_EQ(row.find("BOOK_IMG_LOCAL")->text(), "../l.png");
  ASSERT_NE(row.find("BOOK_IMG_WEB"), nullptr);
  EXPECT_EQ(row.find("BOOK_IMG_WEB")->text(), "");
}

TEST_F(PageConventionsTest, UnitPackagesAreNamedByTypeAndIdAndReadyOnlyWhenMarked) {
  // Packages are keyed by {type, id}. Only {1, 12} is marked ready, and the swapped key (12, 1) is
  // not in the map at all.
  engine_.changeUnitPackages([&](core::UnitPackageMap& packages) {
    packages[{1, 12}] = {1, 12, UnitPackageFolder(1, 12), true, 100};
    packages[{1, 13}] = {1, 13, UnitPackageFolder(1, 13), false, 40};
  });
  EXPECT_EQ(ZipFileStatus(1, 12), "already_zipfile");
  EXPECT_EQ(ZipFileStatus(1, 13), "none_zipfile");
  EXPECT_EQ(ZipFileStatus(12, 1), "none_zipfile");

  // The numbers go into the path as they are, so a negative type stays in it.
  EXPECT_EQ(UnitPackageFolder(3, 45), folder_.path() + "/unit_zip_dl/3/45");
  EXPECT_EQ(UnitPackageFolder(-1, 0), folder_.path() + "/unit_zip_dl/-1/0");
  EXPECT_EQ(UnitPackageAddress(3, 45, "media/a.mp3"), "../unit_zip_dl/3/45/media/a.mp3");
}

TEST_F(PageConventionsTest, DownloadAddressDropsTheLastCharacterOfTheResourceBase) {
  engine_.setOssInfo("id", "secret", "bucket", "http://h/");
  EXPECT_EQ(PackageDownloadAddress("/zip/u1.zip"), "http://h/zip/u1.zip");
  // With no OSS base, the API base URL is used in its place.
  engine_.setOssInfo("id", "secret", "bucket", "");
  EXPECT_EQ(PackageDownloadAddress("/u1.zip"), "http://api.pages.test/api/u1.zip");
  // When configure also empties the URLs, the base is empty and the address is the zip path alone.
  engine_.configure(folder_.path(), "", "", "");
  EXPECT_EQ(PackageDownloadAddress("/u1.zip"), "/u1.zip");
}

}  // namespace
}  // namespace pages
