/*
 * Tests the material panels by rendering probe templates of their BOOK_INFO rows. The data is
 * books seeded into ovt_bookcatalog and the other lists the panels read. InsertBooks builds the
 * seed statements, ListedIds the output expected when a probe prints only BOOK_ID, and
 * setUserGrade stores the user's grade as the engine holds it. Tests that trace statements clear
 * the trace just before the render they check, so exactly that render's statements are compared.
 */
#include "pages/training/material_chooser_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "db/sql_text.h"
#include "tests/support/page_fixture.h"
#include "tests/support/sql_trace.h"

// A namespace of its own: the folder's test files are compiled together in batches.
namespace pages {
namespace material_chooser_test {

using testsupport::ProbeEncoding;
using testsupport::ProbeHeading;

// One row of ovt_bookcatalog; texts in UTF-8, isDel as SQL ("0", "1", "NULL").
struct Book {
  // The book's id, also used to build its name: "课本" followed by the id.
  int id;
  // UTF-8 grade name, written through a quoted literal so quotes in it are escaped.
  std::string grade;
  std::string picurl = "";
  // Written into the statement as it stands, so "NULL" stores an SQL null rather than a text.
  std::string isDel = "0";
};

// One insert per book, each ending in a semicolon so that several books go into one seed call.
std::string InsertBooks(const std::vector<Book>& books) {
  std::string text;
  for (const Book& book : books) {
    text += "insert into ovt_bookcatalog (bookId, bookName, picurl, gradeName, isDel) values (" +
            std::to_string(book.id) + ", '课本" + std::to_string(book.id) + "', " +
            sql::SqlTextLiteral(book.picurl) + ", " + sql::SqlTextLiteral(book.grade) + ", " +
            book.isDel + ");";
  }
  return text;
}

// What a probe listing only BOOK_ID prints for ids.
std::string ListedIds(const std::vector<int>& ids) {
  // The heading comes first even when ids is empty, which is what a panel prints with no BOOK_INFO
  // rows.
  std::string text = ProbeHeading(ProbeEncoding::kAnsi);
  for (int id : ids) text += "BOOK_INFO{BOOK_ID=[" + std::to_string(id) + "]\n}\n";
  return text;
}

// The three textbook panels; the phonics panel is tested on its own.
const char* const kPanels[] = {"right_selectmaterial.tpl", "right_selectmaterialExt.tpl",
                               "right_selectmaterialExercise.tpl"};

class MaterialChooserTest : public testsupport::PageFixture {
 protected:
  // Probes every panel with the ids of its rows only.
  void writeIdProbes() {
    for (const char* panel : kPanels) writeProbe(panel, {}, {{"BOOK_INFO", {"BOOK_ID"}}});
  }
  // Probes panel with every cell of its rows.
  void writeFullProbe(const std::string& panel) {
    writeProbe(panel, {},
               {{"BOOK_INFO",
                 {"BOOK_ID", "BOOK_NAME", "GRADE_NAME", "BOOK_HAS_PIC", "BOOK_IMG_LOCAL",
                  "BOOK_IMG_WEB"}}});
  }
  // The engine keeps the grade name in ANSI, so the UTF-8 test text is converted first.
  void setUserGrade(const std::string& utf8) {
    engine_.setCurUserGradeName(core::Utf8ToAnsi(utf8));
  }
};

TEST_F(MaterialChooserTest, GradeTabsSelectTheirGradeOtherPairsTheUsersOwn) {
  testsupport::SqlTrace trace;  // before the database opens, so that its statements are seen
  openUserDatabase(7);
  // Book 8 is deleted and book 9 has a null isDel. Neither is ever listed, since a null does not
  // satisfy "isDel <> 1".
  seed(InsertBooks({{1, "一年级"},
                    {2, "高二"},
                    {3, "七年级"},
                    {4, "三年级"},
                    {5, ""},
                    {6, "六年级"},
                    {7, "高三"},
                    {8, "一年级", "", "1"},
                    {9, "一年级", "", "NULL"}}));
  writeIdProbes();
  // Stage 3 holds grades 1 to 6, stage 2 grades 7 to 9, and stage 1 grades 10 to 12. A missing or
  // non-numeric pair counts as the first tab. For example, stageId=1&gradeId=2 gives grade 10+2-1
  // = 11, 高二, while stageId=3&gradeId=7 is past stage 3's six grades and falls back to the user's
  // 三年级. The last case has no user grade either, so books 1 to 7 are listed.
  const struct {
    const char* query;
    const char* userGrade;
    const char* grade;  // the grade the statement selects; "" for none
    std::vector<int> listed;
  } cases[] = {
      {"", "三年级", "一年级", {1}},
      {"stageId=&gradeId=x", "三年级", "一年级", {1}},
      {"stageId=3&gradeId=1", "高二", "一年级", {1}},
      {"stageId=3&gradeId=6", "三年级", "六年级", {6}},
      {"stageId=1&gradeId=2", "三年级", "高二", {2}},
      {"stageId=1&gradeId=3", "三年级", "高三", {7}},
      {"stageId=2&gradeId=1", "三年级", "七年级", {3}},
      {"stageId=3&gradeId=7", "三年级", "三年级", {4}},
      {"stageId=2&gradeId=4", "三年级", "三年级", {4}},
      {"stageId=1&gradeId=4", "三年级", "三年级", {4}},
      {"stageId=4&gradeId=1", "三年级", "三年级", {4}},
      {"stageId=0&gradeId=2", "三年级", "三年级", {4}},
      {"stageId=3&gradeId=0", "三年级", "三年级", {4}},
      {"stageId=3&gradeId=7", "", "", {1, 2, 3, 4, 5, 6, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.query) + " user " + c.userGrade);
    setUserGrade(c.userGrade);
    trace.clear();
    EXPECT_EQ(render("right_selectmaterial.tpl", c.query), ListedIds(c.listed));
    // An empty grade leaves only the isDel condition; otherwise the grade comparison comes first.
    const std::string condition =
        *c.grade == '\0' ? std::string("isDel <> 1")
                         : "gradeName == '" + std::string(c.grade) + "' AND isDel <> 1";
    // Exactly one statement per render.
    EXPECT_EQ(trace.statements(),
              std::vector<std::string>{"select * from ovt_bookcatalog where " + condition});
  }
}

TEST_F(MaterialChooserTest, AQuoteInTheUsersGradeStaysInsideTheLiteral) {
  // A grade holding quotes, reached through the user's grade because the pair 9/9 selects no tab.
  const std::string grade = "高一' OR '1'='1";
  testsupport::SqlTrace trace;
  openUserDatabase(7);
  seed(InsertBooks({{1, "高一"}, {2, grade}, {3, ""}}));
  writeIdProbes();
  setUserGrade(grade);
  trace.clear();
  EXPECT_EQ(render("right_selectmaterial.tpl", "stageId=9&gradeId=9"), ListedIds({2}));
  // Each quote is doubled, so the whole text is compared with gradeName and only book 2 matches.
  EXPECT_EQ(trace.statements(),
            std::vector<std::string>{"select * from ovt_bookcatalog where gradeName == "
                                     "'高一'' OR ''1''=''1' AND isDel <> 1"});
}

TEST_F(MaterialChooserTest, CoversComeFromTheCacheOfThePanelsFolderOrTheServer) {
  // Starts with the PNG file signature, so the cached ok.png counts as a picture; err.jpg holds
  // HTML instead.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8);
  folder_.write("activity_img_dl/book/ok.png", png);
  folder_.write("activity_img_dl/book/err.jpg", "<html>404 Not Found</html>");
  openUserDatabase(7);
  seed(InsertBooks({{1, "一年级", "upload/a/b.jpg"},
                    {2, "一年级", ""},
                    {3, "一年级", "http://cdn.test/x/err.jpg"},
                    {4, "一年级", "upload/ok.png"}}));
  // Only books 1 and 4 are in the word-exercise catalogue of the system database.
  seedSystem("insert into ovt_wordExBookCatalog (bookId, bookName) values (1, 'a'), (4, 'b');");
  writeFullProbe("right_selectmaterial.tpl");
  writeFullProbe("right_selectmaterialExt.tpl");

  const auto row = [](int id, const std::string& hasPic, const std::string& local,
                      const std::string& web) {
    return "BOOK_INFO{BOOK_ID=[" + std::to_string(id) + "]\nBOOK_NAME=[" +
           core::Utf8ToAnsi("课本" + std::to_string(id)) + "]\nGRADE_NAME=[" +
           core::Utf8ToAnsi("一年级") + "]\nBOOK_HAS_PIC=[" + hasPic + "]\nBOOK_IMG_LOCAL=[" +
           local + "]\nBOOK_IMG_WEB=[" + web + "]\n}\n";
  };
  const std::string server = testsupport::kPageTestServerUrl;
  // Book 1's relative picurl gives a local path by file name in the book folder, not cached, plus
  // the server address. Book 2 has no picurl and gets empty cells. Book 3 keeps its full address,
  // and its cached file is no picture, so BOOK_HAS_PIC stays 0. Book 4's cached picture gives 1
  // and no web address.
  EXPECT_EQ(render("right_selectmaterial.tpl"),
            ProbeHeading(ProbeEncoding::kAnsi) +
                row(1, "0", "../activity_img_dl/book/b.jpg", server + "upload/a/b.jpg") +
                row(2, "0", "", "") +
                row(3, "0", "../activity_img_dl/book/err.jpg", "http://cdn.test/x/err.jpg") +
                row(4, "1", "../activity_img_dl/book/ok.png", ""));
  // The word-exercise panel looks in its own folder, where ok.png is not cached.
  EXPECT_EQ(render("right_selectmaterialExt.tpl"),
            ProbeHeading(ProbeEncoding::kAnsi) +
                row(1, "0", "../activity_img_dl/bookext/b.jpg", server + "upload/a/b.jpg") +
                row(4, "0", "../activity_img_dl/bookext/ok.png", server + "upload/ok.png"));
}

TEST_F(MaterialChooserTest, TheExtPanelOffersOnlyWordExerciseBooks) {
  openUserDatabase(7);
  // Book 4 is deleted in the catalogue.
  seed(InsertBooks({{1, "一年级"}, {2, "一年级"}, {3, "一年级"}, {4, "一年级", "", "1"}}));
  writeIdProbes();
  // No word-exercise rows yet, so the panel lists nothing.
  EXPECT_EQ(render("right_selectmaterialExt.tpl"), ListedIds({}));

  seedSystem(
      "insert into ovt_wordExBookCatalog (bookId, bookName) values (3, 'a'), (2, 'b'), (3, 'c'), "
      "(4, 'd'), (9, 'e');");
  // Book 3, listed twice, appears once. Book 4 stays out as deleted and book 9 as absent from the
  // catalogue. Book 2 comes before book 3 even though book 3 was inserted first.
  EXPECT_EQ(render("right_selectmaterialExt.tpl"), ListedIds({2, 3}));
}

TEST_F(MaterialChooserTest, TheExtPanelAnswersNothingWithoutTheSystemDatabase) {
  // A sys.db that holds no database makes the system database unreadable.
  folder_.write("sys.db", "not a database\n");
  openUserDatabase(7);
  seed(InsertBooks({{1, "一年级"}}));
  writeIdProbes();
  // The whole page is the empty text, not a heading without rows.
  EXPECT_EQ(render("right_selectmaterialExt.tpl"), "");
  // The other panels do not read it.
  EXPECT_EQ(render("right_selectmaterial.tpl"), ListedIds({1}));
}

TEST_F(MaterialChooserTest, TheExercisePanelOffersTheExercisesNotDeleted) {
  openUserDatabase(7);
  seed(InsertBooks({{1, "一年级"}, {2, "一年级"}, {3, "一年级"}, {4, "一年级", "", "1"}}));
  // Book 1 is kept, 2 is deleted in the list, 4 is deleted in the catalogue, 9 is absent from the
  // catalogue, and 3 is inserted without isDel.
  seed(
      "insert into ovt_bookexercise (bookId, isDel) values (1, 0), (2, 1), (4, 0), (9, 0);"
      "insert into ovt_bookexercise (bookId) values (3);");
  writeIdProbes();
  // Only book 1 is both offered and not deleted.
  EXPECT_EQ(render("right_selectmaterialExercise.tpl"), ListedIds({1}));

  // An unreadable exercise list offers nothing but does not fail the page.
  seed("drop table ovt_bookexercise;");
  // The heading without rows, rather than the empty text.
  EXPECT_EQ(render("right_selectmaterialExercise.tpl"), ListedIds({}));
}

TEST_F(MaterialChooserTest, ABrokenCatalogueAnswersNothingAndNoUserListsNothing) {
  seedSystem("insert into ovt_wordExBookCatalog (bookId, bookName) values (1, 'a');");
  writeIdProbes();
  // No user database is open yet, so each panel prints its heading without rows.
  for (const char* panel : kPanels) {
    SCOPED_TRACE(panel);
    EXPECT_EQ(render(panel), ListedIds({}));
  }
  openUserDatabase(7);
  // Book 1 is also offered by the word-exercise catalogue and the exercise list, so all three
  // panels list it.
  seed(InsertBooks({{1, "一年级"}}) +
       "insert into ovt_bookexercise (bookId, isDel) values (1, 0);");
  for (const char* panel : kPanels) {
    SCOPED_TRACE(panel);
    EXPECT_EQ(render(panel), ListedIds({1}));
  }
  // Without the catalogue, each panel answers the empty text.
  seed("drop table ovt_bookcatalog;");
  for (const char* panel : kPanels) {
    SCOPED_TRACE(panel);
    EXPECT_EQ(render(panel), "");
  }
}

TEST_F(MaterialChooserTest, ThePhonicsPanelListsEveryPhonicsBookNotDeletedWithItsCover) {
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8);
  folder_.write("activity_img_dl/phonics/ok.png", png);
  folder_.write("activity_img_dl/book/b.jpg", png);  // the textbook folder is not looked at
  testsupport::SqlTrace trace;
  openUserDatabase(7);
  setUserGrade("一年级");  // not read: the phonics books have no grade tabs
  // Book 9 sits in the textbook catalogue and is not listed here. Among the phonics books, 2 is
  // deleted and 3 has a null isDel, so 1, 4 and 5 are listed.
  seed(InsertBooks({{9, "一年级"}}) +
       "insert into ovt_phonicscatalog (bookId, bookName, picurl, gradeName, isDel) values "
       "(1, '拼读1', 'upload/a/b.jpg', '高三', 0), (2, '拼读2', 'http://x/ok.png', '', 1), "
       "(3, '拼读3', 'http://x/ok.png', NULL, NULL), (4, '拼读4', 'http://x/ok.png', NULL, 0), "
       "(5, '拼读5', '', '一年级', 0);");
  writeProbe("right_selectmaterialPhonics.tpl", {},
             {{"BOOK_INFO",
               {"BOOK_ID", "BOOK_NAME", "GRADE_NAME", "BOOK_HAS_PIC", "BOOK_IMG_LOCAL",
                "BOOK_IMG_WEB"}}});
  // No GRADE_NAME line, since the phonics panel sets no grade cell even though the probe asks for
  // one.
  const auto row = [](int id, const std::string& hasPic, const std::string& local,
                      const std::string& web) {
    return "BOOK_INFO{BOOK_ID=[" + std::to_string(id) + "]\nBOOK_NAME=[" +
           core::Utf8ToAnsi("拼读" + std::to_string(id)) + "]\nBOOK_HAS_PIC=[" + hasPic +
           "]\nBOOK_IMG_LOCAL=[" + local + "]\nBOOK_IMG_WEB=[" + web + "]\n}\n";
  };
  trace.clear();
  // The stage and grade in the query change nothing here.
  EXPECT_EQ(render("right_selectmaterialPhonics.tpl", "stageId=3&gradeId=1"),
            ProbeHeading(ProbeEncoding::kAnsi) +
                row(1, "0", "../activity_img_dl/phonics/b.jpg",
                    std::string(testsupport::kPageTestServerUrl) + "upload/a/b.jpg") +
                row(4, "1", "../activity_img_dl/phonics/ok.png", "") + row(5, "0", "", ""));
  // One statement, with no grade condition.
  EXPECT_EQ(trace.statements(),
            std::vector<std::string>{"select * from ovt_phonicscatalog where isDel <> 1"});

  seed("delete from ovt_phonicscatalog;");
  // An empty catalogue gives the heading without rows.
  EXPECT_EQ(render("right_selectmaterialPhonics.tpl"), ListedIds({}));
}

}  // namespace material_chooser_test
}  // namespace pages
