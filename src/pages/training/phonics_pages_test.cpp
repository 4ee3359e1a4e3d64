#include "pages/training/phonics_pages.h"

#include <gtest/gtest.h>

#include <string>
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
  return name + "=[" + core::Utf8ToAnsi(utf8) + "]\n";
}

// A lesson object of a stored lessonList: lesson k has the id 10 + k, "lessonNo" "Lk" and the
// name "第k课"; units is the text of its "unitList" array.
std::string Lesson(int k, const std::string& units = "[]") {
  return "{\"lessonId\":" + std::to_string(10 + k) + ",\"lessonNo\":\"L" + std::to_string(k) +
         "\",\"lessonName\":\"第" + std::to_string(k) + "课\",\"unitList\":" + units + "}";
}

// A unit object of a unitList.
std::string Unit(int id, int type, const std::string& picurl = "",
                 const std::string& zipFile = "/zip/u.zip") {
  return "{\"unitId\":" + std::to_string(id) + ",\"unitType\":" + std::to_string(type) +
         ",\"unitName\":\"单元" + std::to_string(id) + "\",\"picurl\":\"" + picurl +
         "\",\"zipFile\":\"" + zipFile + "\"}";
}

// The JSON array of the elements.
std::string Array(const std::vector<std::string>& elements) {
  std::string text = "[";
  for (const std::string& element : elements) text += (text.size() > 1 ? "," : "") + element;
  return text + "]";
}

class PhonicsCourseTest : public testsupport::PageFixture {
 protected:
  // Logs user 7 in with bookId as the current phonics book.
  void logInWithBook(int bookId) {
    openUserDatabase(7);
    seedSystem("insert into ovt_user_ext (userId, curBookPhonicsId) values (7, " +
               std::to_string(bookId) + ");");
  }
  // Adds a row to ovt_phonicscatalog; texts in UTF-8, isDel as SQL ("0", "1", "NULL").
  void addBook(int id, const std::string& lessonList, const std::string& picurl = "",
               const std::string& isDel = "0") {
    seed("insert into ovt_phonicscatalog (bookId, bookName, picurl, lessonList, isDel) values (" +
         std::to_string(id) + ", '自然拼读" + std::to_string(id) + "', " +
         sql::SqlTextLiteral(picurl) + ", " + sql::SqlTextLiteral(lessonList) + ", " + isDel +
         ");");
  }
  void writeCourseProbe() {
    writeProbe("main_phonics.tpl",
               {"BOOK_ID", "BOOK_NAME", "BOOK_HAS_PIC", "BOOK_IMG_LOCAL", "BOOK_IMG_WEB"},
               {{"LESSON_INFO",
                 {"LESSON_ID_1", "LESSON_NO_1", "LESSON_NAME_1", "LESSON_ID_2", "LESSON_NO_2",
                  "LESSON_NAME_2", "LESSON_ID_3", "LESSON_NO_3", "LESSON_NAME_3", "HAS_ROW_2",
                  "HAS_ROW_3"}}});
  }
  void writeLessonProbe() {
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
  return Heading() + Line("BOOK_ID", "3") + Line("BOOK_NAME", "自然拼读3") +
         Line("BOOK_HAS_PIC", "0") + Line("BOOK_IMG_LOCAL", "") + Line("BOOK_IMG_WEB", "") +
         rows;
}

// A LESSON_INFO row holding the lessons k1, k2, k3 of Lesson() in its three positions.
std::string LessonRow(int k1, int k2, int k3, bool has2, bool has3) {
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
    seed("delete from ovt_phonicscatalog;");
    addBook(3, Array(lessons));
    EXPECT_EQ(render("main_phonics.tpl"), CourseOfBook3(c.rows));
  }
}

TEST_F(PhonicsCourseTest, LessonListsAreParsedAsStoredAndMalformedLessonsPassedOver) {
  logInWithBook(3);
  writeCourseProbe();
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
    seed("update ovt_phonicscatalog set picurl = " + sql::SqlTextLiteral(c.picurl) + ";");
    EXPECT_EQ(render("main_phonics.tpl"), Heading() + Line("BOOK_HAS_PIC", c.hasPic) +
                                              Line("BOOK_IMG_LOCAL", c.local) +
                                              Line("BOOK_IMG_WEB", c.web));
  }
}

TEST_F(PhonicsCourseTest, OnlyTheCurrentBooksRowNotDeletedIsRead) {
  testsupport::SqlTrace trace;  // before the databases open, so that their statements are seen
  logInWithBook(5);
  addBook(3, Array({Lesson(1)}), "http://cdn.test/a.jpg");
  addBook(4, Array({Lesson(1)}), "http://cdn.test/a.jpg", "1");
  addBook(6, Array({Lesson(1)}), "http://cdn.test/a.jpg", "NULL");
  writeCourseProbe();
  const auto defaults = [&](int bookId) {
    return Heading() + Line("BOOK_ID", std::to_string(bookId)) + Line("BOOK_HAS_PIC", "0") +
           Line("BOOK_IMG_LOCAL", "") + Line("BOOK_IMG_WEB", "");
  };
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

TEST_F(PhonicsCourseTest, ALessonFrameSortsTheLessonsUnitsByType) {
  openUserDatabase(7);
  engine_.setOssInfo("id", "secret", "bucket", "http://res.test/r/");
  engine_.changeUnitPackages([&](core::UnitPackageMap& packages) {
    packages[{16, 103}] = {16, 103, "", true, 100};
    packages[{14, 104}] = {14, 104, "", false, 40};
  });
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
  const std::string malformedLesson =
      "{\"lessonId\":21,\"lessonNo\":1,\"unitList\":" + Array({Unit(900, 14)}) + "}";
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
    EXPECT_NE(render(name, "bookId=3&lessonId=11"), Heading());
  }
  seed("drop table ovt_phonicscatalog;");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(render(name, "bookId=3&lessonId=11"), "");
  }
}

}  // namespace phonics_pages_test
}  // namespace pages
