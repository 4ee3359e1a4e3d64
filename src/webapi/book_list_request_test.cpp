// The two book list requests and the one saver that writes a page into the four book tables.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/web_api_fixture.h"
#include "webapi/book_list_new_request.h"
#include "webapi/book_list_teacher_request.h"

namespace webapi {
namespace {

// Every row of the four book tables as "table:_ID:bookId:bookName:picurl:gradeName:lessonList:
// isDel[:publishName]", ordered by table and bookId.
constexpr char kBookRowsQuery[] =
    "select 'cat:' || _ID || ':' || bookId || ':' || bookName || ':' || picurl || ':' || "
    "gradeName || ':' || lessonList || ':' || isDel as x from ovt_bookcatalog union all "
    "select 'ext:' || _ID || ':' || bookId || ':' || bookName || ':' || picurl || ':' || "
    "gradeName || ':' || lessonList || ':' || isDel || ':' || ifnull(publishName, 'NULL') from "
    "ovt_bookextcatalog union all "
    "select 'phonetic:' || _ID || ':' || bookId || ':' || bookName || ':' || picurl || ':' || "
    "gradeName || ':' || lessonList || ':' || isDel from ovt_phoneticcatalog union all "
    "select 'phonics:' || _ID || ':' || bookId || ':' || bookName || ':' || picurl || ':' || "
    "gradeName || ':' || lessonList || ':' || isDel from ovt_phonicscatalog";

// Serves a page through a real request and reads the user database back as text.
class BookListSaverTest : public testsupport::LoggedInWebApiFixture {
 protected:
  // A BookListNewRequest sent for page 0, its reply being body (UTF-8 JSON).
  std::unique_ptr<BookListNewRequest> fetchBooks(const std::string& body) {
    // Every book list page is served at /index.do, whatever its query.
    server_.route("GET", "/index.do", testsupport::Reply::json(body));
    auto request = std::make_unique<BookListNewRequest>(server_.baseUrl(), engine_);
    request->setPaging("42", "", "0");
    // EXPECT rather than ASSERT, since a fatal assertion cannot return from a helper that returns
    // a value.
    EXPECT_TRUE(request->get());
    return request;
  }

  std::string bookRows() { return userRows(kBookRowsQuery); }

  // One row in each of the four tables, so that clearing can be seen.
  void storeOneBookPerTable() {
    // Only bookId and bookName are filled, enough for the rows to be counted or compared.
    execUser(
        "insert into ovt_bookcatalog (bookId, bookName) values (100, 'old');"
        "insert into ovt_bookextcatalog (bookId, bookName) values (101, 'old');"
        "insert into ovt_phoneticcatalog (bookId, bookName) values (102, 'old');"
        "insert into ovt_phonicscatalog (bookId, bookName) values (103, 'old')");
  }
};

// Book 5's text bookType defaults to 0; types 7 and -1 are skipped; a missing, text or over-32-bit
// bookId, a missing picurl or bookName, and a numeric gradeName are each skipped.
TEST_F(BookListSaverTest, BooksGoToTheTableOfTheirTypeWithTheirDefaults) {
  const std::string page = R"({"result":true,"totalPage":1,"timestamp":"t","bookList":[
      {"bookId":1,"bookName":"八年级","picurl":"p1","gradeName":"g","bookType":0,
       "lessonList":[{"lessonId":1, "name":"第 一"}],"isDel":true,"publishName":"ignored"},
      {"bookId":2,"bookName":"b2","picurl":"p2","gradeName":"g","bookType":1,
       "publishName":"出版","lessonList":"text"},
      {"bookId":3,"bookName":"b3","picurl":"p3","gradeName":"g","bookType":2,"isDel":1},
      {"bookId":4,"bookName":"b4","picurl":"p4","gradeName":"g","bookType":3},
      {"bookId":5,"bookName":"b5","picurl":"p5","gradeName":"g","bookType":"1"},
      {"bookId":6,"bookName":"b6","picurl":"p6","gradeName":"g","bookType":1},
      {"bookId":7,"bookName":"b7","picurl":"p7","gradeName":"g","bookType":7},
      {"bookId":8,"bookName":"b8","picurl":"p8","gradeName":"g","bookType":-1},
      {"bookName":"no id","picurl":"p","gradeName":"g"},
      {"bookId":"9","bookName":"b9","picurl":"p","gradeName":"g"},
      {"bookId":10,"bookName":"b10","gradeName":"g"},
      {"bookId":11,"bookName":"b11","picurl":"p","gradeName":5},
      {"bookId":4294967296,"bookName":"wide","picurl":"p","gradeName":"g"},
      {"bookId":12,"picurl":"p","gradeName":"g"}]})";
  EXPECT_TRUE(fetchBooks(page)->saveBookList(false));
  // _ID counts within each table; book 3's numeric isDel falls back to 0, and book 2's text
  // lessonList is stored empty.
  EXPECT_EQ(bookRows(),
            R"(cat:1:1:八年级:p1:g:[{"lessonId":1,"name":"第 一"}]:1;cat:2:5:b5:p5:g::0;)"
            "ext:1:2:b2:p2:g::0:出版;ext:2:6:b6:p6:g::0:;"
            "phonetic:1:3:b3:p3:g::0;phonics:1:4:b4:p4:g::0");
}

// Book 5 is updated in the catalogue table, keeping _ID 1, while the same bookId with type 1
// becomes a new row of the extension table.
TEST_F(BookListSaverTest, AStoredBookIsUpdatedInPlaceWithinItsOwnTable) {
  EXPECT_TRUE(fetchBooks(R"({"result":true,"bookList":[
      {"bookId":5,"bookName":"first","picurl":"p","gradeName":"g","isDel":true},
      {"bookId":6,"bookName":"six","picurl":"p","gradeName":"g"}]})")
                  ->saveBookList(true));
  EXPECT_TRUE(fetchBooks(R"({"result":true,"bookList":[
      {"bookId":5,"bookName":"again","picurl":"q","gradeName":"h","lessonList":[]},
      {"bookId":5,"bookName":"ext","picurl":"p","gradeName":"g","bookType":1,
       "publishName":"pub"}]})")
                  ->saveBookList(false));
  // The second page resets isDel to 0 and stores the empty lesson array as "[]".
  EXPECT_EQ(bookRows(), "cat:1:5:again:q:h:[]:0;cat:2:6:six:p:g::0;ext:1:5:ext:p:g::0:pub");
}

TEST_F(BookListSaverTest, AFirstPageEmptiesTheFourTablesAndALaterOneKeepsThem) {
  storeOneBookPerTable();
  EXPECT_TRUE(fetchBooks(R"({"result":true,"bookList":[
      {"bookId":1,"bookName":"b","picurl":"p","gradeName":"g","bookType":3}]})")
                  ->saveBookList(false));
  // With clearFirst false, the four old rows stay beside the new one, giving 5.
  EXPECT_EQ(userRows("select count(*) as x from " + std::string("(") + kBookRowsQuery + ")"), "5");

  // clearFirst empties all four tables even when the page brings no books.
  EXPECT_TRUE(fetchBooks(R"({"result":true,"bookList":[]})")->saveBookList(true));
  EXPECT_EQ(bookRows(), "");
}

// Each body fails in a different way: result false, no bookList, or a bookList that is not an
// array.
TEST_F(BookListSaverTest, ARefusedPageEmptiesNothing) {
  const std::string refused[] = {
      R"({"result":false,"bookList":[{"bookId":1,"bookName":"b","picurl":"p","gradeName":"g"}]})",
      R"({"result":true})",
      R"({"result":true,"bookList":{}})",
  };
  storeOneBookPerTable();
  const std::string before = bookRows();
  for (const std::string& body : refused) {
    // saveBookList must refuse, even with clearFirst set.
    EXPECT_FALSE(fetchBooks(body)->saveBookList(true)) << body;
    EXPECT_EQ(bookRows(), before) << body;
  }
}

// A trigger aborts the insert of book 2 into the extension table, after book 1 is written.
TEST_F(BookListSaverTest, ADatabaseErrorKeepsTheOldCatalogueWhole) {
  storeOneBookPerTable();
  const std::string before = bookRows();
  execUser(
      "create trigger refuse_second before insert on ovt_bookextcatalog when new.bookId = 2 "
      "begin select raise(abort, 'refused'); end");
  std::unique_ptr<BookListNewRequest> request = fetchBooks(R"({"result":true,"bookList":[
      {"bookId":1,"bookName":"b1","picurl":"p","gradeName":"g"},
      {"bookId":2,"bookName":"b2","picurl":"p","gradeName":"g","bookType":1}]})");
  // The failure undoes both the clearing and book 1, so the old rows remain.
  EXPECT_FALSE(request->saveBookList(true));
  EXPECT_EQ(bookRows(), before);

  // Nothing was left open: the same page saves once the trigger is gone.
  execUser("drop trigger refuse_second");
  // The same request object saves the same page again and succeeds.
  EXPECT_TRUE(request->saveBookList(true));
  EXPECT_EQ(bookRows(), "cat:1:1:b1:p:g::0;ext:1:2:b2:p:g::0:");
}

}  // namespace
}  // namespace webapi
