// The word-exercise version and catalogue requests: their addresses, the lessonList JSON and
// the catalogue saver with the version it records.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "db/field.h"
#include "db/record_set.h"
#include "tests/support/case_name.h"
#include "tests/support/web_api_fixture.h"
#include "webapi/word_ex_book_catalog_request.h"
#include "webapi/word_ex_version_request.h"

namespace webapi {
namespace {

using testsupport::Reply;

// Shares the fixture's server and engine. The helpers read and write the system database directly,
// so each test can set up and inspect the catalogue and version tables.
class WordExRequestTest : public testsupport::WebApiFixture {
 protected:
  void execWordExSystem(const std::string& text) {
    // The statement's rows, if any, are discarded. It serves for setup such as deletes, inserts,
    // triggers and drops.
    sql::RecordSet(engine_.openSystemDatabase().getHandle()).query(text);
  }

  // The column x of query's rows on the system database, joined by ";"; null as "NULL".
  std::string wordExSystemRows(const std::string& query) {
    // One text column named x, ended by the kEnd marker, describes the single value that the
    // wrapping query returns.
    static const sql::Field kWordExRowsColumn[] = {sql::Field("x", sql::FieldType::kText),
                                                   sql::Field(sql::FieldUse::kEnd)};
    sql::RecordSet rows(engine_.openSystemDatabase().getHandle(), kWordExRowsColumn);
    // Wrapping in group_concat turns any result into one row, so table contents compare as one
    // string: rows b and NULL give "b;NULL". The tests expect the empty text for an empty table.
    rows.query("select group_concat(ifnull(x, 'NULL'), ';') from (" + query + ")");
    const sql::Value* value = rows.firstValue();
    return value == nullptr ? std::string() : value->asString();
  }
  std::string wordExBooks() {
    // Each book reads as bookId:bookName:lessonList in insertion order, with NULL where lessonList
    // was never written.
    return wordExSystemRows(
        "select bookId || ':' || bookName || ':' || ifnull(lessonList, 'NULL') as x from "
        "ovt_wordExBookCatalog order by _ID");
  }
  std::string wordExVersions() {
    return wordExSystemRows("select wordExVerMd5 as x from ovt_system_ext order by _ID");
  }

  // A catalogue request of version "v7" whose reply is xml, fetched and loaded.
  std::unique_ptr<WordExBookCatalogRequest> fetchWordExCatalog(const std::string& xml) {
    // The route starts with two slashes because the address test expects the base URL followed by
    // "/WordExLib/…". The base URL's own trailing slash therefore stays in the path.
    server_.route("GET", "//WordExLib/bookCatalog@v7.xml", Reply::text(xml));
    auto request =
        std::make_unique<WordExBookCatalogRequest>(engine_.getResourceBaseUrl(), engine_);
    request->setVersion("v7");
    // EXPECT is used rather than ASSERT because ASSERT cannot be used in a function that returns a
    // value; a failed fetch still hands back the request.
    EXPECT_TRUE(request->get());
    EXPECT_TRUE(request->loadReply());
    return request;
  }
};

struct WordExUrlCase {
  std::string name;
  std::function<std::unique_ptr<ApiRequest>(const std::string&, core::RunningEngine&)> make;
  std::string target;  // what follows the resource base URL
  std::string timeouts;
};
// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const WordExUrlCase& c, std::ostream* os) { *os << c.name; }

class WordExUrlTest : public WordExRequestTest,
                      public ::testing::WithParamInterface<WordExUrlCase> {};

TEST_P(WordExUrlTest, SendsItsAddressAsJoinedWithItsTimeouts) {
  const WordExUrlCase& c = GetParam();
  const std::string base = engine_.getResourceBaseUrl();
  std::unique_ptr<ApiRequest> request = c.make(base, engine_);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(request->get());
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              ::testing::MatchesRegex(" curl code :0 " + c.timeouts + " teimeelpase:[0-9]+\r\n"));
  EXPECT_EQ(server_.lastRequest().url, base + c.target);
  // Both requests go to the resource server without the ovt_key header.
  EXPECT_FALSE(server_.lastRequest().hasHeader("ovt_key"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WordExUrlTest,
    ::testing::Values(
        WordExUrlCase{"Version",
                      [](const std::string& base, core::RunningEngine& engine) {
                        return std::make_unique<WordExVersionRequest>(base, engine);
                      },
                      "/WordExLib/version.xml", "opt_connect_timeout:2 opt_timeout:4"},
        WordExUrlCase{"Catalog",
                      [](const std::string& base, core::RunningEngine& engine) {
                        auto request = std::make_unique<WordExBookCatalogRequest>(base, engine);
                        request->setVersion("3.1-a");
                        return request;
                      },
                      "/WordExLib/bookCatalog@3.1-a.xml", "opt_connect_timeout:6 opt_timeout:20"}),
    testsupport::CaseName<WordExUrlCase>);

// Only a parsed document with an "xml" root holding a "version" child loads. An empty version
// element loads as the empty text, while a missing child, another root or an unclosed root is
// refused.
TEST_F(WordExRequestTest, TheVersionNeedsAnXmlRootWithAVersion) {
  struct {
    const char* reply;
    bool loads;
    std::string version;
  } const cases[] = {
      {"<xml><version>2024-05</version></xml>", true, "2024-05"},
      {"<xml><version/></xml>", true, ""},
      {"<xml><ver>1</ver></xml>", false, ""},
      {"<root><version>1</version></root>", false, ""},
      {"<xml><version>1</version>", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    server_.route("GET", "//WordExLib/version.xml", Reply::text(c.reply));
    WordExVersionRequest request(engine_.getResourceBaseUrl(), engine_);
    ASSERT_TRUE(request.get());
    ASSERT_EQ(request.loadReply(), c.loads);
    if (c.loads) {
      EXPECT_EQ(request.version(), c.version);
    }
  }
}

// Shows the JSON shape: a lesson without unitList gets [], a non-numeric lessonNo becomes 0, a
// quote is escaped, and a book without lessonList stores [].
TEST_F(WordExRequestTest, LessonsAndUnitsBecomeCompactJsonInDocumentOrder) {
  fetchWordExCatalog(
      "<xml>"
      "<book><bookId>1</bookId><bookName>B</bookName><lessonList>"
      "<lesson><lessonNo>1</lessonNo><lessonName>L</lessonName><unitList>"
      "<unit><unitNo>1</unitNo><unitName>U</unitName><zipFile>z.zip</zipFile></unit>"
      "</unitList></lesson></lessonList></book>"
      "<book><bookId>2</bookId><bookName>C</bookName><lessonList>"
      "<lesson><lessonNo>2</lessonNo><lessonName>M \"q\"</lessonName></lesson>"
      "<lesson><lessonNo>x</lessonNo><unitList/></lesson></lessonList></book>"
      "<book><bookId>3</bookId><bookName>D</bookName></book>"
      "</xml>")
      ->saveBookCatalog(true);
  EXPECT_EQ(wordExBooks(),
            R"(1:B:[{"lessonNo":1,"lessonName":"L","unitList":[{"unitNo":1,"unitName":"U",)"
            R"("zipFile":"z.zip"}]}];)"
            R"(2:C:[{"lessonNo":2,"lessonName":"M \"q\"","unitList":[]},)"
            R"({"lessonNo":0,"lessonName":"","unitList":[]}];)"
            "3:D:[]");
}

TEST_F(WordExRequestTest, TextsAreStoredAsUtf8) {
  fetchWordExCatalog(
      "<xml><book><bookId>1</bookId><bookName>单词</bookName><lessonList><lesson>"
      "<lessonName>第一课</lessonName></lesson></lessonList></book></xml>")
      ->saveBookCatalog(true);
  // The non-ASCII book and lesson names read back unchanged, and the lesson's missing lessonNo and
  // unitList give 0 and [].
  EXPECT_EQ(wordExBooks(), R"(1:单词:[{"lessonNo":0,"lessonName":"第一课","unitList":[]}])");
}

TEST_F(WordExRequestTest, ClearFirstReplacesTheCatalogueAndALaterBookOfAnIdWins) {
  const std::string xml =
      "<xml><book><bookId>5</bookId><bookName>first</bookName></book>"
      "<book><bookId>6</bookId><bookName>six</bookName></book>"
      "<book><bookId>5</bookId><bookName>later</bookName><lessonList><lesson/></lessonList>"
      "</book></xml>";
  // The same reply is saved both ways over stored rows 9 and 6. Clearing leaves only 5 and 6 from
  // the reply. Not clearing keeps 9, updates 6 in place (still before 5 by _ID), and writes the
  // later book 5 over the first.
  for (const bool clearFirst : {true, false}) {
    SCOPED_TRACE(clearFirst);
    execWordExSystem(
        "delete from ovt_wordExBookCatalog; insert into ovt_wordExBookCatalog (bookId, bookName) "
        "values (9, 'kept'), (6, 'old')");
    EXPECT_TRUE(fetchWordExCatalog(xml)->saveBookCatalog(clearFirst));
    EXPECT_EQ(wordExBooks(),
              clearFirst ? R"(5:later:[{"lessonNo":0,"lessonName":"","unitList":[]}];6:six:[])"
                         : R"(9:kept:NULL;6:six:[];5:later:[{"lessonNo":0,"lessonName":"",)"
                           R"("unitList":[]}])");
  }
}

TEST_F(WordExRequestTest, TheVersionGoesIntoTheFirstRowOrANewOne) {
  // An empty catalogue still records the version, here in a new row because the table starts
  // empty.
  EXPECT_TRUE(fetchWordExCatalog("<xml/>")->saveBookCatalog(true));
  EXPECT_EQ(wordExVersions(), "v7");

  execWordExSystem(
      "delete from ovt_system_ext; insert into ovt_system_ext (wordExVerMd5) values ('a'), "
      "('b')");
  execWordExSystem("insert into ovt_wordExBookCatalog (bookId, bookName) values (1, 'gone')");
  EXPECT_TRUE(fetchWordExCatalog("<xml/>")->saveBookCatalog(true));
  // Only the first of the two rows takes the version, and the empty catalogue saved with
  // clearFirst also removed the stored book.
  EXPECT_EQ(wordExVersions(), "v7;b");
  EXPECT_EQ(wordExBooks(), "");
}

TEST_F(WordExRequestTest, WithoutTheVersionTableTheBooksAreStillSaved) {
  // With ovt_system_ext dropped, exists() is false and the save still returns true with its books
  // written.
  execWordExSystem("drop table ovt_system_ext");
  EXPECT_TRUE(fetchWordExCatalog("<xml><book><bookId>1</bookId><bookName>b</bookName></book></xml>")
                  ->saveBookCatalog(true));
  EXPECT_EQ(wordExBooks(), "1:b:[]");
}

TEST_F(WordExRequestTest, AFailedSaveKeepsTheCatalogueAndTheVersion) {
  // The trigger aborts the insert of book 3 after book 2 was written, so the failure comes
  // mid-transaction. Afterwards neither book 2 nor the emptying by clearFirst remains, and the
  // version stays v6.
  execWordExSystem(
      "insert into ovt_wordExBookCatalog (bookId, bookName) values (1, 'old');"
      "insert into ovt_system_ext (wordExVerMd5) values ('v6');"
      "create trigger refuse_book before insert on ovt_wordExBookCatalog when new.bookId = 3 "
      "begin select raise(abort, 'refused'); end");
  EXPECT_FALSE(fetchWordExCatalog("<xml><book><bookId>2</bookId><bookName>n</bookName></book>"
                                  "<book><bookId>3</bookId><bookName>x</bookName></book></xml>")
                   ->saveBookCatalog(true));
  EXPECT_EQ(wordExBooks(), "1:old:NULL");
  EXPECT_EQ(wordExVersions(), "v6");
}

TEST_F(WordExRequestTest, WithoutAnXmlRootNothingIsWritten) {
  execWordExSystem("insert into ovt_wordExBookCatalog (bookId, bookName) values (1, 'old')");
  server_.route("GET", "//WordExLib/bookCatalog@v7.xml", Reply::text("<other/>"));
  WordExBookCatalogRequest request(engine_.getResourceBaseUrl(), engine_);
  request.setVersion("v7");
  ASSERT_TRUE(request.get());
  // The reply parses but has another root, so loadReply fails and saveBookCatalog returns true
  // without touching either table.
  EXPECT_FALSE(request.loadReply());
  EXPECT_TRUE(request.saveBookCatalog(true));
  EXPECT_EQ(wordExBooks(), "1:old:NULL");
  EXPECT_EQ(wordExVersions(), "");
}

}  // namespace
}  // namespace webapi
