/*
 * Tests the book pop-up frames end to end. Each test opens a user database and seeds catalogue
 * rows. It writes a probe for a frame that prints chosen fields, renders the frame with a query
 * and compares the whole output, sometimes with the traced SQL too. The plain frame lists the
 * grade's textbooks. The Ext frame narrows them to ids in the system database's word-exercise
 * catalogue. The Phonics frame lists phonics books whatever the grade.
 */
#include "pages/training/book_chooser_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "db/sql_text.h"
#include "tests/support/page_fixture.h"
#include "tests/support/sql_trace.h"

// A namespace of its own: the folder's test files are compiled together in batches.
namespace pages {
namespace book_chooser_test {

using testsupport::ProbeEncoding;
using testsupport::ProbeHeading;

// The two frames that list the textbook catalogue; tests that expect the same listing from both
// loop over these.
const char* const kFrames[] = {"pop_selectbook_ifm.tpl", "pop_selectbookExt_ifm.tpl"};

class BookChooserTest : public testsupport::PageFixture {
 protected:
  // Adds a row to ovt_bookcatalog; texts in UTF-8, isDel as SQL ("0", "1", "NULL").
  void addBook(int id, const std::string& grade, const std::string& picurl = "",
               const std::string& isDel = "0") {
    // The id and the texts are embedded in the statement, picurl and grade through SqlTextLiteral,
    // but isDel is pasted as raw SQL so that a test can store NULL; the name is 课本 followed by the
    // id, which the picture test's rows rebuild.
    seed("insert into ovt_bookcatalog (bookId, bookName, picurl, gradeName, isDel) values (" +
         std::to_string(id) + ", '课本" + std::to_string(id) + "', " + sql::SqlTextLiteral(picurl) +
         ", " + sql::SqlTextLiteral(grade) + ", " + isDel + ");");
  }
  void writeIdProbes() {
    // Each probe prints only BOOK_ID per BOOK_INFO row, so ListedIds states the expected output of
    // either frame.
    for (const char* frame : kFrames) writeProbe(frame, {}, {{"BOOK_INFO", {"BOOK_ID"}}});
  }
};

// What a probe listing only BOOK_ID prints for ids.
std::string ListedIds(const std::vector<int>& ids) {
  std::string text = ProbeHeading(ProbeEncoding::kAnsi);
  // For {1, 3} this appends a block with BOOK_ID=[1], then one with 3; an empty list leaves only
  // the heading, as a frame prints when BOOK_INFO is empty or unset.
  for (int id : ids) text += "BOOK_INFO{BOOK_ID=[" + std::to_string(id) + "]\n}\n";
  return text;
}

TEST_F(BookChooserTest, EveryFrameNamePassesTheCallerOnAsTheAddressHoldsIt) {
  for (const char* frame :
       {"pop_selectbook.tpl", "pop_selectbookExt.tpl", "pop_selectbookPhonics.tpl"}) {
    SCOPED_TRACE(frame);
    writeProbe(frame, {"_CALLER_"});
    // Only the first caller value is taken, still percent-encoded as the query writes it; without
    // caller the field is printed empty.
    EXPECT_EQ(render(frame, "x=1&caller=main%5Ftraining%2Ehtml%3Fa%3D1&caller=other"),
              ProbeHeading(ProbeEncoding::kAnsi) + "_CALLER_=[main%5Ftraining%2Ehtml%3Fa%3D1]\n");
    EXPECT_EQ(render(frame), ProbeHeading(ProbeEncoding::kAnsi) + "_CALLER_=[]\n");
  }
}

TEST_F(BookChooserTest, GradeCodesSelectTheirBooksExactly) {
  testsupport::SqlTrace trace;  // before the database opens, so that its statements are seen
  openUserDatabase(7);
  engine_.setCurUserGradeName(core::Utf8ToAnsi("一年级"));  // not read by the frames
  addBook(1, "一年级");
  addBook(2, "");
  addBook(3, "高三");
  addBook(4, "一年级", "", "1");
  addBook(5, "", "", "1");
  addBook(6, "一年级", "", "NULL");
  writeIdProbes();
  // Only the exact codes g1 and g12 name a grade; a capital, a leading space, a zero pad, an
  // unknown number or no grade all give the empty grade name, which lists book 2 alone. Book 6 is
  // missing though its isDel is NULL, because in SQL NULL <> 1 is not true.
  const struct {
    const char* query;
    const char* grade;  // the grade the statement selects
    std::vector<int> listed;
  } cases[] = {
      {"grade=g1", "一年级", {1}},
      {"grade=g12", "高三", {3}},
      {"grade=G1", "", {2}},
      {"grade= g1", "", {2}},
      {"grade=g01", "", {2}},
      {"grade=g13", "", {2}},
      {"", "", {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    // Cleared per case so that the trace holds only this render's statement, whose grade is the
    // UTF-8 name.
    trace.clear();
    EXPECT_EQ(render("pop_selectbook_ifm.tpl", c.query), ListedIds(c.listed));
    EXPECT_EQ(trace.statements(),
              std::vector<std::string>{"select * from ovt_bookcatalog where gradeName == '" +
                                       std::string(c.grade) + "' AND isDel <> 1"});
  }
}

TEST_F(BookChooserTest, PicturesAreTheStoredAddressOrTheDefault) {
  openUserDatabase(7);
  addBook(1, "一年级", "upload/a/b.jpg");
  addBook(2, "一年级", "");
  addBook(3, "一年级", "http://cdn.test/封面.jpg");
  // Only book 2 stands in the word-exercise catalogue; its name still comes from ovt_bookcatalog,
  // as the row shows.
  seedSystem("insert into ovt_wordExBookCatalog (bookId, bookName) values (2, 'a');");
  const auto row = [](int id, const std::string& picture) {
    return "BOOK_INFO{BOOK_ID=[" + std::to_string(id) + "]\nBOOK_NAME=[" +
           core::Utf8ToAnsi("课本" + std::to_string(id)) + "]\nBOOK_PICURL=[" +
           core::Utf8ToAnsi(picture) + "]\n}\n";
  };
  for (const char* frame : kFrames) {
    writeProbe(frame, {}, {{"BOOK_INFO", {"BOOK_ID", "BOOK_NAME", "BOOK_PICURL"}}});
  }
  // An empty picurl becomes images/jiaocai1.jpg; a stored address, relative or absolute, passes
  // through converted to ANSI.
  EXPECT_EQ(render("pop_selectbook_ifm.tpl", "grade=g1"),
            ProbeHeading(ProbeEncoding::kAnsi) + row(1, "upload/a/b.jpg") +
                row(2, "images/jiaocai1.jpg") + row(3, "http://cdn.test/封面.jpg"));
  EXPECT_EQ(render("pop_selectbookExt_ifm.tpl", "grade=g1"),
            ProbeHeading(ProbeEncoding::kAnsi) + row(2, "images/jiaocai1.jpg"));
}

TEST_F(BookChooserTest, TheExtFrameOffersOnlyWordExerciseBooks) {
  openUserDatabase(7);
  for (int id : {1, 2, 3}) addBook(id, "一年级");
  addBook(4, "一年级", "", "1");
  writeIdProbes();
  // An empty word-exercise catalogue still prints the heading, unlike one that cannot be read.
  EXPECT_EQ(render("pop_selectbookExt_ifm.tpl", "grade=g1"), ListedIds({}));
  seedSystem(
      "insert into ovt_wordExBookCatalog (bookId, bookName) values (3, 'a'), (1, 'b'), (4, 'c');");
  // Listed in the user catalogue's order, not the system rows' order 3, 1, 4; book 4 is offered
  // but deleted, so the grade condition drops it.
  EXPECT_EQ(render("pop_selectbookExt_ifm.tpl", "grade=g1"), ListedIds({1, 3}));
}

TEST_F(BookChooserTest, TheExtFrameAnswersNothingWithoutTheSystemDatabase) {
  // A file that is not a database makes the system read fail: the Ext frame then answers the empty
  // text, no heading, while the plain frame, which does not read it, still lists.
  folder_.write("sys.db", "not a database\n");
  openUserDatabase(7);
  addBook(1, "一年级");
  writeIdProbes();
  EXPECT_EQ(render("pop_selectbookExt_ifm.tpl", "grade=g1"), "");
  EXPECT_EQ(render("pop_selectbook_ifm.tpl", "grade=g1"), ListedIds({1}));
}

TEST_F(BookChooserTest, ABrokenCatalogueAnswersNothingAndNoUserListsNothing) {
  seedSystem("insert into ovt_wordExBookCatalog (bookId, bookName) values (1, 'a');");
  writeIdProbes();
  // No user database is open yet, so both frames print only the heading.
  for (const char* frame : kFrames) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(render(frame, "grade=g1"), ListedIds({}));
  }
  openUserDatabase(7);
  addBook(1, "一年级");
  for (const char* frame : kFrames) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(render(frame, "grade=g1"), ListedIds({1}));
  }
  // With the catalogue table gone the book read fails, and both frames answer the empty text.
  seed("drop table ovt_bookcatalog;");
  for (const char* frame : kFrames) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(render(frame, "grade=g1"), "");
  }
}

TEST_F(BookChooserTest, ThePhonicsFrameListsEveryPhonicsBookNotDeletedWithItsStoredPicture) {
  testsupport::SqlTrace trace;
  openUserDatabase(7);
  addBook(9, "一年级");
  seed(
      "insert into ovt_phonicscatalog (bookId, bookName, picurl, gradeName, isDel) values "
      "(1, '拼读1', 'upload/a/b.jpg', '高三', 0), (2, '拼读2', 'x.jpg', '', 1), "
      "(3, '拼读3', 'x.jpg', NULL, NULL), (4, '拼读4', 'http://x/c.png', NULL, 0), "
      "(5, '拼读5', '', '一年级', 0);");
  writeProbe("pop_selectbookPhonics_ifm.tpl", {},
             {{"BOOK_INFO", {"BOOK_ID", "BOOK_NAME", "BOOK_PICURL"}}});
  const auto row = [](int id, const std::string& picture) {
    return "BOOK_INFO{BOOK_ID=[" + std::to_string(id) + "]\nBOOK_NAME=[" +
           core::Utf8ToAnsi("拼读" + std::to_string(id)) + "]\nBOOK_PICURL=[" + picture +
           "]\n}\n";
  };
  trace.clear();
  // The query's grade is ignored: books 1, 4 and 5 are listed whatever their grade name, 2 is
  // deleted and 3 has isDel NULL; book 5's empty picture becomes the default.
  EXPECT_EQ(render("pop_selectbookPhonics_ifm.tpl", "grade=g1"),
            ProbeHeading(ProbeEncoding::kAnsi) + row(1, "upload/a/b.jpg") +
                row(4, "http://x/c.png") + row(5, "images/jiaocai1.jpg"));
  EXPECT_EQ(trace.statements(),
            std::vector<std::string>{"select * from ovt_phonicscatalog where isDel <> 1"});

  seed("delete from ovt_phonicscatalog;");
  EXPECT_EQ(render("pop_selectbookPhonics_ifm.tpl"), ListedIds({}));
}

}  // namespace book_chooser_test
}  // namespace pages
