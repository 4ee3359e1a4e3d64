#include "pages/base/cached_pictures.h"

#include <gtest/gtest.h>

#include <string>

#include "pages/tmpl/template.h"
#include "tests/support/page_fixture.h"

namespace pages {
namespace {

class CachedPicturesTest : public testsupport::PageFixture {};

TEST_F(CachedPicturesTest, CachedPicturesUseTheLocalCopyOnlyWhenItIsAPicture) {
  // The case "local picture" needs IsImageFile to accept these bytes, while notes.png holds plain
  // text and is refused despite its extension.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8);
  folder_.write("activity_img_dl/phonics/p1.png", png);
  folder_.write("activity_img_dl/book/notes.png", "plain text");
  // The contest folder is the top picture folder itself, so c1.gif sits beside the kind subfolders
  // rather than in one.
  folder_.write("activity_img_dl/c1.gif", "GIF89a");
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
  // Where only existence counts, any file is the local copy; a missing one still is not.
  folder_.write("activity_img_dl/dubbing/d1.jpg", "not a picture");
  // With kExists the content is never read, so d1.jpg counts although it holds text. d2.jpg was
  // never written, so the remote address is used.
  const struct {
    const char* label;
    const char* address;
    CachedPicture expected;
  } existing[] = {
      {"file that is no picture", "pics/d1.jpg", {true, "../activity_img_dl/dubbing/d1.jpg", ""}},
      {"missing file",
       "pics/d2.jpg",
       {false, "../activity_img_dl/dubbing/d2.jpg", "http://api.pages.test/api/pics/d2.jpg"}},
  };
  for (const auto& c : existing) {
    SCOPED_TRACE(c.label);
    const CachedPicture picture =
        DescribeCachedPicture(PictureFolder::kDubbing, c.address, PictureTest::kExists);
    EXPECT_EQ(picture.hasPic, c.expected.hasPic);
    EXPECT_EQ(picture.local, c.expected.local);
    EXPECT_EQ(picture.web, c.expected.web);
  }

  // A true hasPic reads back as the text "1" and an empty web as an empty cell. find gives null
  // for a missing cell, hence ASSERT_NE before each dereference.
  tmpl::Row row;
  SetPictureCells(row, "BOOK", {true, "../l.png", ""});
  ASSERT_NE(row.find("BOOK_HAS_PIC"), nullptr);
  EXPECT_EQ(row.find("BOOK_HAS_PIC")->text(), "1");
  ASSERT_NE(row.find("BOOK_IMG_LOCAL"), nullptr);
  EXPECT_EQ(row.find("BOOK_IMG_LOCAL")->text(), "../l.png");
  ASSERT_NE(row.find("BOOK_IMG_WEB"), nullptr);
  EXPECT_EQ(row.find("BOOK_IMG_WEB")->text(), "");
}

// An address without a file name, or one naming a folder, never counts as a cached copy: the
// folders exist whenever anything was cached.
TEST_F(CachedPicturesTest, OnlyARegularFileOfASingleNameIsTheLocalCopy) {
  // sub and sub.jpg exist only as folders, created by writing files inside them, so they check
  // that a folder under the picture's name is refused.
  folder_.write("activity_img_dl/dubbing/d1.jpg", "GIF89a");
  folder_.write("activity_img_dl/dubbing/sub/d2.jpg", "GIF89a");
  folder_.write("activity_img_dl/dubbing/sub.jpg/d3.jpg", "GIF89a");
  const struct {
    const char* address;
    const char* local;
  } cases[] = {
      {"http://h/img/", "../activity_img_dl/dubbing/"},
      {"http://h/img/.", "../activity_img_dl/dubbing/."},
      {"http://h/img/..", "../activity_img_dl/dubbing/.."},
      {"http://h/img/sub", "../activity_img_dl/dubbing/sub"},
      {"http://h/img/sub.jpg", "../activity_img_dl/dubbing/sub.jpg"},
  };
  // Running both tests shows the refusal does not depend on reading content.
  for (const PictureTest test : {PictureTest::kExists, PictureTest::kImage}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.address) + (test == PictureTest::kExists ? " exists" : " image"));
      const CachedPicture picture = DescribeCachedPicture(PictureFolder::kDubbing, c.address, test);
      EXPECT_FALSE(picture.hasPic);
      EXPECT_EQ(picture.local, c.local);
      EXPECT_EQ(picture.web, c.address);
    }
    // A file beside them still counts.
    EXPECT_TRUE(DescribeCachedPicture(PictureFolder::kDubbing, "http://h/img/d1.jpg", test).hasPic);
  }
}

}  // namespace
}  // namespace pages
