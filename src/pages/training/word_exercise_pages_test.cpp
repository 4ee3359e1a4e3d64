/*
 * Tests of the word-exercise frame page. Each case seeds a book row into the system database and
 * marks package folders under the program folder complete with a "__ovt__" file. It then renders
 * the "wordexlist.tpl" probe and compares its INDEX_URL. The cases cover how the zipFile becomes a
 * folder, which lesson and unit of the stored list is chosen, lists that are no array, and a
 * system database that fails or cannot be opened.
 */
#include "pages/training/word_exercise_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/text.h"
#include "db/sql_text.h"
#include "tests/support/page_fixture.h"

// A namespace of its own: the folder's test files are compiled together in batches.
namespace pages {
namespace word_exercise_pages_test {

class WordExListPageTest : public testsupport::PageFixture {
 protected:
  // SetUp runs before each test, so every test body can render this probe template.
  void SetUp() override { writeProbe("wordexlist.tpl", {"INDEX_URL"}); }

  // Adds a word-exercise book with lessonList as stored (UTF-8 JSON, or SQL NULL for "NULL").
  void addBook(int bookId, const std::string& lessonList) {
    // Rows are inserted, never replaced: a second call with the same bookId adds a second row,
    // which the page does not read.
    seedSystem("insert into ovt_wordExBookCatalog (bookId, bookName, lessonList) values (" +
               std::to_string(bookId) + ", 'b', " +
               (lessonList == "NULL" ? lessonList : sql::SqlTextLiteral(lessonList)) + ");");
  }
  // A lesson list of one lesson (lessonNo 1) with one unit (unitNo 1) of zipFile.
  static std::string OneUnit(const std::string& zipFile) {
    return R"([{"lessonNo":1,"unitList":[{"unitNo":1,"zipFile":")" + zipFile + R"("}]}])";
  }
  // Marks the package under the program folder's relative folder (UTF-8) complete.
  void markReady(const std::string& folder) {
    // The UTF-8 name is converted with Utf8ToAnsi before it reaches the file system, in the same
    // way the expected URLs are converted below.
    folder_.write(core::Utf8ToAnsi(folder) + "/__ovt__", "");
  }
  std::string indexUrl(const std::string& query) {
    return testsupport::ProbeValues(render("wordexlist.tpl", query))["INDEX_URL"];
  }
};

TEST_F(WordExListPageTest, TheUnitsFolderIsItsZipFileWithoutTheZipEnding) {
  // Each complete folder matches one case below: "x.zip" is for a zipFile ending in ".bak", and
  // ".zip" is for a name that is only an ending.
  markReady("unit_zip_dl/a/b");
  markReady("unit_zip_dl/x.zip");
  markReady("unit_zip_dl/.zip");
  markReady("unit_zip_dl/词汇/u1");
  // This package is complete, so the "../x.zip" cases show blank only because the folder is
  // confined, not because no package is there.
  markReady("x");  // beside unit_zip_dl
  // A folder without its marker.
  std::filesystem::create_directories(folder_.file("unit_zip_dl/c/d"));
  // Traced: "a/b.ZIP" loses its ending whatever its case, "x.zip.bak" loses only ".bak" and ".zip"
  // stays whole. "c/d.zip" has a folder but no marker, and "e/f.zip" has no folder. The
  // "..\\\\x.zip" text decodes in JSON to a single backslash. An empty zipFile gives an empty
  // folder.
  const struct {
    const char* zipFile;  // as stored, UTF-8, inside a JSON text
    const char* url;      // UTF-8
  } cases[] = {
      {"a/b.zip", "../unit_zip_dl/a/b/index.html"},
      {"a/b.ZIP", "../unit_zip_dl/a/b/index.html"},
      {"a/b", "../unit_zip_dl/a/b/index.html"},
      {"x.zip.bak", "../unit_zip_dl/x.zip/index.html"},
      {".zip", "../unit_zip_dl/.zip/index.html"},
      {"词汇/u1.zip", "../unit_zip_dl/词汇/u1/index.html"},
      {"c/d.zip", "about:blank"},
      {"e/f.zip", "about:blank"},
      {"../x.zip", "about:blank"},
      {"..\\\\x.zip", "about:blank"},
      {"../../x.zip", "about:blank"},
      {"", "about:blank"},
  };
  // Each case gets a fresh bookId, because only the first row of a book is read.
  int bookId = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zipFile);
    addBook(++bookId, OneUnit(c.zipFile));
    EXPECT_EQ(indexUrl("bookId=" + std::to_string(bookId) + "&lessonId=1&unitId=1"),
              core::Utf8ToAnsi(c.url));
  }
}

TEST_F(WordExListPageTest, OnlyTheFirstLessonOfItsNumberIsSearched) {
  // All these folders are complete, so a blank result can only come from the lesson and unit
  // search, and "s/wrong" marks the entries that must never be chosen.
  for (const char* folder : {"s/wrong", "s/a", "s/b", "s/c", "s/d", "s/e"}) {
    markReady(std::string("unit_zip_dl/") + folder);
  }
  // For lessonId=2 and unitId=1, the first lesson's lessonNo is a string and the second has none,
  // so both are passed over. In the third, the units with a string unitNo, a numeric zipFile or no
  // unitNo are passed over, and "s/b.zip" matches before "s/c.zip".
  addBook(5, R"([{"lessonNo":"2","unitList":[{"unitNo":1,"zipFile":"s/wrong.zip"}]},)"
             R"({"unitList":[{"unitNo":1,"zipFile":"s/wrong.zip"}]},)"
             R"({"lessonNo":2,"unitList":[{"unitNo":"1","zipFile":"s/a.zip"},)"
             R"({"unitNo":1,"zipFile":5},{"zipFile":"s/a.zip"},)"
             R"({"unitNo":1,"zipFile":"s/b.zip"},{"unitNo":1,"zipFile":"s/c.zip"}]},)"
             R"({"lessonNo":2,"unitList":[{"unitNo":3,"zipFile":"s/d.zip"}]},)"
             R"({"lessonNo":4,"unitList":{"unitNo":1,"zipFile":"s/e.zip"}},)"
             R"({"lessonNo":5,"unitList":[{"unitNo":1,"zipFile":"s/e.zip"}]}])");
  // A second row of the book: only the first is read.
  addBook(5, R"([{"lessonNo":2,"unitList":[{"unitNo":3,"zipFile":"s/wrong.zip"}]}])");
  // unitId=3 is blank even though the fourth lesson has unit 3, since the search stops at the
  // first lesson 2. Lesson 4's unitList is an object. Lesson 9 and book 6 do not exist, and a
  // query without bookId finds no book.
  const struct {
    const char* query;
    const char* url;
  } cases[] = {
      {"bookId=5&lessonId=2&unitId=1", "../unit_zip_dl/s/b/index.html"},
      {"bookId=5&lessonId=2&unitId=3", "about:blank"},
      {"bookId=5&lessonId=4&unitId=1", "about:blank"},
      {"bookId=5&lessonId=5&unitId=1", "../unit_zip_dl/s/e/index.html"},
      {"bookId=5&lessonId=9&unitId=1", "about:blank"},
      {"bookId=6&lessonId=2&unitId=1", "about:blank"},
      {"lessonId=2&unitId=1", "about:blank"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(indexUrl(c.query), c.url);
  }
}

TEST_F(WordExListPageTest, AListThatIsNoArrayShowsNothing) {
  markReady("unit_zip_dl/a/b");
  int bookId = 0;
  // Traced: SQL NULL, an empty text, an empty object, a lesson that is not wrapped in an array,
  // and an array that lacks its closing bracket.
  for (const char* lessonList :
       {"NULL", "", "{}", R"({"lessonNo":1,"unitList":[{"unitNo":1,"zipFile":"a/b.zip"}]})",
        R"([{"lessonNo":1,"unitList":[{"unitNo":1,"zipFile":"a/b.zip"}])"}) {
    SCOPED_TRACE(lessonList);
    addBook(++bookId, lessonList);
    EXPECT_EQ(indexUrl("bookId=" + std::to_string(bookId) + "&lessonId=1&unitId=1"), "about:blank");
  }
}

TEST_F(WordExListPageTest, ADatabaseErrorShowsNothing) {
  markReady("unit_zip_dl/a/b");
  addBook(1, OneUnit("a/b.zip"));
  // This is asserted first, so that the blank after the drop can only come from the failed read.
  ASSERT_EQ(indexUrl("bookId=1&lessonId=1&unitId=1"), "../unit_zip_dl/a/b/index.html");
  seedSystem("drop table ovt_wordExBookCatalog;");
  EXPECT_EQ(indexUrl("bookId=1&lessonId=1&unitId=1"), "about:blank");
}

TEST_F(WordExListPageTest, AClosedSystemDatabaseShowsNothing) {
  markReady("unit_zip_dl/a/b");
  // A folder where the database file belongs: it cannot be opened.
  std::filesystem::create_directories(folder_.file("sys.db"));
  EXPECT_EQ(indexUrl("bookId=1&lessonId=1&unitId=1"), "about:blank");
  EXPECT_FALSE(engine_.systemDatabase().isOpen());
}

}  // namespace word_exercise_pages_test
}  // namespace pages
