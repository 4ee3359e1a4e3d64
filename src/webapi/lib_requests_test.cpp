// The library catalogue requests and the item file request with their savers, which mirror the
// resource server's files into the system database and keep the local bookkeeping columns.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "db/field.h"
#include "db/record_set.h"
#include "tests/support/case_name.h"
#include "tests/support/web_api_fixture.h"
#include "webapi/lib_catalog_request.h"
#include "webapi/lib_xml_request.h"

namespace webapi {
namespace {

using testsupport::Reply;

// One text per catalogue row, with the columns joined by ':' in this order; in SQLite a null
// column makes the whole text null, which systemRows prints as NULL.
constexpr char kCatalogColumns[] =
    "_ID || ':' || libId || ':' || libName || ':' || gradRange || ':' || schemeId || ':' || "
    "libXml || ':' || libZip || ':' || libXml_old || ':' || tagScheme";
// The item-row counterpart of kCatalogColumns, ending with the bookkeeping columns itemCnt_old,
// itemMp3_old, hitCount and itemTags.
constexpr char kItemColumns[] =
    "_ID || ':' || libId || ':' || bookId || ':' || bookName || ':' || itemId || ':' || "
    "itemCnt || ':' || itemMp3 || ':' || itemCnt_old || ':' || itemMp3_old || ':' || hitCount || "
    "':' || itemTags";

class LibRequestTest : public testsupport::WebApiFixture {
 protected:
  // Runs text on the system database; the tests pass inserts, triggers and drops, several of them
  // joined by ';'.
  void execSystem(const std::string& text) {
    sql::RecordSet(engine_.openSystemDatabase().getHandle()).query(text);
  }

  // The column x of query's rows on the system database, joined by ";"; null as "NULL".
  std::string systemRows(const std::string& query) {
    // A single text column named x, closed by the kEnd field; every query passed in aliases its
    // value as x.
    static const sql::Field kLibRowsColumn[] = {sql::Field("x", sql::FieldType::kText),
                                                sql::Field(sql::FieldUse::kEnd)};
    sql::RecordSet rows(engine_.openSystemDatabase().getHandle(), kLibRowsColumn);
    // group_concat folds the rows into one string, so rows 1, 2 and 4 read as "1;2;4".
    rows.query("select group_concat(ifnull(x, 'NULL'), ';') from (" + query + ")");
    const sql::Value* value = rows.firstValue();
    return value == nullptr ? std::string() : value->asString();
  }
  std::string catalogRows(const std::string& table) {
    return systemRows(std::string("select ") + kCatalogColumns + " as x from " + table +
                      " order by _ID");
  }
  std::string itemRows(const std::string& table) {
    return systemRows(std::string("select ") + kItemColumns + " as x from " + table +
                      " order by _ID");
  }

  // A catalogue request of class Request whose reply is xml, fetched and loaded.
  template <typename Request>
  std::unique_ptr<Request> fetchCatalog(const std::string& path, const std::string& xml) {
    server_.route("GET", path, Reply::text(xml));
    // The resource base URL is the test server's, so the route answers this request.
    auto request = std::make_unique<Request>(engine_.getResourceBaseUrl(), engine_);
    EXPECT_TRUE(request->get());
    // The load result is not checked here; tests that care call loadReply again themselves.
    request->loadReply();
    return request;
  }
  std::unique_ptr<GrammarLibCatalogRequest> fetchGrammarCatalog(const std::string& xml) {
    // The route carries a doubled slash because the base URL ends in "/" and the kind's path
    // starts with one.
    return fetchCatalog<GrammarLibCatalogRequest>("//GrammarLib/libCatalog.xml", xml);
  }

  // A LibXmlRequest for libId whose reply is xml, fetched and loaded.
  std::unique_ptr<LibXmlRequest> fetchItems(int libId, const std::string& xml) {
    server_.route("GET", "/lib/items.xml", Reply::text(xml));
    auto request = std::make_unique<LibXmlRequest>(engine_.getResourceBaseUrl(), engine_);
    // setParams gives the libId that the saves compare with the file's libId, and the file's path
    // below the resource base.
    request->setParams(libId, "lib/items.xml");
    EXPECT_TRUE(request->get());
    request->loadReply();
    return request;
  }

  // Makes the package folder unit_zip_dl/<kind>/<libId> with one file in it.
  std::string makeLibFolder(const std::string& kind, int libId) {
    const std::string folder = "unit_zip_dl/" + kind + "/" + std::to_string(libId);
    // Writing the empty __ovt__ file creates the folders; the returned path is the folder, not the
    // file.
    programFolder_.write(folder + "/__ovt__", "");
    return programFolder_.file(folder);
  }
};

// A request maker and the URL tail the request must send, relative to the resource base.
struct LibUrlCase {
  std::string name;
  std::function<std::unique_ptr<ApiRequest>(const std::string&, core::RunningEngine&)> make;
  std::string target;  // what follows the resource base URL
};

void PrintTo(const LibUrlCase& c, std::ostream* os) { *os << c.name; }

class LibUrlTest : public LibRequestTest, public ::testing::WithParamInterface<LibUrlCase> {};

// Every kind and the item request send with time-outs 6 and 20 and carry no ovt_key header.
TEST_P(LibUrlTest, SendsItsAddressAsJoinedWithItsTimeouts) {
  const LibUrlCase& c = GetParam();
  const std::string base = engine_.getResourceBaseUrl();
  std::unique_ptr<ApiRequest> request = c.make(base, engine_);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(request->get());
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              ::testing::MatchesRegex(
                  " curl code :0 opt_connect_timeout:6 opt_timeout:20 teimeelpase:[0-9]+\r\n"));
  // The item target has no leading slash, so it joins the base URL's own slash once.
  EXPECT_EQ(server_.lastRequest().url, base + c.target);
  EXPECT_FALSE(server_.lastRequest().hasHeader("ovt_key"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LibUrlTest,
    ::testing::Values(LibUrlCase{"Grammar",
                                 [](const std::string& base, core::RunningEngine& engine) {
                                   return std::make_unique<GrammarLibCatalogRequest>(base, engine);
                                 },
                                 "/GrammarLib/libCatalog.xml"},
                      LibUrlCase{"Lexicon",
                                 [](const std::string& base, core::RunningEngine& engine) {
                                   return std::make_unique<LexiconLibCatalogRequest>(base, engine);
                                 },
                                 "/LexiconLib/libCatalog.xml"},
                      LibUrlCase{"Listen",
                                 [](const std::string& base, core::RunningEngine& engine) {
                                   return std::make_unique<ListenLibCatalogRequest>(base, engine);
                                 },
                                 "/ListenLib/libCatalog.xml"},
                      LibUrlCase{"Items",
                                 [](const std::string& base, core::RunningEngine& engine) {
                                   auto request = std::make_unique<LibXmlRequest>(base, engine);
                                   request->setParams(5, "ListenLib/5/lib5.xml");
                                   return request;
                                 },
                                 "ListenLib/5/lib5.xml"}),
    testsupport::CaseName<LibUrlCase>);

// The fixture's resource base equals the server's base URL, and the kind's leading slash then
// doubles it.
TEST_F(LibRequestTest, TheResourceBaseFallsBackToTheServerAndKeepsTheDoubledSlash) {
  ASSERT_EQ(engine_.getResourceBaseUrl(), server_.baseUrl());
  EXPECT_EQ(ListenLibCatalogRequest(engine_.getResourceBaseUrl(), engine_).url(),
            server_.baseUrl() + "/ListenLib/libCatalog.xml");
}

struct LoadCase {
  std::string name;
  std::string reply;
  bool loaded;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LibLoadTest : public LibRequestTest, public ::testing::WithParamInterface<LoadCase> {};

// Without a top-level "xml" nothing may be loaded, and a saver then writes nothing at all, not
// even the clearing of a first save.
TEST_P(LibLoadTest, LoadsOnlyADocumentWithATopLevelXmlElement) {
  const LoadCase& c = GetParam();
  // Seeds rows that a clearing save would wipe; library 5's item row matches the libId given to
  // fetchItems.
  execSystem(
      "insert into ovt_grammarLibCatalog (libId, schemeId, libXml_old) values (1, 0, 'o');"
      "insert into ovt_grammarLibItem (libId, bookId, itemId) values (5, 1, 'a')");
  const std::string catalogBefore = catalogRows("ovt_grammarLibCatalog");
  const std::string itemsBefore = itemRows("ovt_grammarLibItem");

  std::unique_ptr<GrammarLibCatalogRequest> catalog = fetchGrammarCatalog(c.reply);
  EXPECT_EQ(catalog->loadReply(), c.loaded);
  std::unique_ptr<LibXmlRequest> items = fetchItems(5, c.reply);
  EXPECT_EQ(items->loadReply(), c.loaded);
  // Loaded cases stop here; only the unloaded ones check that the clearing saves change nothing.
  if (c.loaded) return;
  EXPECT_TRUE(catalog->saveCatalog(true));
  EXPECT_TRUE(items->saveGrammarLibItems(true));
  EXPECT_EQ(catalogRows("ovt_grammarLibCatalog"), catalogBefore);
  EXPECT_EQ(itemRows("ovt_grammarLibItem"), itemsBefore);
}

// A declaration before <xml> still leaves xml at the top level, while xml nested in another root
// does not count; broken HTML and an empty reply fail too.
INSTANTIATE_TEST_SUITE_P(Cases, LibLoadTest,
                         ::testing::Values(LoadCase{"XmlRoot", "<xml><libId>5</libId></xml>", true},
                                           LoadCase{"WithDeclaration",
                                                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                                    "<xml/>",
                                                    true},
                                           LoadCase{"OtherRoot", "<root><xml/></root>", false},
                                           LoadCase{"NotXml", "<html><body>busy", false},
                                           LoadCase{"Empty", "", false}),
                         testsupport::CaseName<LoadCase>);

TEST_F(LibRequestTest, TagSchemesBecomeCompactJsonOfTheLibrarysScheme) {
  // Scheme 7 has two tags, the first with an alias list. Scheme 8's tag has an empty alias element
  // and a quote in its name. Library 3 names scheme 99, which no tagsScheme defines.
  EXPECT_TRUE(fetchGrammarCatalog(R"(<xml>
      <tagsScheme><schemeId>7</schemeId>
        <tag><name>a</name><alias><alia>x</alia></alias></tag>
        <tag><name>b</name></tag></tagsScheme>
      <tagsScheme><schemeId>8</schemeId>
        <tag><name>名"词</name><alias/></tag></tagsScheme>
      <library><libId>1</libId><schemeId>7</schemeId></library>
      <library><libId>2</libId><schemeId>8</schemeId></library>
      <library><libId>3</libId><schemeId>99</schemeId></library></xml>)")
                  ->saveCatalog(false));
  // The quote comes out escaped, the empty alias becomes [], and library 3's tagScheme is empty.
  EXPECT_EQ(systemRows("select libId || '=' || tagScheme as x from ovt_grammarLibCatalog "
                       "order by libId"),
            R"(1=[{"name":"a","alias":[{"alia":"x"}]},{"name":"b"}];)"
            R"(2=[{"name":"名\"词","alias":[]}];3=)");
}

TEST_F(LibRequestTest, CatalogueUpdatesKeepLibXmlOldAndNewLibrariesStartEmpty) {
  // Library 1 is stored once and library 2 twice with different libXml_old values; the file below
  // lists library 4 twice.
  execSystem(
      "insert into ovt_grammarLibCatalog (libId, libName, schemeId, libXml, libXml_old) values "
      "(1, 'one', 0, 'g/1a.xml', 'g/1a.xml'), (2, 'two', 0, 'g/2.xml', 'g/2.xml'), "
      "(2, 'two again', 0, 'x', 'y')");
  EXPECT_TRUE(fetchGrammarCatalog(R"(<xml>
      <library><libId>1</libId><libName>语法</libName><gradRange>1-3</gradRange>
        <schemeId>0</schemeId><libXml>g/1b.xml</libXml><libZip>g/1b.zip</libZip></library>
      <library><libId>4</libId><libName>first</libName><schemeId>2</schemeId></library>
      <library><libId>2</libId><libName>twice</libName><schemeId>0</schemeId>
        <libXml>g/2.xml</libXml></library>
      <library><libId>4</libId><libName>later</libName><schemeId>3</schemeId>
        <libXml>g/4.xml</libXml><libZip>g/4.zip</libZip></library></xml>)")
                  ->saveCatalog(false));
  // Row 1 keeps libXml_old g/1a.xml though libXml is now g/1b.xml. Both rows of library 2 take the
  // file's values but keep their own libXml_old, g/2.xml and y. Library 4 is inserted once, from
  // its later element, with an empty libXml_old. A field missing from an element is stored empty.
  EXPECT_EQ(catalogRows("ovt_grammarLibCatalog"),
            "1:1:语法:1-3:0:g/1b.xml:g/1b.zip:g/1a.xml:;"
            "2:2:twice::0:g/2.xml::g/2.xml:;"
            "3:2:twice::0:g/2.xml::y:;"
            "4:4:later::3:g/4.xml:g/4.zip::");
}

TEST_F(LibRequestTest, AVanishedLibraryLosesItsRowsAndOnlyItsOwnFolder) {
  // Library 3 exists in both the grammar and the listen kind, so dropping it from grammar must
  // leave the listen rows and folder alone.
  execSystem(
      "insert into ovt_grammarLibCatalog (libId, schemeId) values (1, 0), (3, 0);"
      "insert into ovt_grammarLibItem (libId, bookId, itemId) values (1, 1, 'a'), (3, 1, 'b');"
      "insert into ovt_listenLibCatalog (libId, schemeId) values (3, 0);"
      "insert into ovt_listenLibItem (libId, bookId, itemId) values (3, 1, 'c')");
  const std::string grammar3 = makeLibFolder("GrammarLib", 3);
  const std::string grammar1 = makeLibFolder("GrammarLib", 1);
  const std::string listen3 = makeLibFolder("ListenLib", 3);

  // The file lists only library 1, so grammar library 3 vanishes.
  EXPECT_TRUE(
      fetchGrammarCatalog("<xml><library><libId>1</libId></library></xml>")->saveCatalog(false));
  EXPECT_EQ(systemRows("select libId as x from ovt_grammarLibCatalog"), "1");
  EXPECT_EQ(systemRows("select libId || itemId as x from ovt_grammarLibItem"), "1a");
  EXPECT_EQ(systemRows("select libId as x from ovt_listenLibCatalog"), "3");
  EXPECT_EQ(systemRows("select libId || itemId as x from ovt_listenLibItem"), "3c");
  EXPECT_FALSE(std::filesystem::exists(grammar3));
  EXPECT_TRUE(std::filesystem::exists(grammar1));
  EXPECT_TRUE(std::filesystem::exists(listen3));

  // A catalogue without libraries clears the kind.
  EXPECT_TRUE(fetchGrammarCatalog("<xml/>")->saveCatalog(false));
  // Both grammar tables end empty, and only the listen folder survives.
  EXPECT_EQ(systemRows("select count(*) as x from ovt_grammarLibCatalog"), "0");
  EXPECT_EQ(systemRows("select count(*) as x from ovt_grammarLibItem"), "0");
  EXPECT_FALSE(std::filesystem::exists(grammar1));
  EXPECT_TRUE(std::filesystem::exists(listen3));
}

// A process killed between an earlier save's commit and its deletions left the folder of a
// library whose rows are gone: the next save of the kind removes it and nothing else.
TEST_F(LibRequestTest, ASaveRemovesTheKindsLibraryFoldersThatNoRowNames) {
  // Rows exist for 1 and 2, library 4 gets its row in this save, and 7 and -3 have folders but no
  // rows.
  execSystem("insert into ovt_grammarLibCatalog (libId, schemeId) values (1, 0), (2, 0)");
  const std::string named1 = makeLibFolder("GrammarLib", 1);
  const std::string named2 = makeLibFolder("GrammarLib", 2);
  const std::string namedNew = makeLibFolder("GrammarLib", 4);  // its row comes with this save
  const std::string left = makeLibFolder("GrammarLib", 7);
  const std::string leftNegative = makeLibFolder("GrammarLib", -3);
  // Names ParseLibFolderName refuses, a plain file, and another kind's folder: all must survive.
  const std::vector<std::string> kept = {
      "unit_zip_dl/GrammarLib/.new-0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d-7/__ovt__",
      "unit_zip_dl/GrammarLib/07/__ovt__",
      "unit_zip_dl/GrammarLib/+7/__ovt__",
      "unit_zip_dl/GrammarLib/notes/__ovt__",
      "unit_zip_dl/GrammarLib/9",  // a file, not a library's folder
      "unit_zip_dl/ListenLib/7/__ovt__",
  };
  for (const std::string& path : kept) programFolder_.write(path, "");

  EXPECT_TRUE(fetchGrammarCatalog(R"(<xml><library><libId>1</libId></library>
      <library><libId>2</libId></library><library><libId>4</libId></library></xml>)")
                  ->saveCatalog(false));
  EXPECT_EQ(systemRows("select libId as x from ovt_grammarLibCatalog order by libId"), "1;2;4");
  for (const std::string& folder : {named1, named2, namedNew}) {
    EXPECT_TRUE(std::filesystem::exists(folder + "/__ovt__")) << folder;
  }
  EXPECT_FALSE(std::filesystem::exists(left));
  // -3 is a canonical decimal name, so its folder is removed like any other libId without a row.
  EXPECT_FALSE(std::filesystem::exists(leftNegative));
  for (const std::string& path : kept) {
    EXPECT_TRUE(std::filesystem::exists(programFolder_.file(path))) << path;
  }
}

TEST_F(LibRequestTest, AFailedCatalogueSaveKeepsRowsAndFolders) {
  // The trigger aborts the insert of libId 5, which comes after library 1's update and library 4's
  // insert in the same transaction.
  execSystem(
      "insert into ovt_grammarLibCatalog (libId, libName, schemeId) values (1, 'one', 0), "
      "(3, 'three', 0);"
      "insert into ovt_grammarLibItem (libId, bookId, itemId) values (3, 1, 'b');"
      "create trigger refuse_second before insert on ovt_grammarLibCatalog when new.libId = 5 "
      "begin select raise(abort, 'refused'); end");
  const std::string grammar3 = makeLibFolder("GrammarLib", 3);
  const std::string before = catalogRows("ovt_grammarLibCatalog");
  const std::string catalog = R"(<xml>
      <library><libId>1</libId><libName>renamed</libName></library>
      <library><libId>4</libId></library><library><libId>5</libId></library></xml>)";
  // With and without clearFirst, the failure must undo the earlier statements and keep library 3's
  // item and folder.
  for (bool clearFirst : {false, true}) {
    EXPECT_FALSE(fetchGrammarCatalog(catalog)->saveCatalog(clearFirst)) << clearFirst;
    EXPECT_EQ(catalogRows("ovt_grammarLibCatalog"), before) << clearFirst;
    EXPECT_EQ(systemRows("select itemId as x from ovt_grammarLibItem"), "b") << clearFirst;
    EXPECT_TRUE(std::filesystem::exists(grammar3)) << clearFirst;
  }

  // Nothing was left open: the save goes through once the trigger is gone.
  execSystem("drop trigger refuse_second");
  // The same catalogue saves once the trigger is dropped, so the failed attempts left no
  // transaction open.
  EXPECT_TRUE(fetchGrammarCatalog(catalog)->saveCatalog(true));
  EXPECT_EQ(systemRows("select libId || libName as x from ovt_grammarLibCatalog order by libId"),
            "1renamed;4;5");
}

TEST_F(LibRequestTest, ItemsAreMirroredKeepingTheirBookkeeping) {
  execSystem(
      "insert into ovt_listenLibItem (libId, bookId, bookName, itemId, itemCnt, itemMp3, "
      "itemCnt_old, itemMp3_old, hitCount, itemTags) values "
      "(5, 1, 'b1', 'a', 'c/a1', 'm/a1', 'c/a1', 'm/a1', 3, 'x'),"
      "(5, 1, 'b1', 'gone', 'c/g', '', 'c/g', '', 1, ''),"
      "(5, 2, 'b2', 'm', 'c/m', 'm/m', 'c/m', 'm/m', 4, ''),"
      "(6, 1, 'other', 'a', 'c/o', '', 'c/o', '', 2, ''),"
      "(5, 4, 'b4', 'z', 'c/z', '', 'c/z', '', 0, ''),"
      "(5, 1, 'b1', 'same', 'c/s', 'm/s', 'c/s', 'm/s', 5, 's')");
  // The file keeps items a and same in book 1, adds new, moves m from book 2 to book 3, and lists
  // book 4 with no items.
  EXPECT_TRUE(fetchItems(5, R"(<xml><libId>5</libId>
      <book><bookId>1</bookId><bookName>书一</bookName><list>
        <item><itemId>a</itemId><itemCnt>c/a2</itemCnt><itemMp3>m/a1</itemMp3>
          <itemTags>@a@@b@</itemTags></item>
        <item><itemId>same</itemId><itemCnt>c/s</itemCnt><itemMp3>m/s</itemMp3>
          <itemTags>s</itemTags></item>
        <item><itemId>new</itemId><itemCnt>c/n</itemCnt></item></list></book>
      <book><bookId>3</bookId><bookName>b3</bookName><list>
        <item><itemId>m</itemId><itemCnt>c/m</itemCnt><itemMp3>m/m</itemMp3></item>
      </list></book>
      <book><bookId>4</bookId><bookName>b4</bookName></book></xml>)")
                  ->saveListenLibItems(false));
  // Rows match on book and itemId: a and same keep their _old columns and hitCount, while gone,
  // book 2's m and book 4's z are deleted. m under book 3 and new are inserted with empty _old
  // columns and hitCount 0. Library 6's row is untouched, and "@a@@b@" is stored as "a@b".
  EXPECT_EQ(itemRows("ovt_listenLibItem"),
            "1:5:1:书一:a:c/a2:m/a1:c/a1:m/a1:3:a@b;"
            "4:6:1:other:a:c/o::c/o::2:;"
            "6:5:1:书一:same:c/s:m/s:c/s:m/s:5:s;"
            "7:5:1:书一:new:c/n::::0:;"
            "8:5:3:b3:m:c/m:m/m:::0:");
}

TEST_F(LibRequestTest, AnItemFileOfAnotherLibraryWritesNothing) {
  execSystem("insert into ovt_lexiconLibItem (libId, bookId, itemId) values (5, 1, 'a')");
  const std::string before = itemRows("ovt_lexiconLibItem");
  // The file carries libId 9 while the request was set up for 5.
  std::unique_ptr<LibXmlRequest> request = fetchItems(5, R"(<xml><libId>9</libId>
      <book><bookId>1</bookId><list><item><itemId>b</itemId></item></list></book></xml>)");
  EXPECT_FALSE(request->saveLexiconLibItems(false));
  // Even with clearFirst the mismatch writes nothing.
  EXPECT_FALSE(request->saveLexiconLibItems(true));
  EXPECT_EQ(itemRows("ovt_lexiconLibItem"), before);
}

TEST_F(LibRequestTest, AFailedItemSaveKeepsTheTableAsItWas) {
  // The trigger refuses item c, so each save fails partway through the file.
  execSystem(
      "insert into ovt_grammarLibItem (libId, bookId, itemId, itemCnt) values (5, 1, 'a', 'old'),"
      " (5, 1, 'gone', ''), (6, 1, 'a', '');"
      "create trigger refuse_item before insert on ovt_grammarLibItem when new.itemId = 'c' "
      "begin select raise(abort, 'refused'); end");
  const std::string before = itemRows("ovt_grammarLibItem");
  const std::string file = R"(<xml><libId>5</libId><book><bookId>1</bookId><list>
      <item><itemId>a</itemId><itemCnt>new</itemCnt></item><item><itemId>b</itemId></item>
      <item><itemId>c</itemId></item></list></book></xml>)";
  // Neither save may leave partial changes, with or without clearFirst.
  for (bool clearFirst : {false, true}) {
    EXPECT_FALSE(fetchItems(5, file)->saveGrammarLibItems(clearFirst)) << clearFirst;
    EXPECT_EQ(itemRows("ovt_grammarLibItem"), before) << clearFirst;
  }

  // clearFirst empties the items of every library of the kind.
  execSystem("drop trigger refuse_item");
  EXPECT_TRUE(fetchItems(5, file)->saveGrammarLibItems(true));
  // After the clear, rows appear in file order: a with its new itemCnt, then b and c.
  EXPECT_EQ(systemRows("select libId || itemId || itemCnt as x from ovt_grammarLibItem "
                       "order by _ID"),
            "5anew;5b;5c");
}

// Each kind writes its own two tables and no other kind's.
struct LibKindCase {
  std::string name;
  std::function<std::unique_ptr<LibCatalogRequest>(const std::string&, core::RunningEngine&)> make;
  std::string catalogPath;  // the catalogue's path on the test server
  // Calls the item saver of this case's kind, without clearing.
  std::function<bool(LibXmlRequest&)> saveItems;
  std::string catalogTable;
  std::string itemTable;
};

void PrintTo(const LibKindCase& c, std::ostream* os) { *os << c.name; }

class LibKindTest : public LibRequestTest, public ::testing::WithParamInterface<LibKindCase> {};

TEST_P(LibKindTest, WritesTheTablesOfItsKind) {
  // Each kind saves catalogue library 3 and an item file for library 3; exactly its own two tables
  // must then hold one row each.
  const LibKindCase& c = GetParam();
  server_.route("GET", c.catalogPath,
                Reply::text("<xml><library><libId>3</libId></library></xml>"));
  std::unique_ptr<LibCatalogRequest> catalog = c.make(engine_.getResourceBaseUrl(), engine_);
  ASSERT_TRUE(catalog->get());
  ASSERT_TRUE(catalog->loadReply());
  EXPECT_TRUE(catalog->saveCatalog(false));
  EXPECT_TRUE(c.saveItems(*fetchItems(
      3,
      "<xml><libId>3</libId><book><bookId>1</bookId><list><item><itemId>i</itemId></item>"
      "</list></book></xml>")));
  std::string all;
  for (const char* table : {"ovt_grammarLibCatalog", "ovt_grammarLibItem", "ovt_lexiconLibCatalog",
                            "ovt_lexiconLibItem", "ovt_listenLibCatalog", "ovt_listenLibItem"}) {
    // Each table adds its name once per row, so a stray row in another table, or a second row in
    // its own, shows up in the result.
    all +=
        std::string(all.empty() ? "" : " union all ") + "select '" + table + "' as x from " + table;
  }
  EXPECT_EQ(systemRows(all), c.catalogTable + ";" + c.itemTable);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LibKindTest,
    ::testing::Values(
        LibKindCase{"Grammar",
                    [](const std::string& base, core::RunningEngine& engine) {
                      return std::make_unique<GrammarLibCatalogRequest>(base, engine);
                    },
                    "//GrammarLib/libCatalog.xml",
                    [](LibXmlRequest& request) { return request.saveGrammarLibItems(false); },
                    "ovt_grammarLibCatalog", "ovt_grammarLibItem"},
        LibKindCase{"Lexicon",
                    [](const std::string& base, core::RunningEngine& engine) {
                      return std::make_unique<LexiconLibCatalogRequest>(base, engine);
                    },
                    "//LexiconLib/libCatalog.xml",
                    [](LibXmlRequest& request) { return request.saveLexiconLibItems(false); },
                    "ovt_lexiconLibCatalog", "ovt_lexiconLibItem"},
        LibKindCase{"Listen",
                    [](const std::string& base, core::RunningEngine& engine) {
                      return std::make_unique<ListenLibCatalogRequest>(base, engine);
                    },
                    "//ListenLib/libCatalog.xml",
                    [](LibXmlRequest& request) { return request.saveListenLibItems(false); },
                    "ovt_listenLibCatalog", "ovt_listenLibItem"}),
    testsupport::CaseName<LibKindCase>);

struct ItemTagsCase {
  std::string name;
  std::string tags;
  std::string normalised;
};

void PrintTo(const ItemTagsCase& c, std::ostream* os) { *os << c.name; }

class ItemTagsTest : public ::testing::TestWithParam<ItemTagsCase> {};

TEST_P(ItemTagsTest, DropsEmptyPieces) {
  // As these cases show, NormaliseItemTags drops the empty pieces between '@' separators: "@a@@b@"
  // gives "a@b" and "@@@" gives "".
  EXPECT_EQ(NormaliseItemTags(GetParam().tags), GetParam().normalised);
}

INSTANTIATE_TEST_SUITE_P(Cases, ItemTagsTest,
                         ::testing::Values(ItemTagsCase{"Empty", "", ""},
                                           ItemTagsCase{"OnlySeparators", "@@@", ""},
                                           ItemTagsCase{"One", "a", "a"},
                                           ItemTagsCase{"Clean", "a@bc", "a@bc"},
                                           ItemTagsCase{"Untidy", "@a@@b@", "a@b"}),
                         testsupport::CaseName<ItemTagsCase>);

}  // namespace
}  // namespace webapi
