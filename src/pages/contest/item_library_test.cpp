/*
 * Tests the item-library pages of the grammar, lexicon and listening families against a scratch
 * system database and folder. Each test seeds catalogue and item rows through the fixture and
 * renders a probe template, whose output prints each variable as NAME=[value] and each loop row as
 * LOOP{...}. It then compares that output, or the SQL the trace caught. The tag tree, the paged
 * item list with its filters and markup, and the one-item test page with its recording status are
 * covered in turn. A SqlTrace must exist before the system database opens to catch its statements,
 * so tests that read the trace create it first and clear it after seeding.
 */
#include "pages/contest/item_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/codecs.h"
#include "core/text.h"
#include "db/record_set.h"
#include "db/schema.h"
#include "db/sql_text.h"
#include "db/value.h"
#include "tests/support/page_fixture.h"
#include "tests/support/sql_trace.h"

namespace pages {
namespace item_library_test {

using testsupport::Ansi;

// The Base64 text of bytes as a query carries it: without its "=" padding, which the query's
// name=value split would refuse (the decoder stops where the alphabet ends either way).
std::string Base64(const std::string& bytes) {
  std::vector<char> out(
      static_cast<size_t>(core::Base64EncodedLength(static_cast<int>(bytes.size()))));
  core::Base64Encode(out.data(), bytes.data(), static_cast<int>(bytes.size()));
  // A string built from a char pointer stops at the first NUL byte in the buffer.
  std::string text = out.data();
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

// The names of one family's tables and templates.
struct Family {
  // Used only in failure messages, to tell the families apart.
  const char* name;
  // Catalogue table: one row per library, with its grade range, download marker and tag scheme.
  const char* catalogTable;
  const char* itemTable;
  const char* catalogueTemplate;
  const char* listTemplate;
  const char* testTemplate;
};

// The seeding helpers and the page names in the tests are built from these fields, so one check
// can run against any family.
const Family kGrammar{"grammar",
                      "ovt_grammarLibCatalog",
                      "ovt_grammarLibItem",
                      "grammarlib_list.tpl",
                      "grammarlib_list_ifm.tpl",
                      "pop_grammartest.tpl"};
const Family kLexicon{"lexicon",
                      "ovt_lexiconLibCatalog",
                      "ovt_lexiconLibItem",
                      "lexionlib_list.tpl",
                      "lexionlib_list_ifm.tpl",
                      "pop_lexiontest.tpl"};
const Family kListening{"listening",          "ovt_listenLibCatalog",   "ovt_listenLibItem",
                        "listenlib_list.tpl", "listenlib_list_ifm.tpl", "pop_listentest.tpl"};
// Iterated by the fixture so that every family gets its three probe templates.
const Family kFamilies[] = {kGrammar, kLexicon, kListening};

// Paging and filter values the list page sets; the probe prints each of them.
const std::vector<std::string> kListVariables = {"CUR_PAGENO", "FILTER_USEDITEM", "FILTER_TAGNAME",
                                                 "CLS_PB", "CLS_PN"};
// One LIBITEM_INFO row per listed item, printed as a LIBITEM_INFO{...} block; the paging test
// counts those blocks.
const testsupport::ProbeLoop kListLoop = {"LIBITEM_INFO", {"DATA_ITEMID", "LIBITEM_CONTENT"}};
// Values of the one-item test page; tests check which of them are set at all.
const std::vector<std::string> kTestVariables = {
    "LIBITEM_ID",      "LIB_ID",          "BOOK_ID",        "MP3_DOWNLOADURL",  "MP3_PLAYURL",
    "MP3_FILE_STATUS", "LIBITEM_CONTENT", "LIBITEM_ANSWER", "LIBITEM_ANSWERTIP"};
// One LIBITEM_OPTION block per option of the item, with its shown text and its value letter.
const testsupport::ProbeLoop kOptionLoop = {"LIBITEM_OPTION", {"LIBITEM_TEXT", "LIBITEM_VALUE"}};

class ItemLibraryPagesTest : public testsupport::PageFixture {
 protected:
  // Every test starts with probe templates for all nine page names and the grade 高二, which the
  // grade cases show matching the code g11.
  ItemLibraryPagesTest() {
    for (const Family& family : kFamilies) {
      writeProbe(family.catalogueTemplate, {"JSON_ZNODES"});
      writeProbe(family.listTemplate, kListVariables, {kListLoop});
      writeProbe(family.testTemplate, kTestVariables, {kOptionLoop});
    }
    setGrade("高二");
  }

  // Grade names are written in UTF-8 in the tests and handed to the engine in the ANSI code page
  // through Ansi.
  void setGrade(const std::string& utf8) { engine_.setCurUserGradeName(Ansi(utf8)); }

  // Inserts one catalogue row under schemeId 1. An empty libXmlOld marks the library as never
  // downloaded, and tagScheme is the JSON array the tree is built from.
  void addLibrary(const Family& family, int libId, const std::string& gradRange,
                  const std::string& libXmlOld, const std::string& tagScheme) {
    seedSystem(std::string("insert into ") + family.catalogTable +
               " (libId, schemeId, gradRange, libXml_old, tagScheme) values (" +
               std::to_string(libId) + ", 1, " + sql::SqlTextLiteral(gradRange) + ", " +
               sql::SqlTextLiteral(libXmlOld) + ", " + sql::SqlTextLiteral(tagScheme) + ")");
  }

  // The defaults describe a listable grammar item of library 3, book 1, with no recording. Its
  // current and recorded content paths match, which the item list query requires.
  struct Item {
    int id = 0;
    int libId = 3;
    int bookId = 1;
    std::string itemCnt = "GrammarLib/3/1/i.xml";
    std::string itemCntOld = "GrammarLib/3/1/i.xml";
    std::string itemTags = "Verbs";
    int hitCount = 0;
    std::string itemMp3;
    std::string itemMp3Old;
  };

  // The itemId column is "i" plus the numeric id, so id 8 gives "i8". Text columns go through
  // SqlTextLiteral so that quotes in them stay inside their literals.
  void addItem(const Family& family, const Item& item) {
    seedSystem(std::string("insert into ") + family.itemTable +
               " (_ID, itemId, libId, bookId, itemCnt, itemCnt_old, itemTags, hitCount, "
               "itemMp3, itemMp3_old) values (" +
               std::to_string(item.id) + ", 'i" + std::to_string(item.id) + "', " +
               std::to_string(item.libId) + ", " + std::to_string(item.bookId) + ", " +
               sql::SqlTextLiteral(item.itemCnt) + ", " + sql::SqlTextLiteral(item.itemCntOld) +
               ", " + sql::SqlTextLiteral(item.itemTags) + ", " + std::to_string(item.hitCount) +
               ", " + sql::SqlTextLiteral(item.itemMp3) + ", " +
               sql::SqlTextLiteral(item.itemMp3Old) + ")");
  }

  // Reads itemMp3_old straight from the item table to see what the test page recorded; a row with
  // this _ID must exist before the call.
  std::string itemMp3Old(const Family& family, int id) {
    sql::Database& system = engine_.openSystemDatabase();
    // The three item tables share one definition.
    sql::RecordSet rows(system.getHandle(), sql::kOvtLexiconLibItem);
    rows.query(std::string("select * from ") + family.itemTable +
               " where _ID = " + std::to_string(id));
    const sql::Value* value = rows.getRecord(0)->getValue("itemMp3_old");
    return value == nullptr ? std::string() : value->asString();
  }

  // Renders one page and parses its probe output into a name-to-value map. On that map, operator[]
  // gives "" for a name the page never set, while at() throws.
  std::map<std::string, std::string> values(const std::string& name,
                                            const std::string& query = "") {
    return testsupport::ProbeValues(render(name, query));
  }

  // The number of UPDATE statements traced.
  static int Updates(const testsupport::SqlTrace& trace) {
    int updates = 0;
    for (const std::string& statement : trace.statements()) {
      // Upper-casing first makes the prefix test ignore letter case, so "update" counts as well as
      // "UPDATE".
      if (core::ToUpperAscii(statement).compare(0, 6, "UPDATE") == 0) ++updates;
    }
    return updates;
  }

  // The one SELECT the item list ran on its item table; "" when there was none.
  static std::string ItemSelect(const testsupport::SqlTrace& trace, const Family& family) {
    // The match is case-sensitive and only at the statement's start; the first statement that
    // begins with exactly this text is returned.
    const std::string head = std::string("select * from ") + family.itemTable;
    for (const std::string& statement : trace.statements()) {
      if (statement.compare(0, head.size(), head) == 0) return statement;
    }
    return std::string();
  }
};

// --- The tag tree

TEST_F(ItemLibraryPagesTest, TreeSharesLevelsOnlyWithTheNeighbouringPath) {
  // Paths are read in order, and a path reuses nodes only where its leading levels match the path
  // just before it. "Verbs@Modal" after "Verbs@Tenses@Past" reuses node 1. The same path after
  // "Nouns" opens a new "Verbs" as node 6, with "Modal" as node 7 under it.
  addLibrary(kGrammar, 3, "g11", "lib.xml",
             R"([{"name":"Verbs@Tenses"},{"name":"Verbs@Tenses@Past"},{"name":"Verbs@Modal"},)"
             R"({"name":"Nouns"},{"name":"Verbs@Modal"}])");
  // Node ids count from 1 in output order and pId 0 marks a root; tagName is the full path down to
  // that node.
  EXPECT_EQ(values("grammarlib_list.tpl")["JSON_ZNODES"],
            R"([{"id":1,"pId":0,"name":"Verbs","tagName":"Verbs"},)"
            R"({"id":2,"pId":1,"name":"Tenses","tagName":"Verbs@Tenses"},)"
            R"({"id":3,"pId":2,"name":"Past","tagName":"Verbs@Tenses@Past"},)"
            R"({"id":4,"pId":1,"name":"Modal","tagName":"Verbs@Modal"},)"
            R"({"id":5,"pId":0,"name":"Nouns","tagName":"Nouns"},)"
            R"({"id":6,"pId":0,"name":"Verbs","tagName":"Verbs"},)"
            R"({"id":7,"pId":6,"name":"Modal","tagName":"Verbs@Modal"}])");
}

TEST_F(ItemLibraryPagesTest, TreeReadsEveryFamilysOwnCatalogue) {
  // Only the lexicon and listening catalogues get rows, so the grammar tree comes out empty.
  addLibrary(kLexicon, 1, "g11", "lib.xml", R"([{"name":"Words"}])");
  addLibrary(kListening, 1, "g11", "lib.xml", R"([{"name":"Dialogues"}])");
  EXPECT_EQ(values("grammarlib_list.tpl")["JSON_ZNODES"], "[]");
  EXPECT_EQ(values("lexionlib_list.tpl")["JSON_ZNODES"],
            R"([{"id":1,"pId":0,"name":"Words","tagName":"Words"}])");
  EXPECT_EQ(values("listenlib_list.tpl")["JSON_ZNODES"],
            R"([{"id":1,"pId":0,"name":"Dialogues","tagName":"Dialogues"}])");
}

TEST_F(ItemLibraryPagesTest, TreeOfTheSchemesTexts) {
  struct Case {
    const char* label;
    std::string scheme;
    std::string nodes;  // UTF-8
  };
  // Real quotes and backslashes are escaped as in JSON. A double-byte character whose trailing
  // byte equals the backslash is copied whole, without an added escape.
  const Case cases[] = {
      {"empty pieces are dropped", R"([{"name":"@A@@B@"},{"name":"A@B"}])",
       R"([{"id":1,"pId":0,"name":"A","tagName":"A"},{"id":2,"pId":1,"name":"B","tagName":"A@B"}])"},
      {"elements without a text name are skipped",
       R"([3,{"name":7},{},"A",{"other":"B"},{"name":"C","x":1}])",
       R"([{"id":1,"pId":0,"name":"C","tagName":"C"}])"},
      {"one level deeper under the neighbour", R"([{"name":"A@B"},{"name":"A@B@C"}])",
       R"([{"id":1,"pId":0,"name":"A","tagName":"A"},{"id":2,"pId":1,"name":"B","tagName":"A@B"},)"
       R"({"id":3,"pId":2,"name":"C","tagName":"A@B@C"}])"},
      {"a double-byte character ending in a backslash byte", R"([{"name":"刓@乗"}])",
       R"([{"id":1,"pId":0,"name":"刓","tagName":"刓"},)"
       R"({"id":2,"pId":1,"name":"乗","tagName":"刓@乗"}])"},
      {"quotes and backslashes are escaped", R"([{"name":"a\"b\\c"}])",
       R"([{"id":1,"pId":0,"name":"a\"b\\c","tagName":"a\"b\\c"}])"},
      {"empty array", "[]", "[]"},
      {"not JSON", "[{\"name\":", "[]"},
      {"not an array", R"({"name":"A"})", "[]"},
  };
  for (const Case& c : cases) {
    // Emptying the catalogue between cases leaves each scheme as the only library of grade g11.
    seedSystem("delete from ovt_grammarLibCatalog");
    addLibrary(kGrammar, 3, "g11", "lib.xml", c.scheme);
    // The expected nodes are written in UTF-8 and converted to the ANSI code page the page emits.
    EXPECT_EQ(values("grammarlib_list.tpl")["JSON_ZNODES"], Ansi(c.nodes)) << c.label;
  }
}

TEST_F(ItemLibraryPagesTest, TreeStopsAtItsHundredthLevel) {
  std::string path = "L0";
  // One path of 120 levels, L0 to L119, is followed by a separate root X.
  for (int level = 1; level < 120; ++level) path += "@L" + std::to_string(level);
  addLibrary(kGrammar, 3, "g11", "lib.xml", "[{\"name\":\"" + path + "\"},{\"name\":\"X\"}]");
  const std::string nodes = values("grammarlib_list.tpl")["JSON_ZNODES"];
  // Levels L0 to L99 become nodes 1 to 100, and node 100's tagName is the path from L0 down to
  // L99.
  EXPECT_NE(nodes.find(R"({"id":100,"pId":99,"name":"L99","tagName":"L0@L1@)"), std::string::npos);
  EXPECT_EQ(nodes.find("L100"), std::string::npos);
  // X still follows as node 101, so the cut ends only the over-deep path.
  EXPECT_NE(nodes.find(R"({"id":101,"pId":0,"name":"X","tagName":"X"}])"), std::string::npos);
}

TEST_F(ItemLibraryPagesTest, TreeComesFromTheFirstDownloadedLibraryOfTheGrade) {
  struct Library {
    int libId;
    std::string gradRange;
    std::string libXmlOld;
    std::string scheme;
  };
  struct Case {
    const char* label;
    std::string grade;  // UTF-8
    std::vector<Library> libraries;
    std::string nodes;
  };
  const std::string a = R"([{"name":"A"}])";
  const std::string b = R"([{"name":"B"}])";
  const std::string treeA = R"([{"id":1,"pId":0,"name":"A","tagName":"A"}])";
  const std::string treeB = R"([{"id":1,"pId":0,"name":"B","tagName":"B"}])";
  // A library belongs to the grade when its comma-separated gradRange holds the grade's code as a
  // whole piece: "g111" does not match g11, and 一年级 matches g1. Among matching libraries with a
  // non-empty libXml_old, the first one in the cases' order decides the tree, even when its scheme
  // is empty.
  const Case cases[] = {
      {"g11 among pieces", "高二", {{1, "g1,g11", "x", a}}, treeA},
      {"empty pieces ignored", "高二", {{1, ",,g11,", "x", a}}, treeA},
      {"g111 is another code", "高二", {{1, "g111", "x", a}, {2, "g11", "x", b}}, treeB},
      {"g1 of the same range", "一年级", {{1, "g1,g11", "x", a}}, treeA},
      {"never downloaded", "高二", {{1, "g11", "", a}}, "[]"},
      {"skips the undownloaded", "高二", {{1, "g11", "", a}, {2, "g11", "x", b}}, treeB},
      {"first wins, even empty", "高二", {{1, "g11", "x", ""}, {2, "g11", "x", b}}, "[]"},
      {"first of two", "高二", {{1, "g11", "x", a}, {2, "g11", "x", b}}, treeA},
      {"unknown grade", "高四", {{1, "g11", "x", a}}, "[]"},
      {"no grade", "", {{1, "g11", "x", a}}, "[]"},
  };
  for (const Case& c : cases) {
    seedSystem("delete from ovt_grammarLibCatalog");
    for (const Library& library : c.libraries) {
      addLibrary(kGrammar, library.libId, library.gradRange, library.libXmlOld, library.scheme);
    }
    // Unknown and empty grade names both give an empty tree.
    setGrade(c.grade);
    EXPECT_EQ(values("grammarlib_list.tpl")["JSON_ZNODES"], c.nodes) << c.label;
  }
}

TEST_F(ItemLibraryPagesTest, TreeWithoutAGradeReadsNoDatabase) {
  testsupport::SqlTrace trace;
  // A grade with no code, such as 大一, ends the page before any SQL runs, so the trace stays empty.
  setGrade("大一");
  EXPECT_EQ(values("lexionlib_list.tpl")["JSON_ZNODES"], "[]");
  EXPECT_TRUE(trace.statements().empty());
}

// --- The item list

TEST_F(ItemLibraryPagesTest, ItemQueryKeepsTheTagAndItsSubtagsQuoted) {
  testsupport::SqlTrace trace;  // before the system database opens
  engine_.setUserModuleList({"M_07@1"});
  // Libraries 3 and 5 carry g11 and are downloaded; 4 is g10 and 6 has no libXml_old, so the item
  // query's library list is in(3,5). The Verbs tag brings in its subtag Verbs@Modal but not
  // VerbsX, whose name only starts with the same letters.
  addLibrary(kGrammar, 3, "g11", "lib.xml", "");
  addLibrary(kGrammar, 4, "g10", "lib.xml", R"([{"name":"Verbs"}])");
  addLibrary(kGrammar, 5, "g9,g11", "lib.xml",
             R"([{"name":"Verbs"},{"name":"VerbsX"},{"name":"Verbs@Modal"},{"name":"Nouns"}])");
  addLibrary(kGrammar, 6, "g11", "", R"([{"name":"Verbs"}])");
  trace.clear();
  const std::map<std::string, std::string> page =
      values("grammarlib_list_ifm.tpl", "page=3&filterHasUsed=2&tagName=" + Base64("Verbs"));
  // Page 3 at ten items a page gives offset 20. Limit 11 fetches one row beyond the page to tell
  // whether a next page exists. filterHasUsed=2 adds hitCount=0 and the ascending order.
  EXPECT_EQ(ItemSelect(trace, kGrammar),
            "select * from ovt_grammarLibItem where libId in(3,5) AND itemCnt = itemCnt_old AND "
            "itemTags in('Verbs','Verbs@Modal') AND hitCount=0 order by hitCount ASC limit 11 "
            "offset 20");
  EXPECT_EQ(page.at("CUR_PAGENO"), "3");
  EXPECT_EQ(page.at("FILTER_USEDITEM"), "2");
  // CLS_PB is enabled because page 3 has earlier pages.
  EXPECT_EQ(page.at("CLS_PB"), "p_cls_enable");
}

TEST_F(ItemLibraryPagesTest, ItemQueryConditionsFollowTheFilters) {
  struct Case {
    const char* label;
    std::string query;
    std::string select;  // after "where "
  };
  // Each case is the text after "where " in the listening item select; the family's only library
  // is 3.
  const Case cases[] = {
      {"no filter", "", "libId in(3) AND itemCnt = itemCnt_old limit 11 offset 0"},
      {"used filter -1 adds nothing", "filterHasUsed=-1",
       "libId in(3) AND itemCnt = itemCnt_old limit 11 offset 0"},
      {"a tag matching nothing", "tagName=" + Base64("Adverbs"),
       "libId in(3) AND itemCnt = itemCnt_old limit 11 offset 0"},
      {"a quote in a name stays inside its literal", "tagName=" + Base64("Tom's"),
       "libId in(3) AND itemCnt = itemCnt_old AND itemTags in('Tom''s') limit 11 offset 0"},
      {"the page far out", "page=2147483647",
       "libId in(3) AND itemCnt = itemCnt_old limit 11 offset 21474836460"},
  };
  testsupport::SqlTrace trace;
  // Tom's is one of the scheme's tags, so the tag filter keeps it and quotes it.
  addLibrary(kListening, 3, "g11", "lib.xml", R"([{"name":"Verbs"},{"name":"Tom's"}])");
  for (const Case& c : cases) {
    trace.clear();
    // The trace is cleared per case, so ItemSelect sees only this render's statements.
    render("listenlib_list_ifm.tpl", c.query);
    EXPECT_EQ(ItemSelect(trace, kListening), "select * from ovt_listenLibItem where " + c.select)
        << c.label;
  }

  // Beyond the query text, an item tagged Tom's is really found by the filter, so the doubled
  // quote matches the stored value.
  Item quoted;
  quoted.id = 8;
  quoted.itemTags = "Tom's";
  addItem(kListening, quoted);
  EXPECT_NE(render("listenlib_list_ifm.tpl", "tagName=" + Base64("Tom's")).find("DATA_ITEMID=[8]"),
            std::string::npos);
}

TEST_F(ItemLibraryPagesTest, ItemListPages) {
  struct Case {
    const char* label;
    std::string query;
    int items;
    std::string curPage;
    std::string pb;
    std::string pn;
    int rows;
  };
  // An absent page, or one below 1, falls back to 1. Ten items fill one page with both arrows off.
  // Eleven keep ten rows on page 1 and enable the next arrow, and page 2 shows the eleventh with
  // the back arrow on.
  const Case cases[] = {
      {"page absent", "", 3, "1", "p_cls_disable", "p_cls_disable", 3},
      {"page 0", "page=0", 3, "1", "p_cls_disable", "p_cls_disable", 3},
      {"page -3", "page=-3", 3, "1", "p_cls_disable", "p_cls_disable", 3},
      {"ten rows", "page=1", 10, "1", "p_cls_disable", "p_cls_disable", 10},
      {"eleven rows", "page=1", 11, "1", "p_cls_disable", "p_cls_enable", 10},
      {"second page of eleven", "page=2", 11, "2", "p_cls_enable", "p_cls_disable", 1},
  };
  addLibrary(kGrammar, 3, "g11", "lib.xml", "");
  for (const Case& c : cases) {
    // Items are reseeded for each case while library 3 stays.
    seedSystem("delete from ovt_grammarLibItem");
    for (int id = 1; id <= c.items; ++id) {
      Item item;
      item.id = id;
      addItem(kGrammar, item);
    }
    Item stale;  // its current content is not on this computer
    stale.id = 99;
    stale.itemCntOld = "";
    // Its empty itemCnt_old fails itemCnt = itemCnt_old, so id 99 must not appear on any page.
    addItem(kGrammar, stale);
    const std::string page = render("grammarlib_list_ifm.tpl", c.query);
    const std::map<std::string, std::string> shown = testsupport::ProbeValues(page);
    EXPECT_EQ(shown.at("CUR_PAGENO"), c.curPage) << c.label;
    EXPECT_EQ(shown.at("CLS_PB"), c.pb) << c.label;
    EXPECT_EQ(shown.at("CLS_PN"), c.pn) << c.label;
    size_t rows = 0;
    // Counts LIBITEM_INFO blocks by searching again from one past each hit.
    for (size_t at = page.find("LIBITEM_INFO{"); at != std::string::npos;
         at = page.find("LIBITEM_INFO{", at + 1)) {
      ++rows;
    }
    EXPECT_EQ(rows, static_cast<size_t>(c.rows)) << c.label;
    EXPECT_EQ(page.find("DATA_ITEMID=[99]"), std::string::npos) << c.label;
  }
}

TEST_F(ItemLibraryPagesTest, ItemListWithoutGradeOrLibrary) {
  // The tag keeps a URL-encoded "=" (%3D); FILTER_TAGNAME below shows it is echoed exactly as
  // given.
  const std::string tag = Base64("Verbs") + "%3D";
  // A grade outside the twelve: no list at all, the paging values still set.
  setGrade("大一");
  const std::string noGrade = render("grammarlib_list_ifm.tpl", "tagName=" + tag);
  EXPECT_EQ(noGrade.find("LIBITEM_INFO"), std::string::npos);
  const std::map<std::string, std::string> values = testsupport::ProbeValues(noGrade);
  EXPECT_EQ(values.at("FILTER_TAGNAME"), tag);
  EXPECT_EQ(values.at("CLS_PN"), "p_cls_disable");
  EXPECT_EQ(values.at("CUR_PAGENO"), "1");
  // FILTER_USEDITEM defaults to 0 when the query has none.
  EXPECT_EQ(values.at("FILTER_USEDITEM"), "0");

  // The grade without a downloaded library: an empty list and no item query.
  setGrade("高二");
  testsupport::SqlTrace trace;  // before the system database opens
  // Library 3 matches g11 but has no libXml_old, so no library qualifies and the item table is
  // never queried.
  addLibrary(kGrammar, 3, "g11", "", "");
  addItem(kGrammar, Item{});
  trace.clear();
  EXPECT_EQ(render("grammarlib_list_ifm.tpl").find("LIBITEM_INFO{"), std::string::npos);
  EXPECT_EQ(ItemSelect(trace, kGrammar), "");
}

TEST_F(ItemLibraryPagesTest, ItemMarkup) {
  addLibrary(kLexicon, 3, "g11", "lib.xml", "");
  // The content holds written-out backslash sequences and one real newline. The sequences become
  // <br> while the newline stays. In the lexicon family a full data URL option becomes an img
  // after its value letter; the bare "data:image/" prefix stays text.
  folder_.write("unit_zip_dl/LexiconLib/3/1/i.xml",
                "<xml><content><![CDATA[Pick\\r\\none\\nnow\nreal]]></content>"
                "<options>"
                "<option><text>data:image/png;base64,AA</text><value>A</value></option>"
                "<option><text>data:image/</text><value>B</value></option>"
                "<option><text>two\\nlines</text><value>C</value></option>"
                "</options></xml>");
  // This file does not parse, so item 3 shows only its tag title.
  folder_.write("unit_zip_dl/LexiconLib/3/1/bad.xml", "not xml <");
  // Item 4's "../outside.xml" would reach this file outside unit_zip_dl; the page shows no content
  // for it.
  folder_.write("outside.xml", "<xml><content>outside</content></xml>");
  Item full;
  full.id = 1;
  full.itemCnt = full.itemCntOld = "LexiconLib/3/1/i.xml";
  // The title shows the tag path with "@" replaced by "/".
  full.itemTags = "Verbs@Modal";
  Item missing;
  missing.id = 2;
  missing.itemCnt = missing.itemCntOld = "LexiconLib/3/1/gone.xml";
  Item broken;
  broken.id = 3;
  broken.itemCnt = broken.itemCntOld = "LexiconLib/3/1/bad.xml";
  Item leaving;
  leaving.id = 4;
  leaving.itemCnt = leaving.itemCntOld = "../outside.xml";
  // Content paths are relative to unit_zip_dl in the test folder.
  for (const Item& item : {full, missing, broken, leaving}) addItem(kLexicon, item);

  const std::string page = render("lexionlib_list_ifm.tpl");
  EXPECT_NE(page.find("LIBITEM_INFO{DATA_ITEMID=[1]\nLIBITEM_CONTENT=["
                      "<div class=\"tagTitle\">[Verbs/Modal]</div>"
                      "<div class=\"itemTitle\"><pre style=\"margin:0;\">Pick<br>one<br>now\nreal"
                      "</pre></div>"
                      "<div class=\"itemOption\"><span>A&nbsp;</span><img style=\"margin:0;\" "
                      "src=\"data:image/png;base64,AA\"></img></div>"
                      "<div class=\"itemOption\"><pre style=\"margin:0;\">data:image/</pre></div>"
                      "<div class=\"itemOption\"><pre style=\"margin:0;\">two<br>lines</pre></div>"
                      "]\n}"),
            std::string::npos)
      << page;
  // A missing file leaves the row with only its id: no content, not even the tag title.
  EXPECT_NE(page.find("LIBITEM_INFO{DATA_ITEMID=[2]\n}"), std::string::npos) << page;
  EXPECT_NE(page.find("LIBITEM_INFO{DATA_ITEMID=[3]\nLIBITEM_CONTENT=["
                      "<div class=\"tagTitle\">[Verbs]</div>]\n}"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("LIBITEM_INFO{DATA_ITEMID=[4]\n}"), std::string::npos) << page;
}

TEST_F(ItemLibraryPagesTest, ItemMarkupOfTheTextFamilies) {
  for (const Family& family : {kGrammar, kListening}) {
    addLibrary(family, 3, "g11", "lib.xml", "");
    Item item;
    item.id = 1;
    addItem(family, item);
  }
  // Both families' items keep the default GrammarLib path, so this one file serves both. In these
  // families a data URL option stays plain text inside a pre.
  folder_.write("unit_zip_dl/GrammarLib/3/1/i.xml",
                "<xml><content>Q</content><options><option><text>data:image/png;base64,AA"
                "</text><value>A</value></option></options></xml>");
  for (const Family& family : {kGrammar, kListening}) {
    EXPECT_NE(render(family.listTemplate)
                  .find("LIBITEM_CONTENT=[<div class=\"tagTitle\">[Verbs]</div>"
                        "<div class=\"itemTitle\"><pre style=\"margin:0;\">Q</pre></div>"
                        "<div class=\"itemOption\"><pre style=\"margin:0;\">"
                        "data:image/png;base64,AA</pre></div>]"),
              std::string::npos)
        << family.name;
  }
}

TEST_F(ItemLibraryPagesTest, ItemTextsWithDoubleByteCharactersKeepThem) {
  // In the ANSI code page 丂 ends in the byte of "@" and 刓 in the backslash: replacements
  // there would cut them.
  addLibrary(kGrammar, 3, "g11", "lib.xml", R"([{"name":"丂@乗"}])");
  Item item;
  item.id = 1;
  item.itemTags = "丂@乗";
  addItem(kGrammar, item);
  // After 刓 comes a literal "n"; only the later backslash-n pair becomes <br>, so the trailing
  // byte of 刓 is not taken as the start of an escape.
  folder_.write("unit_zip_dl/GrammarLib/3/1/i.xml", "<xml><content>刓n\\n</content></xml>");
  // The filter 丂 also lists the item tagged 丂@乗 as its subtag, and the title splits only at the
  // real "@".
  const std::string page = render("grammarlib_list_ifm.tpl", "tagName=" + Base64(Ansi("丂")));
  EXPECT_NE(page.find(Ansi("LIBITEM_CONTENT=[<div class=\"tagTitle\">[丂/乗]</div>"
                           "<div class=\"itemTitle\"><pre style=\"margin:0;\">刓n<br></pre>"
                           "</div>]")),
            std::string::npos)
      << page;
}

// --- The item test pages

TEST_F(ItemLibraryPagesTest, LexiconRecordingAddressesAndStatus) {
  testsupport::SqlTrace trace;  // before the system database opens
  // Item 5 of library 7, book 3, with a recording path and an empty itemMp3_old.
  addItem(kLexicon, {5, 7, 3, "LexiconLib/7/3/i.xml", "LexiconLib/7/3/i.xml", "Verbs", 0,
                     "res/lex/word.mp3", ""});
  // No local copy yet: nothing recorded.
  std::map<std::string, std::string> page = values("pop_lexiontest.tpl", "libItemID=5");
  EXPECT_EQ(page.at("LIBITEM_ID"), "5");
  EXPECT_EQ(page.at("LIB_ID"), "7");
  EXPECT_EQ(page.at("BOOK_ID"), "3");
  // The play address points at a local WAV under the item's library and book folders, with the
  // ".mp3" ending swapped for ".wav".
  EXPECT_EQ(page.at("MP3_PLAYURL"), "../unit_zip_dl/LexiconLib/7/3/mp3/word.wav");
  // Before any resource info is set, downloads are based on the test server address.
  EXPECT_EQ(page.at("MP3_DOWNLOADURL"),
            std::string(testsupport::kPageTestServerUrl) + "res/lex/word.mp3");
  EXPECT_EQ(page.at("MP3_FILE_STATUS"), "0");
  EXPECT_EQ(itemMp3Old(kLexicon, 5), "");
  EXPECT_EQ(page.count("LIBITEM_CONTENT"), 0u) << "no item file";

  // The copy arrives: recorded once, then trusted.
  folder_.write("unit_zip_dl/LexiconLib/7/3/mp3/word.wav", "RIFF");
  // After this, the last argument becomes the prefix of MP3_DOWNLOADURL in place of the server
  // address.
  engine_.setOssInfo("id", "secret", "bucket", "http://res.test/");
  trace.clear();
  // Finding the local file sets status 1 and writes itemMp3 into itemMp3_old with exactly one
  // UPDATE.
  EXPECT_EQ(values("pop_lexiontest.tpl", "libItemID=5").at("MP3_FILE_STATUS"), "1");
  EXPECT_EQ(itemMp3Old(kLexicon, 5), "res/lex/word.mp3");
  EXPECT_EQ(Updates(trace), 1);
  trace.clear();
  page = values("pop_lexiontest.tpl", "libItemID=5");
  EXPECT_EQ(page.at("MP3_FILE_STATUS"), "1");
  EXPECT_EQ(page.at("MP3_DOWNLOADURL"), "http://res.test/res/lex/word.mp3");
  // No second UPDATE: the stored record already equals itemMp3.
  EXPECT_EQ(Updates(trace), 0);

  // Recorded but gone: 0, and the row keeps its record.
  std::filesystem::remove(folder_.file("unit_zip_dl/LexiconLib/7/3/mp3/word.wav"));
  trace.clear();
  // The status follows the file on disk, not the record: the missing file gives 0, and no UPDATE
  // clears the record.
  EXPECT_EQ(values("pop_lexiontest.tpl", "libItemID=5").at("MP3_FILE_STATUS"), "0");
  EXPECT_EQ(Updates(trace), 0);
  EXPECT_EQ(itemMp3Old(kLexicon, 5), "res/lex/word.mp3");
}

TEST_F(ItemLibraryPagesTest, RecordingNames) {
  struct Case {
    const char* label;
    const Family* family;
    std::string itemMp3;
    std::string downloadUrl;  // after the resource base, or "" when empty itself
    std::string playUrl;
    std::string status;
  };
  const std::string lex = "../unit_zip_dl/LexiconLib/7/3/mp3/";
  const std::string lst = "../unit_zip_dl/ListenLib/7/3/mp3/";
  const std::string base = testsupport::kPageTestServerUrl;
  // The file name is the part after the last "/" or "\". A ".mp3" ending in any letter case
  // becomes ".wav"; other endings stay. An empty itemMp3 gives all-empty values for the lexicon,
  // but the bare base and folder for listening. Names "." and ".." resolve to folders, so their
  // status is 0.
  const Case cases[] = {
      {"upper-case ending", &kListening, "a/B.MP3", base + "a/B.MP3", lst + "B.wav", "1"},
      {"no mp3 ending keeps its name", &kListening, "a\\c.ogg", base + "a\\c.ogg", lst + "c.ogg",
       "1"},
      {"empty, lexicon", &kLexicon, "", "", "", "0"},
      {"empty, listening", &kListening, "", base, lst, "0"},
      {"a name that names the folder", &kLexicon, "a/..", base + "a/..", lex + "..", "0"},
      {"a name that is a dot", &kListening, "a/.", base + "a/.", lst + ".", "0"},
  };
  // Local copies exist for B.wav and c.ogg, and an unrelated WAV makes the lexicon mp3 folder
  // exist too.
  for (const char* name : {"B.wav", "c.ogg"}) {
    folder_.write(std::string("unit_zip_dl/ListenLib/7/3/mp3/") + name, "RIFF");
  }
  folder_.write("unit_zip_dl/LexiconLib/7/3/mp3/x.wav", "RIFF");
  int id = 0;
  for (const Case& c : cases) {
    ++id;
    // Each case gets its own item id under library 7, book 3.
    addItem(*c.family, {id, 7, 3, "x.xml", "x.xml", "T", 0, c.itemMp3, ""});
    const std::map<std::string, std::string> page =
        values(c.family->testTemplate, "libItemID=" + std::to_string(id));
    EXPECT_EQ(page.at("MP3_DOWNLOADURL"), c.downloadUrl) << c.label;
    EXPECT_EQ(page.at("MP3_PLAYURL"), c.playUrl) << c.label;
    EXPECT_EQ(page.at("MP3_FILE_STATUS"), c.status) << c.label;
  }
}

TEST_F(ItemLibraryPagesTest, GrammarTestTexts) {
  struct Case {
    const char* label;
    std::string file;
    std::string tip;  // UTF-8
  };
  const std::string body =
      "<content>Q\\r\\nnext</content><answer>A\\nB</answer>"
      "<options><option><text>one\\ntwo</text><value>A</value></option>"
      "<option><text>data:image/png;base64,AA</text><value>B</value></option></options>";
  // The content turns its written-out sequence into <br>, while the answer and the analysis keep
  // their backslash sequences as written. An empty or absent analysis shows (无).
  const Case cases[] = {
      {"analysis", "<xml>" + body + "<analysis>Because\\n</analysis></xml>", "Because\\n"},
      {"empty analysis", "<xml>" + body + "<analysis/></xml>", "(无)"},
      {"no analysis", "<xml>" + body + "</xml>", "(无)"},
  };
  // The default item: id 0, library 3, book 1, whose file is rewritten for each case.
  addItem(kGrammar, Item{});
  for (const Case& c : cases) {
    folder_.write("unit_zip_dl/GrammarLib/3/1/i.xml", c.file);
    const std::string page = render("pop_grammartest.tpl", "libItemID=0");
    const std::map<std::string, std::string> shown = testsupport::ProbeValues(page);
    EXPECT_EQ(shown.at("LIBITEM_CONTENT"), "Q<br>next") << c.label;
    EXPECT_EQ(shown.at("LIBITEM_ANSWER"), "A\\nB") << c.label;
    EXPECT_EQ(shown.at("LIBITEM_ANSWERTIP"), Ansi(c.tip)) << c.label;
    // Grammar test pages set no recording values.
    EXPECT_EQ(shown.count("MP3_PLAYURL"), 0u) << c.label;
    EXPECT_NE(page.find("LIBITEM_OPTION{LIBITEM_TEXT=[one<br>two]\nLIBITEM_VALUE=[A]\n}\n"
                        "LIBITEM_OPTION{LIBITEM_TEXT=[data:image/png;base64,AA]\n"
                        "LIBITEM_VALUE=[B]\n}"),
              std::string::npos)
        << c.label << page;
  }
}

TEST_F(ItemLibraryPagesTest, LexiconTestOptionMarkup) {
  addItem(kLexicon, {1, 7, 3, "LexiconLib/7/3/i.xml", "LexiconLib/7/3/i.xml", "T", 0, "", ""});
  folder_.write("unit_zip_dl/LexiconLib/7/3/i.xml",
                "<xml><content>Q</content><answer>A</answer><analysis>W</analysis><options>"
                "<option><text>data:image/png;base64,AA</text><value>A</value></option>"
                "<option><text>data:image/</text><value>B</value></option></options></xml>");
  const std::string page = render("pop_lexiontest.tpl", "libItemID=1");
  // The lexicon test page, like the lexicon list, shows a full data URL option as an img; the bare
  // prefix stays inside a pre.
  EXPECT_NE(page.find("LIBITEM_OPTION{LIBITEM_TEXT=[<span>A&nbsp;</span><img style=\"margin:0;\" "
                      "src=\"data:image/png;base64,AA\"></img>]\nLIBITEM_VALUE=[A]\n}\n"
                      "LIBITEM_OPTION{LIBITEM_TEXT=[<pre style=\"margin:0;\">data:image/</pre>]\n"
                      "LIBITEM_VALUE=[B]\n}"),
            std::string::npos)
      << page;
  // The lexicon test page leaves LIBITEM_ANSWERTIP unset even though the file has an analysis.
  EXPECT_EQ(testsupport::ProbeValues(page).count("LIBITEM_ANSWERTIP"), 0u);
}

TEST_F(ItemLibraryPagesTest, TestPageWithoutItemOrFile) {
  // Both items have an empty itemCnt_old, yet the test page still finds their rows, unlike the
  // list.
  addItem(kListening, {4, 7, 3, "ListenLib/7/3/gone.xml", "", "T", 0, "m.mp3", ""});
  folder_.write("unit_zip_dl/ListenLib/7/3/bad.xml", "<other/>");
  addItem(kListening, {6, 7, 3, "ListenLib/7/3/bad.xml", "", "T", 0, "m.mp3", ""});
  struct Case {
    const char* label;
    std::string query;
    std::string id;
    bool row;
  };
  // A non-numeric or absent libItemID reads as 0, and with no row only LIBITEM_ID is set. A row
  // whose file is missing or whose root is not xml sets its row values and status, but no content,
  // answer or options.
  const Case cases[] = {
      {"not a number", "libItemID=x", "0", false}, {"absent", "", "0", false},
      {"no such row", "libItemID=9", "9", false},  {"file missing", "libItemID=4", "4", true},
      {"no root xml", "libItemID=6", "6", true},
  };
  for (const Case& c : cases) {
    const std::string page = render("pop_listentest.tpl", c.query);
    const std::map<std::string, std::string> shown = testsupport::ProbeValues(page);
    EXPECT_EQ(shown.at("LIBITEM_ID"), c.id) << c.label;
    EXPECT_EQ(shown.count("LIB_ID"), c.row ? 1u : 0u) << c.label;
    EXPECT_EQ(shown.count("MP3_FILE_STATUS"), c.row ? 1u : 0u) << c.label;
    EXPECT_EQ(shown.count("LIBITEM_CONTENT"), 0u) << c.label;
    EXPECT_EQ(shown.count("LIBITEM_ANSWER"), 0u) << c.label;
    EXPECT_EQ(page.find("LIBITEM_OPTION{"), std::string::npos) << c.label;
  }
}

TEST_F(ItemLibraryPagesTest, DatabaseErrorsLeaveTheDefaults) {
  addLibrary(kGrammar, 3, "g11", "lib.xml", R"([{"name":"A"}])");
  // Dropping the item table makes both the item select and the test page's row read fail.
  seedSystem("drop table ovt_grammarLibItem");
  const std::map<std::string, std::string> list = values("grammarlib_list_ifm.tpl", "page=2");
  // The page number and the disabled next arrow survive the failed query.
  EXPECT_EQ(list.at("CUR_PAGENO"), "2");
  EXPECT_EQ(list.at("CLS_PN"), "p_cls_disable");
  EXPECT_EQ(render("grammarlib_list_ifm.tpl").find("LIBITEM_INFO"), std::string::npos);
  const std::string test = render("pop_grammartest.tpl", "libItemID=3");
  EXPECT_EQ(testsupport::ProbeValues(test).at("LIBITEM_ID"), "3");
  EXPECT_EQ(test.find("LIBITEM_OPTION"), std::string::npos);

  // With the catalogue gone as well, the tree falls back to [].
  seedSystem("drop table ovt_grammarLibCatalog");
  EXPECT_EQ(values("grammarlib_list.tpl")["JSON_ZNODES"], "[]");
}

}  // namespace item_library_test
}  // namespace pages
