// Importing an unpacked item-library package into the system database and marking single item
// files as present, on the test's engine and its temporary program folder.

#include "handlers/library_package.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "db/record_set.h"
#include "db/transaction.h"
#include "tests/support/web_api_fixture.h"

namespace handlers {
namespace {

// Two books of library 7: i1 and i2 in book 1, i3 in book 2.
constexpr char kTwoBooksXml[] =
    "<xml><libId>7</libId>"
    "<book><bookId>1</bookId><bookName>B1</bookName><list>"
    "<item><itemId>i1</itemId><itemCnt>7/i1.txt</itemCnt><itemMp3>7/i1.mp3</itemMp3>"
    "<itemTags>@a@@b@</itemTags></item>"
    "<item><itemId>i2</itemId><itemCnt>7/i2.txt</itemCnt><itemMp3></itemMp3>"
    "<itemTags></itemTags></item>"
    "</list></book>"
    "<book><bookId>2</bookId><bookName>B2</bookName><list>"
    "<item><itemId>i3</itemId><itemCnt>7/i3.txt</itemCnt><itemMp3>7/i3.mp3</itemMp3>"
    "<itemTags>c</itemTags></item>"
    "</list></book></xml>";

// One '|'-joined text per item row in insertion order; under SQL concatenation a null column makes
// the whole row null, which libSysRows shows as NULL.
constexpr char kItemColumns[] =
    "select libId||'|'||bookId||'|'||bookName||'|'||itemId||'|'||itemCnt||'|'||itemCnt_old"
    "||'|'||itemMp3||'|'||itemMp3_old||'|'||hitCount||'|'||itemTags as x "
    "from ovt_listenLibItem order by _ID";

// Seeds catalogue rows for libIds 7 and 0, both with an empty libXml_old, so each test can see
// which row an import marks.
class LibraryPackageTest : public testsupport::WebApiFixture {
 protected:
  LibraryPackageTest() {
    libSysExec(
        "insert into ovt_listenLibCatalog (libId, schemeId, libXml, libXml_old) values "
        "(7, 1, 'lib7.xml', ''), (0, 1, 'lib0.xml', '')");
  }

  void libSysExec(const std::string& text) {
    sql::RecordSet(engine_.openSystemDatabase().getHandle()).query(text);
  }

  // The column x of query's rows on the system database, joined by ";".
  std::string libSysRows(const std::string& query) {
    // A single text column named x, closed by the end marker the record set expects.
    static const sql::Field kColumn[] = {sql::Field("x", sql::FieldType::kText),
                                         sql::Field(sql::FieldUse::kEnd)};
    sql::RecordSet rows(engine_.openSystemDatabase().getHandle(), kColumn);
    rows.query("select group_concat(ifnull(x, 'NULL'), ';') from (" + query + ")");
    const sql::Value* value = rows.firstValue();
    return value == nullptr ? std::string() : value->asString();
  }

  // Writes xml to pkg/lib.xml in the temporary program folder and imports the written file.
  std::string importXml(const std::string& xml, const std::string& library = "ListenLib") {
    return ImportLibraryPackage(engine_, library, programFolder_.write("pkg/lib.xml", xml));
  }

  std::string libXmlOld(int libId) {
    return libSysRows("select libXml_old as x from ovt_listenLibCatalog where libId == " +
                      std::to_string(libId));
  }
};

// Expected rows show i1's tags "@a@@b@" stored as "a@b", every itemCnt_old copied from itemCnt,
// every itemMp3_old empty and hitCount 0.
TEST_F(LibraryPackageTest, ImportsEveryItemOfTwoBooksAndMarksTheLibrary) {
  EXPECT_EQ(importXml(kTwoBooksXml), "OVT_OK");
  EXPECT_EQ(libSysRows(kItemColumns),
            "7|1|B1|i1|7/i1.txt|7/i1.txt|7/i1.mp3||0|a@b;"
            "7|1|B1|i2|7/i2.txt|7/i2.txt|||0|;"
            "7|2|B2|i3|7/i3.txt|7/i3.txt|7/i3.mp3||0|c");
  // Only the package's libId 7 is marked; row 0 stays untouched.
  EXPECT_EQ(libXmlOld(7), "lib7.xml");
  EXPECT_EQ(libXmlOld(0), "");
}

// A package without libId targets catalogue row 0, and a book without a list adds no items but
// does not stop the marking.
TEST_F(LibraryPackageTest, BooksWithoutListAndAMissingLibIdStillMarkTheLibrary) {
  EXPECT_EQ(importXml("<xml><book><bookId>1</bookId></book></xml>"), "OVT_OK");
  EXPECT_EQ(libSysRows("select count(*) as x from ovt_listenLibItem"), "0");
  EXPECT_EQ(libXmlOld(0), "lib0.xml");
  EXPECT_EQ(libXmlOld(7), "");
}

// Each case starts from an empty item table; itemsAfter is the item count expected after the
// failed import.
TEST_F(LibraryPackageTest, AnswersErrorForEveryUnusablePackage) {
  struct Case {
    const char* name;
    const char* library;
    const char* xml;  // nullptr: no file at the path
    int itemsAfter;
  };
  const Case cases[] = {
      {"missing file", "ListenLib", nullptr, 0},
      {"unknown library", "Other", kTwoBooksXml, 0},
      {"not XML", "ListenLib", "libId=7", 0},
      {"no xml root", "ListenLib", "<root><libId>7</libId></root>", 0},
      // The items were committed before the catalogue lookup failed.
      {"no catalogue row", "ListenLib",
       "<xml><libId>8</libId><book><bookId>1</bookId><list><item><itemId>i</itemId></item>"
       "</list></book></xml>",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    libSysExec("delete from ovt_listenLibItem");
    // This path is never written, so only the missing-file case reads it.
    const std::string path = programFolder_.file("pkg/missing.xml");
    const std::string status = c.xml == nullptr ? ImportLibraryPackage(engine_, c.library, path)
                                                : importXml(c.xml, c.library);
    EXPECT_EQ(status, "OVT_ERROR");
    EXPECT_EQ(libSysRows("select count(*) as x from ovt_listenLibItem"),
              std::to_string(c.itemsAfter));
    // Row 7 is never marked, including the last case, whose libId 8 has no catalogue row.
    EXPECT_EQ(libXmlOld(7), "");
  }
}

// Item i1 is changed locally between two identical imports to see which of its columns survive.
TEST_F(LibraryPackageTest, ReimportRewritesTheRowsKeepingOnlyHitCount) {
  ASSERT_EQ(importXml(kTwoBooksXml), "OVT_OK");
  libSysExec(
      "update ovt_listenLibItem set hitCount = 5, itemMp3_old = itemMp3, itemCnt_old = '', "
      "bookName = 'old' where itemId == 'i1'");
  ASSERT_EQ(importXml(kTwoBooksXml), "OVT_OK");
  // Only hitCount 5 survives: bookName, itemCnt_old and itemMp3_old are back to what a first
  // import writes.
  EXPECT_EQ(libSysRows(kItemColumns),
            "7|1|B1|i1|7/i1.txt|7/i1.txt|7/i1.mp3||5|a@b;"
            "7|1|B1|i2|7/i2.txt|7/i2.txt|||0|;"
            "7|2|B2|i3|7/i3.txt|7/i3.txt|7/i3.mp3||0|c");
}

// Eight threads import the same file at once; each must answer OK and the table must still hold
// one row per item.
TEST_F(LibraryPackageTest, ConcurrentImportsOfOnePackageLeaveOneRowPerItem) {
  const std::string path = programFolder_.write("pkg/lib.xml", kTwoBooksXml);
  std::vector<std::string> statuses(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < statuses.size(); ++i) {
    threads.emplace_back(
        [&, i] { statuses[i] = ImportLibraryPackage(engine_, "ListenLib", path); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& status : statuses) EXPECT_EQ(status, "OVT_OK");
  EXPECT_EQ(libSysRows("select itemId as x from ovt_listenLibItem order by itemId"), "i1;i2;i3");
  sql::Transaction transaction;
  // A new transaction can still begin afterwards, so none of the imports left one open.
  EXPECT_TRUE(transaction.begin(engine_.openSystemDatabase()));
}

TEST_F(LibraryPackageTest, MarkCopiesTheNamedFileColumnOfOneRow) {
  struct Case {
    const char* name;
    const char* library;
    int rowId;
    LibraryItemFile which;
    const char* rows;  // itemCnt_old|itemMp3_old of rows 1 and 2 afterwards
  };
  const Case cases[] = {
      {"content", "ListenLib", 1, LibraryItemFile::kContent, "c1|;|"},
      {"audio", "ListenLib", 2, LibraryItemFile::kAudio, "|;|m2"},
      {"unknown row", "ListenLib", 3, LibraryItemFile::kAudio, "|;|"},
      {"unknown library", "Other", 1, LibraryItemFile::kContent, "|;|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    libSysExec("delete from ovt_listenLibItem");
    // Two rows with known _IDs and empty marks, rebuilt for every case.
    libSysExec(
        "insert into ovt_listenLibItem (_ID, libId, bookId, itemId, itemCnt, itemMp3, "
        "itemCnt_old, itemMp3_old) values (1, 7, 1, 'i1', 'c1', 'm1', '', ''), "
        "(2, 7, 1, 'i2', 'c2', 'm2', '', '')");
    // Rows are named by _ID, so row 3 does not exist and "Other" is no library.
    MarkLibraryItemFile(engine_, c.library, c.rowId, c.which);
    EXPECT_EQ(libSysRows("select itemCnt_old||'|'||itemMp3_old as x from ovt_listenLibItem "
                         "order by _ID"),
              c.rows);
  }
}

}  // namespace
}  // namespace handlers
