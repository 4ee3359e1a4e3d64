// Playlists over a real user database and the item-library natives over a real system database,
// in a temporary program folder; the word-exercise package test on its folders.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/grades.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "core/user_database.h"
#include "db/field.h"
#include "db/record_set.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/value.h"
#include "tests/support/temp_database.h"
#include "tests/support/temp_dir.h"

namespace core {
namespace {

// 我的列表 and 听力一 in UTF-8 (as stored) and in CP936 (as the pages pass and get them).
constexpr char kMyListUtf8[] = "\xE6\x88\x91\xE7\x9A\x84\xE5\x88\x97\xE8\xA1\xA8";
constexpr char kMyListAnsi[] = "\xCE\xD2\xB5\xC4\xC1\xD0\xB1\xED";
constexpr char kListeningOneUtf8[] = "\xE5\x90\xAC\xE5\x8A\x9B\xE4\xB8\x80";
constexpr char kListeningOneAnsi[] = "\xCC\xFD\xC1\xA6\xD2\xBB";
// A CP936 character whose second byte is "\", and the same character in UTF-8.
constexpr char kBackslashCharAnsi[] = "\x87\x5C";
constexpr char kBackslashCharUtf8[] = "\xE5\x98\xB0";

// --- Playlists

class PlayListNativesTest : public ::testing::Test {
 protected:
  // Unit files sit in unit_zip_dl/<unitType>/<unitId>. So unit 12 has b.mp3 and c.mp3 under type 3
  // and only b.mp3 under type 0, and unit 13 has no folder at all. The last file is named with the
  // CP936 bytes a page would pass.
  PlayListNativesTest() {
    engine_.configure(dir_.path(), "", "", "");
    dir_.write("unit_zip_dl/3/12/b.mp3", "b");
    dir_.write("unit_zip_dl/3/12/c.mp3", "c");
    dir_.write("unit_zip_dl/0/12/b.mp3", "b");
    dir_.write(std::string("unit_zip_dl/3/12/") + kBackslashCharAnsi + ".mp3", "d");
  }

  // The playlist natives work on the chosen user's database, so each test that expects success
  // calls this first. The ASSERT ends the test when user 7's database does not open.
  void login() {
    engine_.switchUser(7);
    ASSERT_TRUE(engine_.openUserDatabase().isOpen());
  }

  // Runs a statement as given on the user database; the tests use it to empty tables between
  // cases.
  void exec(const std::string& text) {
    sql::RecordSet(engine_.openUserDatabase().getHandle()).query(text);
  }

  // "playListId:playListName" of every list, in _ID order.
  std::vector<std::string> lists() {
    // Ordered by _ID, which is the order the lists were added in.
    sql::Table rows(engine_.openUserDatabase().getHandle(), "ovt_playlist", sql::kOvtPlayList);
    rows.open("", "_ID");
    std::vector<std::string> out;
    for (int i = 0; i < rows.recordCount(); ++i) {
      const sql::Record& row = *rows.getRecord(i);
      out.push_back(row.getValue("playListId")->asString() + ":" +
                    row.getValue("playListName")->asString());
    }
    return out;
  }

  // "unitId/type/wavUrl" of the list's entries, in _ID order; keys receives their _IDs.
  std::vector<std::string> entries(const std::string& playListId,
                                   std::vector<int64_t>* keys = nullptr) {
    sql::Table rows(engine_.openUserDatabase().getHandle(), "ovt_playwavlist",
                    sql::kOvtPlayWavList);
    // The id goes between quotes in the filter as it stands, so only ids without a quote are read
    // back here; the quoted id's list is checked through lists() instead.
    rows.open("playListId == '" + playListId + "'", "_ID");
    std::vector<std::string> out;
    for (int i = 0; i < rows.recordCount(); ++i) {
      const sql::Record& row = *rows.getRecord(i);
      out.push_back(row.getValue("unitId")->asString() + "/" + row.getValue("type")->asString() +
                    "/" + row.getValue("wavUrl")->asString());
      // Keys are collected so that a test can tell a replacing or copied entry, which must get a
      // new _ID, from the entry it came from.
      if (keys != nullptr) keys->push_back(row.getValue("_ID")->asInteger());
    }
    return out;
  }

  testsupport::TempDir dir_;
  RunningEngine engine_;
};

// No user has been switched to, so no user database is open and each native answers false whatever
// its arguments.
TEST_F(PlayListNativesTest, BeforeLoginEveryNativeFails) {
  EXPECT_FALSE(engine_.NewPlayList("p", "name", ""));
  EXPECT_FALSE(engine_.AddWavToPlayList("p", 12, 3, "b.mp3", 0));
  EXPECT_FALSE(engine_.RenamePlayList("p", "name"));
  EXPECT_FALSE(engine_.ClearPlayList("p"));
  EXPECT_FALSE(engine_.DelWavFromPlayList(1));
  EXPECT_FALSE(engine_.DelPlayList("p"));
}

TEST_F(PlayListNativesTest, AddWavChecksTheUnitFileAndStoresItsName) {
  login();
  struct Case {
    const char* name;
    std::string playListId;
    int unitId;
    int unitType;
    std::string wavUrl;
    bool answer;
    std::vector<std::string> stored;
  };
  // Expected in UTF-8 although the address and the file on disk use CP936; the character's
  // backslash byte must not split the name.
  const std::string backslashName = std::string(kBackslashCharUtf8) + ".mp3";
  // Only the last name of the address, after a "/" or a backslash, is stored, and it must be found
  // in the unit's folder. For example, "../res/a/b.mp3" becomes b.mp3, which is found in
  // unit_zip_dl/3/12 and stored as "12/3/b.mp3". "a/.." ends in ".." and "../res/" ends in
  // nothing, so both fail, as do unit id 0, a negative type and an empty list id.
  const Case cases[] = {
      {"relative address", "p", 12, 3, "../res/a/b.mp3", true, {"12/3/b.mp3"}},
      {"backslashes", "p", 12, 3, "..\\res\\b.mp3", true, {"12/3/b.mp3"}},
      {"bare name", "p", 12, 3, "b.mp3", true, {"12/3/b.mp3"}},
      {"unit type 0", "p", 12, 0, "x/b.mp3", true, {"12/0/b.mp3"}},
      {"name whose second byte is a backslash",
       "p",
       12,
       3,
       std::string("../res/") + kBackslashCharAnsi + ".mp3",
       true,
       {"12/3/" + backslashName}},
      {"file not in the unit", "p", 12, 3, "../res/a/z.mp3", false, {}},
      {"file of another unit", "p", 13, 3, "b.mp3", false, {}},
      {"unit id 0", "p", 0, 3, "b.mp3", false, {}},
      {"negative unit type", "p", 12, -1, "b.mp3", false, {}},
      {"empty address", "p", 12, 3, "", false, {}},
      {"empty list id", "", 12, 3, "b.mp3", false, {}},
      {"address of the unit folder", "p", 12, 3, "../res/", false, {}},
      {"dot dot", "p", 12, 3, "a/..", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptying the entries first makes stored exactly what this one call added, so no earlier
    // case's entry can be replaced or listed.
    exec("delete from ovt_playwavlist");
    EXPECT_EQ(engine_.AddWavToPlayList(c.playListId, c.unitId, c.unitType, c.wavUrl, 0), c.answer);
    EXPECT_EQ(entries(c.playListId), c.stored);
  }
}

TEST_F(PlayListNativesTest, OneEntryPerUnitAndList) {
  login();
  std::vector<int64_t> firstKeys;
  ASSERT_TRUE(engine_.AddWavToPlayList("a", 12, 3, "b.mp3", 0));
  entries("a", &firstKeys);
  // A later key, so that SQLite cannot hand the replaced entry's key out again.
  ASSERT_TRUE(engine_.AddWavToPlayList("b", 12, 3, "c.mp3", 0));
  // With flag 0, an entry of the same list, unit and type replaces the earlier one, so b.mp3 gives
  // way to c.mp3; the type-0 entry added next stands beside it.
  ASSERT_TRUE(engine_.AddWavToPlayList("a", 12, 3, "c.mp3", 0));
  ASSERT_TRUE(engine_.AddWavToPlayList("a", 12, 0, "b.mp3", 0));  // another unit type

  std::vector<int64_t> keys;
  // In _ID order, the replacing c.mp3 entry comes before the type-0 entry added after it.
  EXPECT_EQ(entries("a", &keys), (std::vector<std::string>{"12/3/c.mp3", "12/0/b.mp3"}));
  ASSERT_EQ(firstKeys.size(), 1u);
  EXPECT_NE(keys[0], firstKeys[0]) << "the replacing entry has a new key";
  // Replacement stays within one list: list "b"'s entry for the same unit and type survives.
  EXPECT_EQ(entries("b"), std::vector<std::string>{"12/3/c.mp3"});

  // Any flag other than 0 keeps the unit's earlier entry.
  ASSERT_TRUE(engine_.AddWavToPlayList("b", 12, 3, "b.mp3", 1));
  EXPECT_EQ(entries("b"), (std::vector<std::string>{"12/3/c.mp3", "12/3/b.mp3"}));
}

TEST_F(PlayListNativesTest, NewPlayListAndClones) {
  login();
  // The name is passed in CP936 and expected back from lists() in UTF-8.
  ASSERT_TRUE(engine_.NewPlayList("src", kMyListAnsi, ""));
  for (const char* file : {"b.mp3", "c.mp3"})
    ASSERT_TRUE(engine_.AddWavToPlayList("src", 12, 3, file, 1));
  ASSERT_TRUE(engine_.AddWavToPlayList("src", 12, 0, "b.mp3", 0));
  std::vector<int64_t> sourceKeys;
  const std::vector<std::string> source = entries("src", &sourceKeys);
  ASSERT_EQ(source.size(), 3u);

  // A third argument naming an existing list copies its entries, in order, under the new id.
  EXPECT_TRUE(engine_.NewPlayList("copy", "copy name", "src"));
  std::vector<int64_t> copyKeys;
  EXPECT_EQ(entries("copy", &copyKeys), source);
  for (int64_t key : copyKeys) {
    // Each copied entry gets a key of its own; none is shared with the source.
    EXPECT_EQ(std::count(sourceKeys.begin(), sourceKeys.end(), key), 0) << key;
  }
  EXPECT_EQ(entries("src"), source);

  // A source id that names no list still makes the new list, with no entries.
  EXPECT_TRUE(engine_.NewPlayList("orphan", "o", "no such list"));
  EXPECT_TRUE(entries("orphan").empty());
  // Both an empty name and an empty id are refused.
  EXPECT_FALSE(engine_.NewPlayList("nameless", "", ""));
  EXPECT_FALSE(engine_.NewPlayList("", "idless", ""));

  EXPECT_EQ(lists(), (std::vector<std::string>{std::string("src:") + kMyListUtf8, "copy:copy name",
                                               "orphan:o"}));
}

TEST_F(PlayListNativesTest, RenameDeleteAndClear) {
  login();
  ASSERT_TRUE(engine_.NewPlayList("a", "first", ""));
  ASSERT_TRUE(engine_.NewPlayList("b", "second", ""));
  ASSERT_TRUE(engine_.AddWavToPlayList("a", 12, 3, "b.mp3", 0));
  ASSERT_TRUE(engine_.AddWavToPlayList("a", 12, 0, "b.mp3", 0));
  ASSERT_TRUE(engine_.AddWavToPlayList("b", 12, 3, "c.mp3", 0));

  EXPECT_TRUE(engine_.RenamePlayList("a", kMyListAnsi));
  // Renaming an id that names no list is not an error; it simply changes nothing.
  EXPECT_TRUE(engine_.RenamePlayList("unknown", "x"));
  EXPECT_FALSE(engine_.RenamePlayList("a", ""));
  EXPECT_EQ(lists(), (std::vector<std::string>{std::string("a:") + kMyListUtf8, "b:second"}));

  std::vector<int64_t> keys;
  entries("a", &keys);
  ASSERT_EQ(keys.size(), 2u);
  // Keys of 0 or below are refused, while a positive key that matches no entry is accepted.
  EXPECT_FALSE(engine_.DelWavFromPlayList(0));
  EXPECT_FALSE(engine_.DelWavFromPlayList(-3));
  EXPECT_TRUE(engine_.DelWavFromPlayList(static_cast<int>(keys[1]) + 100));
  EXPECT_TRUE(engine_.DelWavFromPlayList(static_cast<int>(keys[1])));
  EXPECT_EQ(entries("a"), std::vector<std::string>{"12/3/b.mp3"});

  EXPECT_FALSE(engine_.ClearPlayList(""));
  // Clearing removes the list's entries but keeps its row in ovt_playlist.
  EXPECT_TRUE(engine_.ClearPlayList("b"));
  EXPECT_TRUE(entries("b").empty());
  EXPECT_EQ(lists().size(), 2u) << "clearing keeps the list";

  EXPECT_FALSE(engine_.DelPlayList(""));
  // Deleting an unknown id succeeds, as renaming one does; deleting "a" removes its entries as
  // well.
  EXPECT_TRUE(engine_.DelPlayList("unknown"));
  EXPECT_TRUE(engine_.DelPlayList("a"));
  EXPECT_TRUE(entries("a").empty());
  EXPECT_EQ(lists(), std::vector<std::string>{"b:second"});
}

TEST_F(PlayListNativesTest, AnIdWithQuotesTouchesNoOtherList) {
  login();
  // Spliced into a filter as SQL, this id would select every row. Each native must instead match
  // it as plain text and leave lists "a" and "b" and their entries as they were.
  const std::string quoted = "x' OR '1'='1";
  struct Case {
    const char* name;
    bool (*call)(RunningEngine&, const std::string&);
  };
  const Case cases[] = {
      {"ClearPlayList",
       [](RunningEngine& e, const std::string& id) { return e.ClearPlayList(id); }},
      {"DelPlayList", [](RunningEngine& e, const std::string& id) { return e.DelPlayList(id); }},
      {"RenamePlayList",
       [](RunningEngine& e, const std::string& id) { return e.RenamePlayList(id, "renamed"); }},
      {"AddWavToPlayList",
       [](RunningEngine& e, const std::string& id) {
         // Succeeds because unit 12 has c.mp3. The entry is filed under the quoted id, and lists()
         // shows no new list, since adding an entry makes no list row.
         return e.AddWavToPlayList(id, 12, 3, "c.mp3", 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec("delete from ovt_playlist");
    exec("delete from ovt_playwavlist");
    for (const char* id : {"a", "b"}) {
      ASSERT_TRUE(engine_.NewPlayList(id, id, ""));
      ASSERT_TRUE(engine_.AddWavToPlayList(id, 12, 3, "b.mp3", 0));
    }
    // True for every native, as for any id that names no list.
    EXPECT_TRUE(c.call(engine_, quoted));
    EXPECT_EQ(lists(), (std::vector<std::string>{"a:a", "b:b"}));
    EXPECT_EQ(entries("a"), std::vector<std::string>{"12/3/b.mp3"});
    EXPECT_EQ(entries("b"), std::vector<std::string>{"12/3/b.mp3"});
  }

  // Such an id still names its own list.
  ASSERT_TRUE(engine_.NewPlayList(quoted, "q", "a"));
  EXPECT_TRUE(engine_.RenamePlayList(quoted, "renamed"));
  EXPECT_TRUE(engine_.ClearPlayList(quoted));
  EXPECT_EQ(lists(), (std::vector<std::string>{"a:a", "b:b", quoted + ":renamed"}));
  EXPECT_EQ(entries("a"), std::vector<std::string>{"12/3/b.mp3"});
}

// --- Item libraries

// The natives of one library and its two tables.
struct LibraryCase {
  const char* name;
  const char* catalog;
  const char* items;
  bool (RunningEngine::*hitCount)(int);
  std::string (RunningEngine::*itemsInfo)();
  std::string (RunningEngine::*libsInfo)();
  int (RunningEngine::*itemsCount)();
};

const LibraryCase kLibraryCases[] = {
    {"listening", "ovt_listenLibCatalog", "ovt_listenLibItem", &RunningEngine::hitCountLstLibItem,
     &RunningEngine::getNeedDownloadLstItemsInfo, &RunningEngine::getNeedDownloadLstLibsInfo,
     &RunningEngine::getLstlibItemsCountForUser},
    {"lexicon", "ovt_lexiconLibCatalog", "ovt_lexiconLibItem", &RunningEngine::hitCountLexLibItem,
     &RunningEngine::getNeedDownloadLexItemsInfo, &RunningEngine::getNeedDownloadLexLibsInfo,
     &RunningEngine::getLexlibItemsCountForUser},
    {"grammar", "ovt_grammarLibCatalog", "ovt_grammarLibItem", &RunningEngine::hitCountGramLibItem,
     &RunningEngine::getNeedDownloadGramItemsInfo, &RunningEngine::getNeedDownloadGramLibsInfo,
     &RunningEngine::getGramlibItemsCountForUser},
};

constexpr char kLibBaseUrl[] = "http://res.example/r/";

// One text column, to read single values back.
const sql::Field kLibTextColumn[] = {sql::Field("value", sql::FieldType::kText),
                                     sql::Field(sql::FieldUse::kEnd)};

class LibraryNativesTest : public ::testing::Test {
 protected:
  LibraryNativesTest() {
    engine_.configure(dir_.path(), "http://api.example/", "", "");
    // The last argument is the prefix that the expected libZip and itemCnt values start with.
    engine_.setOssInfo("id", "secret", "bucket", kLibBaseUrl);
    // The catalogue rows treat this grade as the one whose code in gradRange is g11.
    engine_.setCurUserGradeName(GradeName(11));
  }
  // The system database must open before any row is filled; failing here stops the test.
  void SetUp() override { ASSERT_TRUE(engine_.openSystemDatabase().isOpen()); }

  void exec(const std::string& text) { testsupport::Exec(engine_.systemDatabase(), text); }

  // Empties the six tables, then fills the case's catalogue and items with values rows.
  void fill(const LibraryCase& c, const std::string& catalogRows, const std::string& itemRows) {
    // All six tables are emptied, not only the case's own, so the other two libraries answer as
    // empty ones.
    for (const LibraryCase& each : kLibraryCases) {
      exec(std::string("delete from ") + each.catalog);
      exec(std::string("delete from ") + each.items);
    }
    // An empty text inserts no rows and leaves that table empty.
    if (!catalogRows.empty()) {
      exec(std::string("insert into ") + c.catalog +
           " (libId, libName, gradRange, schemeId, libXml, libZip, libXml_old) values " +
           catalogRows);
    }
    if (!itemRows.empty()) {
      exec(std::string("insert into ") + c.items +
           " (_ID, libId, bookId, itemId, itemCnt, itemCnt_old, hitCount) values " + itemRows);
    }
  }

  // Every other library answers as an empty one.
  void expectOthersEmpty(const LibraryCase& c) {
    for (const LibraryCase& other : kLibraryCases) {
      // Compares addresses, since the case is itself an element of kLibraryCases.
      if (&other == &c) continue;
      SCOPED_TRACE(other.name);
      EXPECT_EQ((engine_.*other.itemsInfo)(), "[]");
      EXPECT_EQ((engine_.*other.libsInfo)(), "[]");
      EXPECT_EQ((engine_.*other.itemsCount)(), 0);
      // With no rows, item 1 has no hit count to raise.
      EXPECT_FALSE((engine_.*other.hitCount)(1));
    }
  }

  std::string hitCountOf(const LibraryCase& c, int id) {
    sql::RecordSet row(engine_.systemDatabase().getHandle(), kLibTextColumn);
    // ifnull turns NULL into the text NULL, so an unset count is told apart from a number and from
    // a missing row.
    row.query(std::string("select ifnull(hitCount, 'NULL') from ") + c.items +
              " where _ID = " + std::to_string(id));
    return row.firstValue() != nullptr ? row.firstValue()->asString() : "(no row)";
  }

  testsupport::TempDir dir_;
  RunningEngine engine_;
};

// Libraries 3 (listed for 高二), 4 (other grades), 5 (downloaded, 高二), 6 (a grade code that
// only contains g11), 8 (downloaded, other grades).
std::string LibraryCatalogRows() {
  // The name is stored in UTF-8 and expected back in CP936 from the libs natives.
  return std::string("(3, '") + kListeningOneUtf8 +
         "', 'g10,g11,g12', 1, 'lib/3/list.xml', 'x/3.zip', ''), "
         "(4, 'four', 'g1,g2', 1, 'list.xml', 'x/4.zip', NULL), "
         "(5, 'five', ',g11,', 1, 'list.xml', 'x/5.zip', 'old.xml'), "
         "(6, 'six', 'g111,xg11', 1, 'list.xml', 'x/6.zip', NULL), "
         "(8, 'eight', 'g1', 1, 'list.xml', 'x/8.zip', 'old.xml')";
}

TEST_F(LibraryNativesTest, LibrariesOfTheUsersGradeNotYetDownloaded) {
  for (const LibraryCase& c : kLibraryCases) {
    SCOPED_TRACE(c.name);
    fill(c, LibraryCatalogRows(), "");
    // Only library 3 qualifies, because its gradRange holds g11 as a whole code and its libXml_old
    // is empty. Library 5 has libXml_old set, 6 holds g11 only inside longer codes, and 4 and 8
    // list other grades. libXml keeps just the last name of lib/3/list.xml, and libZip is the
    // prefix plus the stored path.
    EXPECT_EQ((engine_.*c.libsInfo)(),
              std::string("[{\"libId\":3,\"libName\":\"") + kListeningOneAnsi +
                  "\",\"libXml\":\"list.xml\",\"libZip\":\"" + kLibBaseUrl + "x/3.zip\"}]");
    expectOthersEmpty(c);
  }
}

TEST_F(LibraryNativesTest, OtherGrades) {
  const std::string firstGradeLibs =
      std::string("[{\"libId\":4,\"libName\":\"four\",\"libXml\":\"list.xml\",\"libZip\":\"") +
      kLibBaseUrl + "x/4.zip\"}]";
  struct Case {
    const char* name;
    std::string gradeName;
    std::string libs;
    int count;  // library 8 is the downloaded one of the first grade
  };
  const Case cases[] = {
      {"first grade", GradeName(1), firstGradeLibs, 1},
      {"unlisted grade", Utf8ToAnsi("\xE5\xA4\xA7\xE5\xAD\xA6"), "[]", 0},  // 大学
      {"no grade", "", "[]", 0},
      {"grade code as name", "g11", "[]", 0},
  };
  // Item 1 is in library 5, item 2 in library 8 and item 3 in library 4; each has itemCnt equal to
  // itemCnt_old.
  fill(kLibraryCases[0], LibraryCatalogRows(),
       "(1, 5, 1, 'i', 'a', 'a', 0), (2, 8, 1, 'i', 'b', 'b', 0), (3, 4, 1, 'i', 'c', 'c', 0)");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For the first grade, library 4 is listed as not downloaded, and item 2 of the downloaded
    // library 8 is the one counted. A grade code given as the name matches no library.
    engine_.setCurUserGradeName(c.gradeName);
    EXPECT_EQ(engine_.getNeedDownloadLstLibsInfo(), c.libs);
    EXPECT_EQ(engine_.getLstlibItemsCountForUser(), c.count);
  }
}

TEST_F(LibraryNativesTest, ItemsToDownloadAndUsableItems) {
  for (const LibraryCase& c : kLibraryCases) {
    SCOPED_TRACE(c.name);
    fill(c, LibraryCatalogRows(),
         "(1, 5, 50, 'i1', 'a/1.xml', 'a/1.xml', NULL), "      // current: counted
         "(2, 5, 51, 'i2', 'a/2.xml', 'a/2-old.xml', NULL), "  // changed: listed
         "(3, 4, 52, 'i3', '', '', NULL), "                    // never downloaded: listed
         "(4, 5, 53, 'i4', 'a/4.xml', NULL, NULL), "           // listed
         "(5, 3, 54, 'i5', 'a/5.xml', 'a/5.xml', NULL), "      // library not downloaded
         "(6, 8, 55, 'i6', 'a/6.xml', 'a/6.xml', NULL), "      // library of other grades
         "(7, 5, 56, 'i7', NULL, 'a/7.xml', NULL)");           // content gone: listed
    const std::string base = kLibBaseUrl;
    // Listed in _ID order, with recId taken from _ID and itemCnt as the prefix plus the path; an
    // empty or NULL itemCnt leaves the bare prefix. Item 5 is left out because its library 3 is
    // not yet downloaded, and item 6 because its library 8 is of other grades.
    EXPECT_EQ((engine_.*c.itemsInfo)(),
              "[{\"recId\":2,\"libId\":5,\"bookId\":51,\"itemCnt\":\"" + base +
                  "a/2.xml\"},{\"recId\":3,\"libId\":4,\"bookId\":52,\"itemCnt\":\"" + base +
                  "\"},{\"recId\":4,\"libId\":5,\"bookId\":53,\"itemCnt\":\"" + base +
                  "a/4.xml\"},{\"recId\":7,\"libId\":5,\"bookId\":56,\"itemCnt\":\"" + base +
                  "\"}]");
    // Only item 1 counts: it is in downloaded library 5 of the user's grade, and its itemCnt
    // equals itemCnt_old.
    EXPECT_EQ((engine_.*c.itemsCount)(), 1);
    expectOthersEmpty(c);

    // A changed item moves out of the count and into the list.
    exec(std::string("update ") + c.items + " set itemCnt = 'a/1b.xml' where _ID = 1");
    EXPECT_EQ((engine_.*c.itemsCount)(), 0);
    // Position 1 is just after the opening bracket, so the changed item now leads the list.
    EXPECT_EQ((engine_.*c.itemsInfo)().find(
                  "{\"recId\":1,\"libId\":5,\"bookId\":50,\"itemCnt\":\"" + base + "a/1b.xml\"}"),
              1u);

    fill(c, LibraryCatalogRows(), "");
    EXPECT_EQ((engine_.*c.itemsInfo)(), "[]");
    EXPECT_EQ((engine_.*c.itemsCount)(), 0);
  }
}

TEST_F(LibraryNativesTest, HitCounts) {
  for (const LibraryCase& c : kLibraryCases) {
    SCOPED_TRACE(c.name);
    fill(c, "", "(1, 5, 50, 'i1', 'a', 'a', NULL), (2, 5, 50, 'i2', 'a', 'a', 4)");
    // A NULL count becomes 1 and a count of 4 becomes 5; no row has _ID 3, so that call fails.
    EXPECT_TRUE((engine_.*c.hitCount)(1));
    EXPECT_TRUE((engine_.*c.hitCount)(2));
    EXPECT_FALSE((engine_.*c.hitCount)(3));
    EXPECT_EQ(hitCountOf(c, 1), "1");
    EXPECT_EQ(hitCountOf(c, 2), "5");
    expectOthersEmpty(c);
  }
}

TEST(LibraryNativesClosed, EveryNativeAnswersItsFailureValue) {
  testsupport::TempDir dir;
  RunningEngine engine;
  // A program folder that does not exist keeps the system database from opening.
  engine.configure(dir.file("no such folder"), "", "", "");
  engine.setCurUserGradeName(GradeName(11));
  ASSERT_FALSE(engine.openSystemDatabase().isOpen());
  for (const LibraryCase& c : kLibraryCases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE((engine.*c.hitCount)(1));
    EXPECT_EQ((engine.*c.itemsInfo)(), "[]");
    EXPECT_EQ((engine.*c.libsInfo)(), "[]");
    EXPECT_EQ((engine.*c.itemsCount)(), 0);
  }
}

TEST_F(LibraryNativesTest, MissingTablesAnswerTheFailureValue) {
  for (const LibraryCase& c : kLibraryCases) {
    // Without their tables, the natives answer their failure values rather than throwing.
    exec(std::string("drop table ") + c.catalog);
    exec(std::string("drop table ") + c.items);
  }
  for (const LibraryCase& c : kLibraryCases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE((engine_.*c.hitCount)(1));
    EXPECT_EQ((engine_.*c.itemsInfo)(), "[]");
    EXPECT_EQ((engine_.*c.libsInfo)(), "[]");
    EXPECT_EQ((engine_.*c.itemsCount)(), 0);
  }
}

// --- Word-exercise packages

TEST(WordExPackageTest, MarkerBelowUnitZipDlOnly) {
  testsupport::TempDir dir;
  RunningEngine engine;
  engine.configure(dir.path(), "", "", "");
  // A folder with content but no __ovt__ marker counts as not ready.
  dir.write("unit_zip_dl/wx/77/list.xml", "<xml/>");
  EXPECT_FALSE(engine.isWordExUnitZipFileReady("wx/77")) << "still unpacking";

  dir.write("unit_zip_dl/wx/77/__ovt__", "");
  dir.write("unit_zip_dl/a/b/c/__ovt__", "");
  // These markers let the cases show that "../x", ".." and "" are refused for where they lead, not
  // for a missing marker.
  dir.write("x/__ovt__", "");  // outside unit_zip_dl
  dir.write("unit_zip_dl/__ovt__", "");
  struct Case {
    const char* path;
    bool ready;
  };
  // Ready only for a relative path that stays below unit_zip_dl and leads to a folder holding the
  // marker. A trailing "/" is accepted, while "wx/../../x" and its backslash form climb out and
  // are refused.
  const Case cases[] = {
      {"wx/77", true},          {"a/b/c", true},       {"wx/78", false},
      {"../x", false},          {"wx/../../x", false}, {"..", false},
      {"/etc", false},          {"", false},           {"wx/77/", true},
      {"wx\\..\\..\\x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine.isWordExUnitZipFileReady(c.path), c.ready) << c.path;
  }
  // An absolute path to a folder holding the marker.
  EXPECT_FALSE(engine.isWordExUnitZipFileReady(dir.file("x")));
}

// Pages name a book's folder as its zipFile path spelled with "\"; a zero byte would cut the
// path short at the folder that holds it.
TEST(WordExPackageTest, BackslashesSeparateAndZeroBytesAreRefused) {
  testsupport::TempDir dir;
  RunningEngine engine;
  engine.configure(dir.path(), "", "", "");
  dir.write("unit_zip_dl/WordExLib/5/u3/__ovt__", "");
  // Backslashes count as separators, so this names unit_zip_dl/WordExLib/5/u3.
  EXPECT_TRUE(engine.isWordExUnitZipFileReady("WordExLib\\5\\u3"));
  // The 21 bytes hold a zero after "u3". Cut there, the path would name the ready u3 folder, but
  // the whole text leads to u4, which has no marker.
  EXPECT_FALSE(engine.isWordExUnitZipFileReady(std::string("WordExLib/5/u3\0/../u4", 21)));
}

}  // namespace
}  // namespace core
