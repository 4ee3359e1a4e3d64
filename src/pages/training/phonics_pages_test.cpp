/*
 * Tests for the phonics pages. Each test renders a page through the page fixture against a probe
 * template and compares the whole output text. Judging by the expected texts, a probe prints a
 * heading, then one "NAME=[value]" line for each listed variable that is set, then each row of a
 * listed loop as "NAME{...}". The builders Lesson, Unit and Array write the stored "lessonList"
 * JSON, and addBook and logInWithBook seed the databases. PhonicsCourseTest covers the book page
 * and the lesson frame. PhonicsUnitTest adds list.xml files of unit 7 of type 14 for the unit
 * frames and the exercise data.
 */
#include "pages/training/phonics_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/engine_units.h"
#include "core/text.h"
#include "db/sql_text.h"
#include "tests/support/page_fixture.h"
#include "tests/support/sql_trace.h"

// A namespace of its own: the folder's test files are compiled together in batches.
namespace pages {
namespace phonics_pages_test {

using testsupport::ProbeEncoding;
using testsupport::ProbeHeading;

// "乗" is 0x81 0x5C in the ANSI code page: its second byte is the backslash.
constexpr char kBackslashCharacter[] = "乗";

// A function, not a namespace-scope constant: converting during static initialisation would run
// before the code-page setting exists and leave this thread's converters wrong.
std::string Heading() { return ProbeHeading(ProbeEncoding::kAnsi); }

// A probe line "NAME=[value]\n" with value given in UTF-8.
std::string Line(const std::string& name, const std::string& utf8) {
  // Page texts come out in the page's encoding, so the expected value is converted to the ANSI
  // code page here. Data below skips this, because LIST_XMLDATA stays in UTF-8.
  return name + "=[" + core::Utf8ToAnsi(utf8) + "]\n";
}

// A lesson object of a stored lessonList: lesson k has the id 10 + k, "lessonNo" "Lk" and the
// name "第k课"; units is the text of its "unitList" array.
std::string Lesson(int k, const std::string& units = "[]") {
  // For example, Lesson(2) gives {"lessonId":12,"lessonNo":"L2","lessonName":"第2课","unitList":[]},
  // and the page shows that lesson as id 12, number "L2".
  return "{\"lessonId\":" + std::to_string(10 + k) + ",\"lessonNo\":\"L" + std::to_string(k) +
         "\",\"lessonName\":\"第" + std::to_string(k) + "课\",\"unitList\":" + units + "}";
}

// A unit object of a unitList.
std::string Unit(int id, int type, const std::string& picurl = "",
                 const std::string& zipFile = "/zip/u.zip") {
  // picurl and zipFile are pasted in unescaped, so a value holding a quote or a backslash would
  // change the JSON rather than the text.
  return "{\"unitId\":" + std::to_string(id) + ",\"unitType\":" + std::to_string(type) +
         ",\"unitName\":\"单元" + std::to_string(id) + "\",\"picurl\":\"" + picurl +
         "\",\"zipFile\":\"" + zipFile + "\"}";
}

// The JSON array of the elements.
std::string Array(const std::vector<std::string>& elements) {
  std::string text = "[";
  // A comma goes before every element but the first, since only then is the text longer than "[".
  // So {"a","b"} gives "[a,b]" and no elements give "[]".
  for (const std::string& element : elements) text += (text.size() > 1 ? "," : "") + element;
  return text + "]";
}

class PhonicsCourseTest : public testsupport::PageFixture {
 protected:
  // Logs user 7 in with bookId as the current phonics book.
  void logInWithBook(int bookId) {
    // The user database holds the catalogue rows that seed writes. The system database holds
    // ovt_user_ext, from which the book page takes the current book.
    openUserDatabase(7);
    seedSystem("insert into ovt_user_ext (userId, curBookPhonicsId) values (7, " +
               std::to_string(bookId) + ");");
  }
  // Adds a row to ovt_phonicscatalog; texts in UTF-8, isDel as SQL ("0", "1", "NULL").
  void addBook(int id, const std::string& lessonList, const std::string& picurl = "",
               const std::string& isDel = "0") {
    // isDel is pasted as raw SQL, so "NULL" stores a real NULL rather than text. The book's name
    // is always "自然拼读" followed by its id.
    seed("insert into ovt_phonicscatalog (bookId, bookName, picurl, lessonList, isDel) values (" +
         std::to_string(id) + ", '自然拼读" + std::to_string(id) + "', " +
         sql::SqlTextLiteral(picurl) + ", " + sql::SqlTextLiteral(lessonList) + ", " + isDel +
         ");");
  }
  void writeCourseProbe() {
    // The scalar variables come first, then the LESSON_INFO loop with every cell LessonRows can
    // set.
    writeProbe("main_phonics.tpl",
               {"BOOK_ID", "BOOK_NAME", "BOOK_HAS_PIC", "BOOK_IMG_LOCAL", "BOOK_IMG_WEB"},
               {{"LESSON_INFO",
                 {"LESSON_ID_1", "LESSON_NO_1", "LESSON_NAME_1", "LESSON_ID_2", "LESSON_NO_2",
                  "LESSON_NAME_2", "LESSON_ID_3", "LESSON_NO_3", "LESSON_NAME_3", "HAS_ROW_2",
                  "HAS_ROW_3"}}});
  }
  void writeLessonProbe() {
    // All four unit lists share the same six cells, which are the ones UnitRow sets.
    writeProbe("main_phonics_ifm.tpl",
               {"BOOK_ID", "LESSON_ID", "LESSON_NO", "INFOA_NORESULT", "INFOB_NORESULT",
                "INFOC_NORESULT", "INFOD_NORESULT"},
               {{"UNIT_INFO_A", kUnitCells},
                {"UNIT_INFO_B", kUnitCells},
                {"UNIT_INFO_C", kUnitCells},
                {"UNIT_INFO_D", kUnitCells}});
  }

  const std::vector<std::string> kUnitCells = {"UNIT_ID",  "UNIT_TYPE",    "UNIT_NAME",
                                               "UNIT_PIC", "UNIT_ZIPFILE", "UNIT_ZIP_STATUS"};
};

// The course probe's text for book 3 ("自然拼读3", no cover) with rows.
std::string CourseOfBook3(const std::string& rows) {
  // Book 3 has no picurl here, so the picture variables keep the defaults set before the database
  // is read: no picture and two empty addresses.
  return Heading() + Line("BOOK_ID", "3") + Line("BOOK_NAME", "自然拼读3") +
         Line("BOOK_HAS_PIC", "0") + Line("BOOK_IMG_LOCAL", "") + Line("BOOK_IMG_WEB", "") +
         rows;
}

// A LESSON_INFO row holding the lessons k1, k2, k3 of Lesson() in its three positions.
std::string LessonRow(int k1, int k2, int k3, bool has2, bool has3) {
  // All three positions are always written. This matches every row after a full first row, where
  // the positions a short last row leaves unfilled still hold the lessons of the row before.
  std::string row = "LESSON_INFO{";
  int position = 1;
  for (int k : {k1, k2, k3}) {
    const std::string n = std::to_string(position++);
    row += Line("LESSON_ID_" + n, std::to_string(10 + k)) +
           Line("LESSON_NO_" + n, "L" + std::to_string(k)) +
           Line("LESSON_NAME_" + n, "第" + std::to_string(k) + "课");
  }
  return row + Line("HAS_ROW_2", has2 ? "1" : "0") + Line("HAS_ROW_3", has3 ? "1" : "0") + "}\n";
}

// Traced for four lessons: lesson 4 lands in position 1. That resets HAS_ROW_2 and HAS_ROW_3 to
// false, and the row is pushed as the last one with lessons 2 and 3 still in positions 2 and 3.
// With five lessons, lesson 5 sets HAS_ROW_2 again, while HAS_ROW_3 stays false from the reset.
TEST_F(PhonicsCourseTest, LessonsGoThreeToARowAndAShortRowKeepsThePreviousLessons) {
  logInWithBook(3);
  writeCourseProbe();
  // A short first row has never held anything in its unfilled positions.
  const std::string firstOfTwo = "LESSON_INFO{" + Line("LESSON_ID_1", "11") +
                                 Line("LESSON_NO_1", "L1") + Line("LESSON_NAME_1", "第1课") +
                                 Line("LESSON_ID_2", "12") + Line("LESSON_NO_2", "L2") +
                                 Line("LESSON_NAME_2", "第2课") + Line("HAS_ROW_2", "1") +
                                 Line("HAS_ROW_3", "0") + "}\n";
  const struct {
    int lessons;
    std::string rows;
  } cases[] = {
      {0, ""},
      {2, firstOfTwo},
      {3, LessonRow(1, 2, 3, true, true)},
      {4, LessonRow(1, 2, 3, true, true) + LessonRow(4, 2, 3, false, false)},
      {5, LessonRow(1, 2, 3, true, true) + LessonRow(4, 5, 3, true, false)},
      {6, LessonRow(1, 2, 3, true, true) + LessonRow(4, 5, 6, true, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lessons);
    std::vector<std::string> lessons;
    for (int k = 1; k <= c.lessons; ++k) lessons.push_back(Lesson(k));
    // Every case starts from an empty table, so the catalogue read finds only this case's row of
    // book 3.
    seed("delete from ovt_phonicscatalog;");
    addBook(3, Array(lessons));
    EXPECT_EQ(render("main_phonics.tpl"), CourseOfBook3(c.rows));
  }
}

TEST_F(PhonicsCourseTest, LessonListsAreParsedAsStoredAndMalformedLessonsPassedOver) {
  logInWithBook(3);
  writeCourseProbe();
  // Parsed as UTF-8 before conversion, this name reaches the page intact. Converted first, its
  // second byte would escape the closing quote.
  const std::string named = std::string("{\"lessonId\":12,\"lessonNo\":\"L2\",\"lessonName\":\"") +
                            kBackslashCharacter + "\"}";
  const struct {
    const char* label;
    std::string lessonList;
    std::string rows;
  } cases[] = {
      {"a name whose second byte is a backslash",
       Array({Lesson(1), "{\"lessonId\":\"2\",\"lessonNo\":\"L2\",\"lessonName\":\"x\"}",
              "{\"lessonNo\":\"L2\",\"lessonName\":\"x\"}",
              "{\"lessonId\":2,\"lessonNo\":2,\"lessonName\":\"x\"}",
              "{\"lessonId\":2,\"lessonNo\":\"L2\"}", "{\"lessonId\":2.5,\"lessonNo\":\"L2\",\"lessonName\":\"x\"}",
              "7", named}),
       "LESSON_INFO{" + Line("LESSON_ID_1", "11") + Line("LESSON_NO_1", "L1") +
           Line("LESSON_NAME_1", "第1课") + Line("LESSON_ID_2", "12") + Line("LESSON_NO_2", "L2") +
           Line("LESSON_NAME_2", kBackslashCharacter) + Line("HAS_ROW_2", "1") +
           Line("HAS_ROW_3", "0") + "}\n"},
      {"not JSON", "[" + Lesson(1), ""},
      {"an object", Lesson(1), ""},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    seed("delete from ovt_phonicscatalog;");
    addBook(3, c.lessonList);
    EXPECT_EQ(render("main_phonics.tpl"), CourseOfBook3(c.rows));
  }
}

TEST_F(PhonicsCourseTest, TheCoverComesFromThePhonicsCacheOrTheServer) {
  // The eight-byte PNG file signature, enough for ok.png and b.jpg to count as cached pictures.
  // err.jpg holds an HTML text instead.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8);
  folder_.write("activity_img_dl/phonics/ok.png", png);
  folder_.write("activity_img_dl/phonics/err.jpg", "<html>404 Not Found</html>");
  folder_.write("activity_img_dl/book/b.jpg", png);  // another folder's cache
  logInWithBook(3);
  addBook(3, "[]");
  writeProbe("main_phonics.tpl", {"BOOK_HAS_PIC", "BOOK_IMG_LOCAL", "BOOK_IMG_WEB"});
  const std::string server = testsupport::kPageTestServerUrl;
  const struct {
    const char* picurl;
    const char* hasPic;
    std::string local;
    std::string web;
  } cases[] = {
      {"upload/p/b.jpg", "0", "../activity_img_dl/phonics/b.jpg", server + "upload/p/b.jpg"},
      {"http://cdn.test/x/ok.png", "1", "../activity_img_dl/phonics/ok.png", ""},
      {"up/ok.png", "1", "../activity_img_dl/phonics/ok.png", ""},
      {"cdn/?u=http://cdn.test\\c.jpg", "0", "../activity_img_dl/phonics/c.jpg",
       "cdn/?u=http://cdn.test\\c.jpg"},
      {"https://cdn.test/d.jpg", "0", "../activity_img_dl/phonics/d.jpg",
       server + "https://cdn.test/d.jpg"},
      {"http://cdn.test/err.jpg", "0", "../activity_img_dl/phonics/err.jpg",
       "http://cdn.test/err.jpg"},
      {"", "0", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picurl);
    // The table holds only book 3, so this changes just its cover.
    seed("update ovt_phonicscatalog set picurl = " + sql::SqlTextLiteral(c.picurl) + ";");
    EXPECT_EQ(render("main_phonics.tpl"), Heading() + Line("BOOK_HAS_PIC", c.hasPic) +
                                              Line("BOOK_IMG_LOCAL", c.local) +
                                              Line("BOOK_IMG_WEB", c.web));
  }
}

TEST_F(PhonicsCourseTest, OnlyTheCurrentBooksRowNotDeletedIsRead) {
  testsupport::SqlTrace trace;  // before the databases open, so that their statements are seen
  logInWithBook(5);
  // Book 5, the current one, has no row. Book 4 is deleted. Book 6 has isDel NULL, and in SQL
  // "NULL <> 1" is not true, so "isDel <> 1" rejects that row as well.
  addBook(3, Array({Lesson(1)}), "http://cdn.test/a.jpg");
  addBook(4, Array({Lesson(1)}), "http://cdn.test/a.jpg", "1");
  addBook(6, Array({Lesson(1)}), "http://cdn.test/a.jpg", "NULL");
  writeCourseProbe();
  // The page as it stands with no catalogue row found: BOOK_ID set and BOOK_NAME absent.
  const auto defaults = [&](int bookId) {
    return Heading() + Line("BOOK_ID", std::to_string(bookId)) + Line("BOOK_HAS_PIC", "0") +
           Line("BOOK_IMG_LOCAL", "") + Line("BOOK_IMG_WEB", "");
  };
  // Takes the statements that name the catalogue table and clears the trace, so that each render
  // is counted on its own.
  const auto catalogueReads = [&] {
    std::vector<std::string> reads;
    for (const std::string& statement : trace.statements()) {
      if (statement.find("ovt_phonicscatalog") != std::string::npos) reads.push_back(statement);
    }
    trace.clear();
    return reads;
  };
  for (int bookId : {5, 4, 6}) {
    SCOPED_TRACE(bookId);
    seedSystem("update ovt_user_ext set curBookPhonicsId = " + std::to_string(bookId) + ";");
    trace.clear();
    EXPECT_EQ(render("main_phonics.tpl"), defaults(bookId));
    // Exactly one read per render, built from ReadPhonicsBook's condition with the book's id.
    EXPECT_EQ(catalogueReads(),
              std::vector<std::string>{"select * from ovt_phonicscatalog where bookId == " +
                                       std::to_string(bookId) + " AND isDel <> 1"});
  }
  // Without a current book nothing is looked up.
  seedSystem("update ovt_user_ext set curBookPhonicsId = 0;");
  trace.clear();
  EXPECT_EQ(render("main_phonics.tpl"), defaults(0));
  EXPECT_EQ(catalogueReads(), std::vector<std::string>{});
}

// The resource base set here gives the download addresses, and the two package entries give the
// package states. Unit 103's entry yields "already_zipfile", while unit 104's entry yields
// "none_zipfile", as do the units without an entry.
TEST_F(PhonicsCourseTest, ALessonFrameSortsTheLessonsUnitsByType) {
  openUserDatabase(7);
  engine_.setOssInfo("id", "secret", "bucket", "http://res.test/r/");
  engine_.changeUnitPackages([&](core::UnitPackageMap& packages) {
    packages[{16, 103}] = {16, 103, "", true, 100};
    packages[{14, 104}] = {14, 104, "", false, 40};
  });
  // Unit 106 has type 12, outside 14 to 17, so it is left out. Units 101 and 104 are both of type
  // 14 and stay in lesson order in UNIT_INFO_A. An empty picurl becomes "images/muban_shu" plus
  // the type plus ".jpg".
  addBook(3, Array({Lesson(1, Array({Unit(101, 14, "http://cdn.test/u.jpg", "/z/101.zip"),
                                     Unit(102, 15, "", "z/102.zip"), Unit(103, 16),
                                     Unit(104, 14), Unit(105, 17), Unit(106, 12)}))}));
  writeLessonProbe();
  const auto unit = [](const std::string& list, int id, int type, const std::string& pic,
                       const std::string& zip, const std::string& status) {
    return list + "{" + Line("UNIT_ID", std::to_string(id)) +
           Line("UNIT_TYPE", std::to_string(type)) +
           Line("UNIT_NAME", "单元" + std::to_string(id)) + Line("UNIT_PIC", pic) +
           Line("UNIT_ZIPFILE", zip) + Line("UNIT_ZIP_STATUS", status) + "}\n";
  };
  // Each of the four lists has a unit, so every NORESULT marker is empty.
  EXPECT_EQ(
      render("main_phonics_ifm.tpl", "bookId=3&lessonId=11"),
      Heading() + Line("BOOK_ID", "3") + Line("LESSON_ID", "11") + Line("LESSON_NO", "L1") +
          Line("INFOA_NORESULT", "") + Line("INFOB_NORESULT", "") + Line("INFOC_NORESULT", "") +
          Line("INFOD_NORESULT", "") +
          unit("UNIT_INFO_A", 101, 14, "http://cdn.test/u.jpg", "http://res.test/r/z/101.zip",
               "none_zipfile") +
          unit("UNIT_INFO_A", 104, 14, "images/muban_shu14.jpg", "http://res.test/r/zip/u.zip",
               "none_zipfile") +
          unit("UNIT_INFO_B", 102, 15, "images/muban_shu15.jpg", "http://res.test/rz/102.zip",
               "none_zipfile") +
          unit("UNIT_INFO_C", 103, 16, "images/muban_shu16.jpg", "http://res.test/r/zip/u.zip",
               "already_zipfile") +
          unit("UNIT_INFO_D", 105, 17, "images/muban_shu17.jpg", "http://res.test/r/zip/u.zip",
               "none_zipfile"));
}

TEST_F(PhonicsCourseTest, TheQueryLessonSelectsItsUnitsAndLessonZeroTheFirst) {
  openUserDatabase(7);
  // Its number lessonNo makes ReadLessons pass this lesson over, even though it has the id 21 that
  // the first readable lesson also has.
  const std::string malformedLesson =
      "{\"lessonId\":21,\"lessonNo\":1,\"unitList\":" + Array({Unit(900, 14)}) + "}";
  // Lesson(11) appears twice, both with id 21, so the query for 21 collects units 1 and 2 and then
  // 6 and 7. Lesson(12), with id 22, keeps only unit 3: unit 4 has a text unitId and unit 5 lacks
  // picurl and zipFile. Lesson(13) has an object as its unitList, so it has no units.
  addBook(3, Array({malformedLesson, Lesson(11, Array({Unit(1, 14), Unit(2, 15)})),
                    Lesson(12, Array({Unit(3, 14), "{\"unitId\":\"4\",\"unitType\":14}",
                                      "{\"unitId\":5,\"unitType\":14,\"unitName\":\"n\"}"})),
                    Lesson(11, Array({Unit(6, 14), Unit(7, 17)})), Lesson(13, "{}")}));
  addBook(4, Array({Lesson(11, Array({Unit(8, 14)}))}), "", "1");
  writeProbe("main_phonics_ifm.tpl",
             {"BOOK_ID", "LESSON_ID", "LESSON_NO", "INFOA_NORESULT", "INFOB_NORESULT",
              "INFOC_NORESULT", "INFOD_NORESULT"},
             {{"UNIT_INFO_A", {"UNIT_ID"}},
              {"UNIT_INFO_B", {"UNIT_ID"}},
              {"UNIT_INFO_C", {"UNIT_ID"}},
              {"UNIT_INFO_D", {"UNIT_ID"}}});
  // markers has one character per list A to D, where '1' means the list has units. An empty
  // lessonNo leaves out the LESSON_NO line, because the page never set it.
  const auto frame = [](const std::string& bookId, const std::string& lessonId,
                        const std::string& lessonNo, const std::string& markers,
                        const std::string& units) {
    std::string text = Heading() + Line("BOOK_ID", bookId) + Line("LESSON_ID", lessonId);
    if (!lessonNo.empty()) text += Line("LESSON_NO", lessonNo);
    const char* letters = "ABCD";
    for (int i = 0; i < 4; ++i) {
      text += Line(std::string("INFO") + letters[i] + "_NORESULT",
                   markers[i] == '1' ? "" : "noresult");
    }
    return text + units;
  };
  const auto ids = [](const std::string& list, const std::vector<int>& unitIds) {
    std::string text;
    for (int id : unitIds) text += "UNIT_INFO_" + list + "{" + Line("UNIT_ID", std::to_string(id)) + "}\n";
    return text;
  };
  const struct {
    const char* query;
    std::string page;
  } cases[] = {
      // The first lesson that reads: the malformed one before it is passed over.
      {"bookId=3", frame("3", "21", "L11", "1101", ids("A", {1, 6}) + ids("B", {2}) +
                                                       ids("D", {7}))},
      {"bookId=3&lessonId=0", frame("3", "21", "L11", "1101",
                                    ids("A", {1, 6}) + ids("B", {2}) + ids("D", {7}))},
      {"bookId=3&lessonId=22", frame("3", "22", "L12", "1000", ids("A", {3}))},
      {"bookId=3&lessonId=23", frame("3", "23", "L13", "0000", "")},
      {"bookId=3&lessonId=99", frame("3", "99", "", "0000", "")},
      {"bookId=4&lessonId=21", frame("4", "21", "", "0000", "")},
      {"bookId=0&lessonId=21", frame("0", "21", "", "0000", "")},
      {"lessonId=x", frame("0", "0", "", "0000", "")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(render("main_phonics_ifm.tpl", c.query), c.page);
  }
}

TEST_F(PhonicsCourseTest, ADatabaseErrorAnswersNothingAndNoUserLeavesTheDefaults) {
  const std::vector<std::string> names = {"main_phonics.tpl", "main_phonics_ifm.tpl",
                                          "right_selectmaterialPhonics.tpl",
                                          "pop_selectbookPhonics_ifm.tpl"};
  writeCourseProbe();
  writeLessonProbe();
  writeProbe("right_selectmaterialPhonics.tpl", {}, {{"BOOK_INFO", {"BOOK_ID"}}});
  writeProbe("pop_selectbookPhonics_ifm.tpl", {}, {{"BOOK_INFO", {"BOOK_ID"}}});
  // With nobody logged in, only the book page sets anything: BOOK_ID (0) and the picture defaults,
  // which it sets outside the database read. The other three pages give the bare heading.
  const std::string noUser[] = {Heading() + Line("BOOK_ID", "0") + Line("BOOK_HAS_PIC", "0") +
                                    Line("BOOK_IMG_LOCAL", "") + Line("BOOK_IMG_WEB", ""),
                                Heading(), Heading(), Heading()};
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(render(names[i], "bookId=3&lessonId=11"), noUser[i]);
  }

  logInWithBook(3);
  addBook(3, Array({Lesson(1, Array({Unit(1, 14)}))}));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // Logged in with a row to read, each page sets something beyond the heading. This shows that
    // the empty answers below come from the error and not from a page that sets nothing.
    EXPECT_NE(render(name, "bookId=3&lessonId=11"), Heading());
  }
  // With the table gone, the catalogue read fails and every page answers the empty text rather
  // than a partly filled page.
  seed("drop table ovt_phonicscatalog;");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(render(name, "bookId=3&lessonId=11"), "");
  }
}

// --- The unit frames and the exercise data.

class PhonicsUnitTest : public PhonicsCourseTest {
 protected:
  // Writes the list.xml of unit 7 of type 14 with the body (UTF-8) inside its root element.
  void writeList(const std::string& body) {
    // This folder is the one the pages use for unitType 14 and unitId 7. The expected addresses
    // "../unit_zip_dl/14/7/..." point there.
    folder_.write("unit_zip_dl/14/7/list.xml",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<xml>" + body + "</xml>");
  }
  const std::vector<std::string> kFrameVariables = {"BOOK_ID",  "LESSON_ID", "LESSON_NO",
                                                    "_CALLER_", "UNIT_ID",   "UNIT_TYPE",
                                                    "PLAY_URL", "UNIT_TITLE"};
};

const char* const kFrameNames[] = {"pop_phonics_card.tpl",     "phonics_card.tpl",
                                   "pop_phonics_game.tpl",     "phonics_game.tpl",
                                   "pop_phonics_sentence.tpl", "phonics_sentence.tpl"};
const char* const kVideoNames[] = {"pop_phonics_video.tpl", "phonics_video.tpl"};
const char* const kDataNames[] = {"pop_phonics_card_ifm.tpl",     "phonics_card_ifm.tpl",
                                  "pop_phonics_game_ifm.tpl",     "phonics_game_ifm.tpl",
                                  "pop_phonics_sentence_ifm.tpl", "phonics_sentence_ifm.tpl"};

// An item element of a list.xml from its child elements, given as name/text pairs.
std::string Item(const std::vector<std::pair<std::string, std::string>>& children) {
  // Child texts are pasted in as they are, so they must already be XML text. The escaping test
  // relies on this by passing "&quot;".
  std::string text = "<item>";
  for (const auto& child : children) {
    text += "<" + child.first + ">" + child.second + "</" + child.first + ">";
  }
  return text + "</item>";
}

TEST_F(PhonicsUnitTest, FramesPassTheUnitOnAndShowTheLastLessonOfTheId) {
  openUserDatabase(7);
  // Of the lessons with id 11 the last readable one names the lesson: the one after it has no
  // text "lessonNo" and is passed over.
  addBook(3, Array({Lesson(1), Lesson(2), "{\"lessonId\":11,\"lessonNo\":\"第一课\"}",
                    "{\"lessonId\":11,\"lessonNo\":5}"}));
  writeList("<unitName>字母歌</unitName><playUrl>v.webm</playUrl>");
  // The unit frames repeat "007" and "main%2Fphonics" exactly as the query holds them, with no
  // number parsing or decoding.
  const std::string query = "caller=main%2Fphonics&unitId=007&unitType=14&bookId=3&lessonId=11";
  const std::string lesson = Heading() + Line("BOOK_ID", "3") + Line("LESSON_ID", "11") +
                             Line("LESSON_NO", "第一课") + Line("_CALLER_", "main%2Fphonics");
  for (const char* name : kFrameNames) {
    SCOPED_TRACE(name);
    writeProbe(name, kFrameVariables);
    EXPECT_EQ(render(name, query), lesson + Line("UNIT_ID", "007") + Line("UNIT_TYPE", "14"));
  }
  // The video frame names its package by the numbers (7, not 007) and shows the title as the
  // list holds it, in UTF-8.
  for (const char* name : kVideoNames) {
    SCOPED_TRACE(name);
    writeProbe(name, kFrameVariables);
    // The title line is written without Line because the video page leaves the list's UTF-8
    // unconverted.
    EXPECT_EQ(render(name, query),
              lesson + Line("PLAY_URL", "../unit_zip_dl/14/7/v.webm") + "UNIT_TITLE=[字母歌]\n");
  }
}

TEST_F(PhonicsUnitTest, TheLessonNumberIsLookedUpOnlyForPositiveIds) {
  testsupport::SqlTrace trace;  // before the database opens, so that its statements are seen
  openUserDatabase(7);
  addBook(3, Array({Lesson(1), Lesson(2)}));
  // Book 4 is deleted: a query for it is still read once but finds no row, so LESSON_NO stays "".
  addBook(4, Array({Lesson(1)}), "", "1");
  writeProbe("phonics_card.tpl", {"BOOK_ID", "LESSON_ID", "LESSON_NO"});
  const struct {
    const char* query;
    const char* bookId;
    const char* lessonId;
    const char* lessonNo;
    bool looksUp;
  } cases[] = {
      {"bookId=3&lessonId=12", "3", "12", "L2", true},
      {"bookId=3&lessonId=99", "3", "99", "", true},
      {"bookId=4&lessonId=11", "4", "11", "", true},  // deleted
      {"bookId=3&lessonId=0", "3", "0", "", false},   // not the first lesson
      {"bookId=3", "3", "0", "", false},
      {"bookId=3&lessonId=-11", "3", "-11", "", false},
      {"bookId=0&lessonId=11", "0", "11", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    trace.clear();
    EXPECT_EQ(render("phonics_card.tpl", c.query), Heading() + Line("BOOK_ID", c.bookId) +
                                                       Line("LESSON_ID", c.lessonId) +
                                                       Line("LESSON_NO", c.lessonNo));
    size_t reads = 0;
    for (const std::string& statement : trace.statements()) {
      if (statement.find("ovt_phonicscatalog") != std::string::npos) ++reads;
    }
    EXPECT_EQ(reads, c.looksUp ? 1u : 0u);
  }
}

TEST_F(PhonicsUnitTest, FramesWithoutUserOrCatalogue) {
  const std::string query = "caller=c&unitId=7&unitType=14&bookId=3&lessonId=11";
  writeProbe("phonics_game.tpl", kFrameVariables);
  writeProbe("phonics_video.tpl", kFrameVariables);
  // Nobody logged in: no book or lesson, the rest as usual; no list file: an empty title and
  // address.
  EXPECT_EQ(render("phonics_game.tpl", query),
            Heading() + Line("_CALLER_", "c") + Line("UNIT_ID", "7") + Line("UNIT_TYPE", "14"));
  EXPECT_EQ(render("phonics_video.tpl", query),
            Heading() + Line("_CALLER_", "c") + Line("PLAY_URL", "") + Line("UNIT_TITLE", ""));

  // A database error answers nothing.
  openUserDatabase(7);
  // The video page reads its list file before the database. A readable list does not stop the
  // database error from emptying the answer.
  seed("drop table ovt_phonicscatalog;");
  writeList("<unitName>u</unitName><playUrl>v.webm</playUrl>");
  EXPECT_EQ(render("phonics_game.tpl", query), "");
  EXPECT_EQ(render("phonics_video.tpl", query), "");
}

TEST_F(PhonicsUnitTest, TheVideoFrameReadsWhatTheListFileHolds) {
  writeProbe("phonics_video.tpl", {"PLAY_URL", "UNIT_TITLE"});
  const struct {
    const char* label;
    std::string list;  // "" writes none
    std::string page;
  } cases[] = {
      {"no list", "", Line("PLAY_URL", "") + Line("UNIT_TITLE", "")},
      {"not well-formed", "<xml><unitName>u</xml>", Line("PLAY_URL", "") + Line("UNIT_TITLE", "")},
      {"no playUrl", "<xml><unitName>u</unitName></xml>",
       Line("PLAY_URL", "../unit_zip_dl/14/7/") + Line("UNIT_TITLE", "u")},
      {"another root", "<list><unitName>u</unitName><playUrl>v.webm</playUrl></list>",
       Line("PLAY_URL", "../unit_zip_dl/14/7/") + Line("UNIT_TITLE", "")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts without a list file. std::filesystem::remove returns false, without
    // throwing, when the file is absent.
    std::filesystem::remove(folder_.file("unit_zip_dl/14/7/list.xml"));
    if (!c.list.empty()) folder_.write("unit_zip_dl/14/7/list.xml", c.list);
    EXPECT_EQ(render("phonics_video.tpl", "unitId=7&unitType=14"), Heading() + c.page);
  }
}

// The probe line of LIST_XMLDATA: the JSON goes out as written, UTF-8 included.
std::string Data(const std::string& json) { return Heading() + "LIST_XMLDATA=[" + json + "]\n"; }

TEST_F(PhonicsUnitTest, CardDataCarryTextPictureAndSound) {
  // The second item's "x" sid comes out as 0. Its image "p1" is kept as it is, while "p1.png" gets
  // the package prefix. Sounds always end in ".wav": "s1.mp3" becomes "s1.wav", and an empty
  // playUrl becomes the prefix plus ".wav".
  writeList("<unitName>U1</unitName><items>" +
            Item({{"sid", "1"}, {"content", "cat"}, {"image", "p1.png"}, {"playUrl", "s1.mp3"}}) +
            Item({{"sid", "x"}, {"image", "p1"}}) + "</items>");
  for (const char* name : {"pop_phonics_card_ifm.tpl", "phonics_card_ifm.tpl"}) {
    SCOPED_TRACE(name);
    writeProbe(name, {"LIST_XMLDATA"});
    // The query's "007" is read as a number, so partId is 7. Card data carry layoutType and never
    // shuffle anything.
    EXPECT_EQ(render(name, "unitId=007&unitType=14"),
              Data("{\"partId\":7,\"partName\":\"U1\",\"grade\":\"*\",\"unitType\":14,"
                   "\"layoutType\":0,\"items\":["
                   "{\"sid\":1,\"content\":\"cat\",\"image\":\"../unit_zip_dl/14/7/p1.png\","
                   "\"playUrl\":\"../unit_zip_dl/14/7/s1.wav\"},"
                   "{\"sid\":0,\"content\":\"\",\"image\":\"p1\","
                   "\"playUrl\":\"../unit_zip_dl/14/7/.wav\"}]}"));
  }
}

// A rendering time whose generator shuffles three entries first into 2, 0, 1 and then, going
// on, into 1, 2, 0. Seeded again for the second, it would give 2, 0, 1 once more.
constexpr int64_t kShuffleTime = 1786000008;

TEST_F(PhonicsUnitTest, GameChoicesAndTheirSoundsShuffleInStep) {
  engine_.setLocalNow(kShuffleTime);
  // The first item is left out, so item 2 gets the generator's first order, 2, 0, 1. That gives "c
  // a b" and its sounds wc, wa, wb, each ending in ".wav". Item 3 gets the next order, 1, 2, 0,
  // which gives "y z x". Item 4 has no choices: it gets empty choices and choiceAudios, not left
  // out, because zero equals zero.
  writeList("<unitName>U1</unitName><items>" +
            // Three choices and two sounds: left out before anything is drawn for it.
            Item({{"sid", "1"}, {"choices", "a b c"}, {"choiceWavs", "a.mp3 b.mp3"}}) +
            Item({{"sid", "2"},
                  {"content", "c"},
                  {"image", "p.png"},
                  {"playUrl", "s"},
                  {"choices", "a  b c"},
                  {"choiceWavs", "wa.mp3 wb wc.wav"}}) +
            Item({{"sid", "3"}, {"choices", "x y z"}, {"choiceWavs", "x y z"}}) +
            Item({{"sid", "4"}}) + "</items>");
  writeProbe("phonics_game_ifm.tpl", {"LIST_XMLDATA"});
  const std::string prefix = "../unit_zip_dl/14/7/";
  EXPECT_EQ(render("phonics_game_ifm.tpl", "unitId=7&unitType=14"),
            Data("{\"partId\":7,\"partName\":\"U1\",\"grade\":\"*\",\"unitType\":14,"
                 "\"content\":\"\",\"items\":["
                 "{\"sid\":2,\"content\":\"c\",\"image\":\"" +
                 prefix + "p.png\",\"playUrl\":\"" + prefix +
                 "s.wav\",\"choices\":\"c a b\",\"choiceAudios\":\"" + prefix + "wc.wav " + prefix +
                 "wa.wav " + prefix +
                 "wb.wav\"},"
                 "{\"sid\":3,\"content\":\"\",\"image\":\"\",\"playUrl\":\"" +
                 prefix + ".wav\",\"choices\":\"y z x\",\"choiceAudios\":\"" + prefix + "y.wav " +
                 prefix + "z.wav " + prefix +
                 "x.wav\"},"
                 "{\"sid\":4,\"content\":\"\",\"image\":\"\",\"playUrl\":\"" +
                 prefix + ".wav\",\"choices\":\"\",\"choiceAudios\":\"\"}]}"));
}

TEST_F(PhonicsUnitTest, SentenceWordsShuffleAndJoinWithSingleBlanks) {
  engine_.setLocalNow(kShuffleTime);
  writeList("<unitName>U1</unitName><items>" +
            Item({{"sid", "1"},
                  {"content", "I like cats"},
                  {"playUrl", "s1.mp3"},
                  {"choices", " I  like   cats "}}) +
            Item({{"sid", "2"}, {"choices", "a b c"}}) + Item({{"sid", "3"}}) + "</items>");
  writeProbe("phonics_sentence_ifm.tpl", {"LIST_XMLDATA"});
  EXPECT_EQ(render("phonics_sentence_ifm.tpl", "unitId=7&unitType=14"),
            Data("{\"partId\":7,\"partName\":\"U1\",\"grade\":\"*\",\"unitType\":14,"
                 "\"content\":\"\",\"items\":["
                 "{\"sid\":1,\"content\":\"I like cats\",\"choices\":\"cats I like\","
                 "\"playUrl\":\"../unit_zip_dl/14/7/s1.wav\"},"
                 "{\"sid\":2,\"content\":\"\",\"choices\":\"b c a\","
                 "\"playUrl\":\"../unit_zip_dl/14/7/.wav\"},"
                 "{\"sid\":3,\"content\":\"\",\"choices\":\"\","
                 "\"playUrl\":\"../unit_zip_dl/14/7/.wav\"}]}"));
}

TEST_F(PhonicsUnitTest, DataTextsAreEscapedForThePageScript) {
  // The XML entity "&quot;" arrives as a quote that JSON escapes as \". The backslash becomes \\.
  // Every apostrophe, in partName as well, becomes "&#39" only after the JSON is written.
  writeList("<unitName>字母 'A'</unitName><items>" +
            Item({{"sid", "1"}, {"content", "it's &quot;a&quot; \\ cat"}}) + "</items>");
  writeProbe("phonics_card_ifm.tpl", {"LIST_XMLDATA"});
  EXPECT_EQ(render("phonics_card_ifm.tpl", "unitId=7&unitType=14"),
            Data("{\"partId\":7,\"partName\":\"字母 &#39A&#39\",\"grade\":\"*\",\"unitType\":14,"
                 "\"layoutType\":0,\"items\":[{\"sid\":1,\"content\":\"it&#39s \\\"a\\\" \\\\ "
                 "cat\",\"image\":\"\",\"playUrl\":\"../unit_zip_dl/14/7/.wav\"}]}"));
}

TEST_F(PhonicsUnitTest, DataOfAMissingOrIncompleteList) {
  const struct {
    const char* label;
    std::string list;  // "" writes none
    const char* items;
  } cases[] = {
      {"no list", "", nullptr},
      {"not well-formed", "<xml><items></xml>", nullptr},
      {"no items", "<xml><unitName>U1</unitName></xml>", "U1"},
      {"another root", "<list><unitName>U1</unitName></list>", ""},
  };
  // kDataNames go in pairs of card, game and sentence, so i / 2 picks the head: layoutType for the
  // card pair and an empty content for the other two.
  const std::string heads[] = {"\"layoutType\":0", "\"content\":\"\"", "\"content\":\"\""};
  for (const auto& c : cases) {
    std::filesystem::remove(folder_.file("unit_zip_dl/14/7/list.xml"));
    if (!c.list.empty()) folder_.write("unit_zip_dl/14/7/list.xml", c.list);
    for (size_t i = 0; i < std::size(kDataNames); ++i) {
      SCOPED_TRACE(std::string(c.label) + " " + kDataNames[i]);
      writeProbe(kDataNames[i], {"LIST_XMLDATA"});
      // A missing or malformed list leaves LIST_XMLDATA unset, so only the heading shows. A
      // readable list without items still gives the object with an empty items array.
      const std::string page =
          c.items == nullptr
              ? Heading()
              : Data(std::string("{\"partId\":7,\"partName\":\"") + c.items +
                     "\",\"grade\":\"*\",\"unitType\":14," + heads[i / 2] + ",\"items\":[]}");
      EXPECT_EQ(render(kDataNames[i], "unitId=7&unitType=14"), page);
    }
  }
}

}  // namespace phonics_pages_test
}  // namespace pages
