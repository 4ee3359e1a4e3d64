// "JsExt.SyncBookList" and "JsExt.SyncBookListTeacher" sent from a page: the book list paged in
// from the loopback server, and the once-per-run refresh of the word-exercise catalogue and
// the item libraries.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "db/field.h"
#include "db/record_set.h"
#include "handlers/sync_book_list_handler.h"
#include "handlers/sync_book_list_teacher_handler.h"
#include "tests/support/case_name.h"
#include "tests/support/handler_fixture.h"

namespace handlers {
namespace {

using testsupport::RecordedRequest;
using testsupport::Reply;

// This target prefix separates book-list requests from refresh requests, and it covers both
// booklist_new and booklist_teacher.
constexpr char kBookListPrefix[] = "index.do?action=booklist";

class BookListSyncTest : public testsupport::HandlerFixture {
 protected:
  // Both handlers are registered, so one fixture can send either message.
  BookListSyncTest() {
    RegisterSyncBookListHandler(delegates());
    RegisterSyncBookListTeacherHandler(delegates());
  }

  // Serves action's book list with `pages` pages; page index failingSave has no "bookList",
  // so its save fails.
  void serveBooks(const std::string& action, int pages, int failingSave = -1) {
    // Every page answers with the same totalPage and the stamp "new". Any page other than
    // failingSave also carries one book whose id is 10 + page, so page 1 gives bookId 11.
    server_.route(
        "GET", "/index.do?action=" + action, [pages, failingSave](const RecordedRequest& request) {
          const int page = std::stoi(request.queryValue("pageNum"));
          const std::string head =
              R"({"result":true,"totalPage":)" + std::to_string(pages) + R"(,"timestamp":"new")";
          // The head is closed right after the stamp, leaving out bookList.
          if (page == failingSave) return Reply::json(head + "}");
          return Reply::json(head + R"(,"bookList":[{"bookId":)" + std::to_string(10 + page) +
                             R"(,"bookName":"b","picurl":"p","gradeName":"g"}]})");
        });
  }

  void execBookSystem(const std::string& text) {
    // The word-exercise and library catalogue tables are set up and read on the system database,
    // not the user database.
    sql::RecordSet(engine_.openSystemDatabase().getHandle()).query(text);
  }
  // The column x of query's rows on the system database, joined by ";"; null as "NULL".
  std::string bookSystemRows(const std::string& query) {
    static const sql::Field kBookSyncRowsColumn[] = {sql::Field("x", sql::FieldType::kText),
                                                     sql::Field(sql::FieldUse::kEnd)};
    sql::RecordSet rows(engine_.openSystemDatabase().getHandle(), kBookSyncRowsColumn);
    // Wrapping the query returns the whole column as one text value, so one comparison checks
    // every row and its order. For no rows the tests expect the empty string.
    rows.query("select group_concat(ifnull(x, 'NULL'), ';') from (" + query + ")");
    const sql::Value* value = rows.firstValue();
    return value == nullptr ? std::string() : value->asString();
  }

  // Serves version.xml with version and its catalogue of one book.
  void serveWordEx(const std::string& version) {
    server_.route("GET", "//WordExLib/version.xml",
                  Reply::text("<xml><version>" + version + "</version></xml>"));
    // The catalogue file name carries the version, so the targets show which version's catalogue
    // was fetched, if any.
    server_.route("GET", "//WordExLib/bookCatalog@" + version + ".xml",
                  Reply::text("<xml><book><bookId>4</bookId><bookName>w</bookName></book></xml>"));
  }

  // The item file of libId at "/<path>", one item.
  void serveItems(const std::string& path, int libId) {
    // The libId in the file is meant to match the library it is fetched for, and the libId 99 case
    // relies on a mismatch.
    server_.route("GET", "/" + path,
                  Reply::text("<xml><libId>" + std::to_string(libId) +
                              "</libId><book><bookId>1</bookId><bookName>b</bookName><list><item>"
                              "<itemId>i</itemId><itemCnt>c</itemCnt></item></list></book></xml>"));
  }

  // The target (after the base URL) of each request so far that is not a book list page.
  std::vector<std::string> refreshTargets() const {
    std::vector<std::string> found;
    for (const RecordedRequest& r : server_.requests()) {
      // Cutting off the base URL leaves the target as requested. Item files given by relative
      // path, such as "L/b2.xml", show no leading slash, while the catalogue files show one.
      const std::string target = r.url.substr(server_.baseUrl().size());
      // An rfind at position 0 is a prefix test.
      if (target.rfind(kBookListPrefix, 0) != 0) found.push_back(target);
    }
    return found;
  }
  // These are the complement of refreshTargets, in request order.
  std::vector<std::string> bookListTargets() const {
    std::vector<std::string> found;
    for (const RecordedRequest& r : server_.requests()) {
      const std::string target = r.url.substr(server_.baseUrl().size());
      if (target.rfind(kBookListPrefix, 0) == 0) found.push_back(target);
    }
    return found;
  }

  // The answers so far as "<name> [<bool>]".
  std::vector<std::string> bookAnswerTexts() const {
    std::vector<std::string> texts;
    for (const testsupport::HandlerAnswer& a : answers()) {
      // Only exactly one bool argument reads as true or false. Any other shape shows as [other],
      // so a wrong argument list fails the comparison.
      const bool oneBool = a.arguments->GetSize() == 1 && a.arguments->GetType(0) == VTYPE_BOOL;
      texts.push_back(a.name +
                      (oneBool ? (a.arguments->GetBool(0) ? " [true]" : " [false]") : " [other]"));
    }
    return texts;
  }
};

struct BookPagingCase {
  std::string name;
  std::string message;  // as the page sends it, with two arguments
  std::string action;
  int pages;
  // The page whose reply lacks bookList, or -1 for none.
  int failingSave;
  // The pageNum values expected, in order.
  std::vector<int> requestedPages;
  std::string books;  // bookIds in ovt_bookcatalog afterwards
  // Whether the stamp becomes "new" and the answer is [true].
  bool done;
};
// Lets gtest show a case by its name alone.
void PrintTo(const BookPagingCase& c, std::ostream* os) { *os << c.name; }

class BookPagingTest : public BookListSyncTest,
                       public ::testing::WithParamInterface<BookPagingCase> {};

TEST_P(BookPagingTest, PagesThroughTheListAndStoresTheStampOnlyAfterTheLastPage) {
  const BookPagingCase& c = GetParam();
  // With the flag already set the refresh is skipped, as the once-per-run test shows, so these
  // cases exercise only the paging.
  engine_.bookListSynced = true;
  engine_.setBookCatalogTimeStamp("old");
  // No case's expected books keep this row, so the sync replaces the table's earlier contents.
  execUser("insert into ovt_bookcatalog (bookId, bookName) values (1, 'before')");
  serveBooks(c.action, c.pages, c.failingSave);
  CefRefPtr<CefProcessMessage> message = pageMessage(c.message);
  // These arguments are not read by the handlers, so their presence must not change the requests
  // or the answer.
  message->GetArgumentList()->SetInt(0, 7);
  message->GetArgumentList()->SetBool(1, true);
  sendFromPage(message);

  std::vector<std::string> expected;
  for (int page : c.requestedPages) {
    expected.push_back("index.do?action=" + c.action +
                       "&sessionKey=42&timestamp=old&pageNum=" + std::to_string(page));
  }
  EXPECT_EQ(bookListTargets(), expected);
  EXPECT_EQ(userRows("select bookId as x from ovt_bookcatalog order by bookId"), c.books);
  EXPECT_EQ(engine_.getBookCatalogTimeStamp(), c.done ? "new" : "old");
  EXPECT_EQ(bookAnswerTexts(),
            (std::vector<std::string>{c.message + (c.done ? " [true]" : " [false]")}));
}

// With NoPages only page 0 is asked and its book saved, but the count of 0 is not positive, so the
// answer is false and "old" stays. SecondSaveFails stops after page 1 and keeps page 0's book. The
// teacher case pages booklist_teacher and saves books 10 and 11.
INSTANTIATE_TEST_SUITE_P(
    Cases, BookPagingTest,
    ::testing::Values(
        BookPagingCase{"OnePage", "JsExt.SyncBookList", "booklist_new", 1, -1, {0}, "10", true},
        BookPagingCase{"NoPages", "JsExt.SyncBookList#a", "booklist_new", 0, -1, {0}, "10", false},
        BookPagingCase{
            "SecondSaveFails", "JsExt.SyncBookList", "booklist_new", 3, 1, {0, 1}, "10", false},
        BookPagingCase{"TeacherTwoPages",
                       "JsExt.SyncBookListTeacher#b",
                       "booklist_teacher",
                       2,
                       -1,
                       {0, 1},
                       "10;11",
                       true}),
    testsupport::CaseName<BookPagingCase>);

TEST_F(BookListSyncTest, OnlyTheFirstSyncOfARunRefreshesUntilTheFlagIsCleared) {
  serveBooks("booklist_new", 1);
  serveBooks("booklist_teacher", 1);
  serveWordEx("v2");
  // The first sync of the run fetches version.xml, the v2 catalogue and the three library
  // catalogues in that order, then sets bookListSynced.
  sendFromPage("JsExt.SyncBookList");
  const std::vector<std::string> firstRefresh{
      "/WordExLib/version.xml",     "/WordExLib/bookCatalog@v2.xml", "/ListenLib/libCatalog.xml",
      "/LexiconLib/libCatalog.xml", "/GrammarLib/libCatalog.xml",
  };
  EXPECT_EQ(refreshTargets(), firstRefresh);
  EXPECT_TRUE(engine_.bookListSynced);
  EXPECT_EQ(bookSystemRows("select bookId || ':' || bookName as x from ovt_wordExBookCatalog"),
            "4:w");

  // With the flag set, the teacher sync asks only its one book-list page and no refresh target.
  sendFromPage("JsExt.SyncBookListTeacher");
  EXPECT_EQ(refreshTargets(), firstRefresh);
  EXPECT_EQ(bookListTargets().size(), 2u);

  // Cleared: refreshed again, and the recorded version keeps the catalogue from being fetched.
  engine_.bookListSynced = false;
  sendFromPage("JsExt.SyncBookListTeacher");
  // The second refresh's targets follow the first's, because the server keeps every request.
  std::vector<std::string> again = firstRefresh;
  for (const char* target : {"/WordExLib/version.xml", "/ListenLib/libCatalog.xml",
                             "/LexiconLib/libCatalog.xml", "/GrammarLib/libCatalog.xml"}) {
    again.push_back(target);
  }
  EXPECT_EQ(refreshTargets(), again);
  EXPECT_EQ(bookAnswerTexts(), (std::vector<std::string>{"JsExt.SyncBookList [true]",
                                                         "JsExt.SyncBookListTeacher [true]",
                                                         "JsExt.SyncBookListTeacher [true]"}));
}

TEST_F(BookListSyncTest, AnOfflineFirstRunAnswersFalseAndStillMarksTheRefreshDone) {
  // This library has a new item file. Its libXml_old staying "L/b1.xml" shows that the offline
  // refresh saved nothing for it.
  execBookSystem(
      "insert into ovt_listenLibCatalog (libId, schemeId, libXml, libXml_old) values "
      "(2, 0, 'L/b2.xml', 'L/b1.xml')");
  const std::string online = server_.baseUrl();
  // Only the main base URL is swapped for one that refuses connections.
  engine_.configure(programFolder_.path(), server_.refusedBaseUrl(), secondBaseUrl(), "1.0.0");
  sendFromPage("JsExt.SyncBookList");
  EXPECT_EQ(bookAnswerTexts(), (std::vector<std::string>{"JsExt.SyncBookList [false]"}));
  // The flag is set even though the run was offline.
  EXPECT_TRUE(engine_.bookListSynced);
  EXPECT_EQ(bookSystemRows("select libXml_old as x from ovt_listenLibCatalog"), "L/b1.xml");

  engine_.configure(programFolder_.path(), online, secondBaseUrl(), "1.0.0");
  serveBooks("booklist_new", 1);
  sendFromPage("JsExt.SyncBookList");
  // The second sync makes no refresh request at all, because the offline attempt counted as this
  // run's refresh.
  EXPECT_EQ(refreshTargets(), std::vector<std::string>{});
  EXPECT_EQ(bookAnswerTexts(),
            (std::vector<std::string>{"JsExt.SyncBookList [false]", "JsExt.SyncBookList [true]"}));
}

struct WordExFetchCase {
  std::string name;
  std::string setup;  // SQL on the system database
  std::string version;
  bool fetched;
};
void PrintTo(const WordExFetchCase& c, std::ostream* os) { *os << c.name; }

class WordExFetchTest : public BookListSyncTest,
                        public ::testing::WithParamInterface<WordExFetchCase> {};

TEST_P(WordExFetchTest, TheCatalogueIsFetchedOnlyForANewVersion) {
  const WordExFetchCase& c = GetParam();
  // NoRow cases run no setup SQL.
  if (!c.setup.empty()) execBookSystem(c.setup);
  serveWordEx(c.version);
  sendFromPage("JsExt.SyncBookList");
  const std::vector<std::string> targets = refreshTargets();
  // ASSERT stops the test before indexing when fewer than two refresh requests were made.
  ASSERT_GE(targets.size(), 2u);
  EXPECT_EQ(targets[0], "/WordExLib/version.xml");
  // Comparing the match with fetched also checks that, when nothing is fetched, the second target
  // is a different file.
  EXPECT_EQ(targets[1] == "/WordExLib/bookCatalog@" + c.version + ".xml", c.fetched);
  EXPECT_EQ(bookSystemRows("select bookId as x from ovt_wordExBookCatalog"), c.fetched ? "4" : "");
}

// A recorded different version is replaced and the same one is not. An empty served version is
// never fetched, and with a null row beside "v2" the "v3" catalogue is not fetched.
INSTANTIATE_TEST_SUITE_P(
    Cases, WordExFetchTest,
    ::testing::Values(
        WordExFetchCase{"NoRow", "", "v3", true},
        WordExFetchCase{"NoRowEmptyVersion", "", "", false},
        WordExFetchCase{"OtherVersion", "insert into ovt_system_ext (wordExVerMd5) values ('v2')",
                        "v3", true},
        WordExFetchCase{"SameVersion", "insert into ovt_system_ext (wordExVerMd5) values ('v3')",
                        "v3", false},
        WordExFetchCase{"NullVersion",
                        "insert into ovt_system_ext (wordExVerMd5) values (null), ('v2')", "v3",
                        false}),
    testsupport::CaseName<WordExFetchCase>);

TEST_F(BookListSyncTest, OnlyDownloadedLibrariesWithANewItemFileAreFetched) {
  // Library 1 has no old file, library 2 a new file, library 3 a new file that answers 404,
  // library 4 a new file holding another libId, and library 5 the same file in both columns.
  execBookSystem(
      "insert into ovt_listenLibCatalog (libId, schemeId, libXml, libXml_old) values "
      "(1, 0, 'L/a2.xml', ''), (2, 0, 'L/b2.xml', 'L/b1.xml'), (3, 0, 'L/c2.xml', 'L/c1.xml'), "
      "(4, 0, 'L/d2.xml', 'L/d1.xml'), (5, 0, 'L/e.xml', 'L/e.xml')");
  serveItems("L/a2.xml", 1);
  serveItems("L/b2.xml", 2);
  server_.route("GET", "/L/c2.xml", Reply::text("not xml", 404));
  serveItems("L/d2.xml", 99);  // another library's file: its save fails
  const std::string oldColumn = "select libXml_old as x from ovt_listenLibCatalog order by libId";
  sendFromPage("JsExt.SyncBookList");
  // Only library 2 moves libXml_old to its new file. Library 1's empty value stays, and libraries
  // 3 and 4 keep their old files.
  EXPECT_EQ(bookSystemRows(oldColumn), ";L/b2.xml;L/c1.xml;L/d1.xml;L/e.xml");
  EXPECT_EQ(bookSystemRows("select libId || ':' || itemId as x from ovt_listenLibItem"), "2:i");

  engine_.bookListSynced = false;
  sendFromPage("JsExt.SyncBookList");
  std::vector<std::string> itemFiles;
  // Keeps only the item-file targets.
  for (const std::string& target : refreshTargets()) {
    if (target.rfind("L/", 0) == 0) itemFiles.push_back(target);
  }
  // The first run asked b2, c2 and d2. The second asks only c2 and d2, whose failures left them
  // pending, while libraries 1 and 5 are never asked.
  EXPECT_EQ(itemFiles,
            (std::vector<std::string>{"L/b2.xml", "L/c2.xml", "L/d2.xml", "L/c2.xml", "L/d2.xml"}));
  EXPECT_EQ(bookSystemRows(oldColumn), ";L/b2.xml;L/c1.xml;L/d1.xml;L/e.xml");
}

TEST_F(BookListSyncTest, ADatabaseErrorInOneLibraryKindLetsTheOthersRun) {
  // Dropping the listen catalogue table makes that library kind hit a database error.
  execBookSystem(
      "drop table ovt_listenLibCatalog;"
      "insert into ovt_lexiconLibCatalog (libId, schemeId, libXml, libXml_old) values "
      "(6, 0, 'X/n.xml', 'X/o.xml');"
      "insert into ovt_grammarLibCatalog (libId, schemeId, libXml, libXml_old) values "
      "(7, 0, 'G/n.xml', 'G/o.xml')");
  serveItems("X/n.xml", 6);
  serveItems("G/n.xml", 7);
  sendFromPage("JsExt.SyncBookList");
  // The listen catalogue is still requested but no item file follows it, while the lexicon and
  // grammar kinds each fetch their new file.
  EXPECT_EQ(refreshTargets(),
            (std::vector<std::string>{"/WordExLib/version.xml", "/ListenLib/libCatalog.xml",
                                      "/LexiconLib/libCatalog.xml", "X/n.xml",
                                      "/GrammarLib/libCatalog.xml", "G/n.xml"}));
  EXPECT_EQ(bookSystemRows("select libXml_old as x from ovt_lexiconLibCatalog"), "X/n.xml");
  EXPECT_EQ(bookSystemRows("select libXml_old as x from ovt_grammarLibCatalog"), "G/n.xml");
  // The run is marked refreshed even though one kind failed.
  EXPECT_TRUE(engine_.bookListSynced);
}

}  // namespace
}  // namespace handlers
