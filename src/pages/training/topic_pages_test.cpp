/*
 * Exercises both topic pages through the page fixture. Each test opens a user database, seeds rows
 * of ovt_bookextcatalog with JSON lesson lists written in UTF-8, and writes a probe template under
 * the page's template name that prints the chosen variables and loop cells. It then renders and
 * compares what the probe printed. Expected texts go through Utf8ToAnsi because the pages hand the
 * template ANSI text. Where SqlTrace is used, it is cleared just before rendering, so only the
 * page's own statements are compared.
 */
#include "pages/training/topic_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/engine_units.h"
#include "core/text.h"
#include "db/sql_text.h"
#include "tests/support/page_fixture.h"
#include "tests/support/sql_trace.h"

// A namespace of its own: the folder's test files are compiled together in batches.
namespace pages {
namespace topic_pages_test {

using testsupport::ProbeLoopRows;
using testsupport::ProbeValues;
using Cells = std::map<std::string, std::string>;

// "乗" is 0x81 0x5C in the ANSI code page: its second byte is the backslash.
constexpr char kBackslashCharacter[] = "乗";

// Adds no escaping, so it only suits texts without quotes or backslashes, which is all the tests
// pass.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A JSON array of the elements.
std::string Array(const std::vector<std::string>& elements) {
  std::string text = "[";
  // The comma goes before every element but the first, so an empty vector gives "[]", a list that
  // parses and holds nothing.
  for (size_t i = 0; i < elements.size(); ++i) text += (i > 0 ? "," : "") + elements[i];
  return text + "]";
}

// A lesson object of a lessonList (UTF-8): lessonNo "L<id>", lessonName "第<id>课".
std::string Lesson(int id, const std::string& units = "[]") {
  // Lesson(3) gives lessonNo "L3" and lessonName "第3课"; the default unitList "[]" is a lesson with
  // no units, which the unit page shows with an empty list.
  const std::string n = std::to_string(id);
  return "{\"lessonId\":" + n + ",\"lessonNo\":\"L" + n + "\",\"lessonName\":\"第" + n +
         "课\",\"unitList\":" + units + "}";
}

// A unit object of a unitList: unitName "单元<id>".
std::string Unit(int id, int type, const std::string& picurl = "",
                 const std::string& zipFile = "zip/u.zip") {
  // The type is a parameter so that lists can mix type 1 units with units of other types, which
  // the unit page drops; an empty picurl makes a unit without a picture.
  return "{\"unitId\":" + std::to_string(id) + ",\"unitType\":" + std::to_string(type) +
         ",\"unitName\":\"单元" + std::to_string(id) + "\",\"picurl\":" + Quoted(picurl) +
         ",\"zipFile\":" + Quoted(zipFile) + "}";
}

// The lessons 1 .. count.
std::string Lessons(int count) {
  std::vector<std::string> lessons;
  // Lessons(0) is "[]", and ids start at 1, so the book-page cases can predict which lesson lands
  // in which position.
  for (int id = 1; id <= count; ++id) lessons.push_back(Lesson(id));
  return Array(lessons);
}

// The cells of a lesson at suffix n of a book-page row.
Cells LessonCells(int id, const std::string& n) {
  // Only the name needs converting: "L<id>" and the id are ASCII and read the same in either
  // encoding.
  return {{"LESSON_ID" + n, std::to_string(id)},
          {"LESSON_NO" + n, "L" + std::to_string(id)},
          {"LESSON_NAME" + n, core::Utf8ToAnsi("第" + std::to_string(id) + "课")}};
}

// The plain variables a probe printed: those before its loops.
Cells Variables(const std::string& output) {
  // Both loops are named with the suffix "_INFO", so the cut falls at whichever loop comes first;
  // with no loop printed, find gives npos and substr keeps the whole output.
  return ProbeValues(output.substr(0, output.find("_INFO{")));
}

Cells Merged(std::vector<Cells> parts) {
  // insert keeps an existing key, so if parts overlapped the earlier one would win; the tests only
  // merge parts with distinct keys.
  Cells all;
  for (const Cells& part : parts) all.insert(part.begin(), part.end());
  return all;
}

// The book page's plain variables, in the order the probe prints them.
const std::vector<std::string> kBookVariables = {"BOOK_ID", "BOOK_NAME", "BOOK_HAS_PIC",
                                                 "BOOK_IMG_LOCAL", "BOOK_IMG_WEB"};
// Every position's cells are printed, not only a row's own ones, so the tests can see the cells a
// short row keeps from the row before.
const std::vector<std::string> kLessonCells = {
    "LESSON_ID1", "LESSON_NO1", "LESSON_NAME1", "LESSON_ID2", "LESSON_NO2", "LESSON_NAME2",
    "LESSON_ID3", "LESSON_NO3", "LESSON_NAME3", "HAS_UN2",    "HAS_UN3"};
const std::vector<std::string> kUnitCells = {"UNIT_ID",      "UNIT_TYPE",      "UNIT_NAME",
                                             "UNIT_HAS_PIC", "UNIT_IMG_LOCAL", "UNIT_IMG_WEB",
                                             "UNIT_ZIPFILE", "UNIT_ZIP_STATUS"};

class TopicPagesTest : public testsupport::PageFixture {
 protected:
  // A row of ovt_bookextcatalog; lessonList as a JSON text (UTF-8), isDel as SQL.
  void addBook(int bookId, const std::string& lessonList, const std::string& picurl = "",
               const std::string& isDel = "0") {
    // Both texts go through SqlTextLiteral, but isDel is spliced in as SQL, so callers pass a
    // number such as "1".
    seed("insert into ovt_bookextcatalog (bookId, bookName, picurl, lessonList, isDel) values (" +
         std::to_string(bookId) + ", '专题" + std::to_string(bookId) + "', " +
         sql::SqlTextLiteral(picurl) + ", " + sql::SqlTextLiteral(lessonList) + ", " + isDel +
         ");");
  }
  void writeBookProbe() {
    writeProbe("main_topic.tpl", kBookVariables, {{"LESSON_INFO", kLessonCells}});
  }
  void writeUnitProbe() {
    writeProbe("main_topic_ifm.tpl",
               {"EVAL_STATE", "BOOK_ID", "LESSON_ID", "LESSON_NO", "INFOA_NORESULT"},
               {{"UNIT_INFO", kUnitCells}});
  }
  // The ids of the rows of UNIT_INFO that output printed.
  static std::vector<std::string> UnitIds(const std::string& output) {
    std::vector<std::string> ids;
    // at() throws on a row without UNIT_ID, which fails the test instead of adding an empty id.
    for (const Cells& row : ProbeLoopRows(output, "UNIT_INFO")) ids.push_back(row.at("UNIT_ID"));
    return ids;
  }
};

// With five lessons, the second row starts at lesson 4, takes lesson 5 and sets HAS_UN3 to 0. Its
// "3" cells still hold lesson 3 from the first row, because the row object is reused.
TEST_F(TopicPagesTest, TheBookPageFillsRowsOfThreeAndAShortRowKeepsTheRowBefore) {
  openUserDatabase(7);
  writeBookProbe();
  const Cells first = Merged({LessonCells(1, "1"),
                              LessonCells(2, "2"),
                              LessonCells(3, "3"),
                              {{"HAS_UN2", "1"}, {"HAS_UN3", "1"}}});
  const Cells second = Merged({LessonCells(4, "1"),
                               LessonCells(5, "2"),
                               LessonCells(6, "3"),
                               {{"HAS_UN2", "1"}, {"HAS_UN3", "1"}}});
  const struct {
    int lessons;
    std::vector<Cells> rows;
  } cases[] = {
      {0, {}},
      {1, {Merged({LessonCells(1, "1"), {{"HAS_UN2", "0"}}})}},
      {3, {first}},
      // The third row's own lesson is the seventh; HAS_UN3 and the "2" and "3" cells are those
      // of the second row.
      {7,
       {first, second,
        Merged({LessonCells(7, "1"),
                LessonCells(5, "2"),
                LessonCells(6, "3"),
                {{"HAS_UN2", "0"}, {"HAS_UN3", "1"}}})}},
      {5,
       {first, Merged({LessonCells(4, "1"),
                       LessonCells(5, "2"),
                       LessonCells(3, "3"),
                       {{"HAS_UN2", "1"}, {"HAS_UN3", "0"}}})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lessons);
    // Emptying the table first leaves one book per case, so each case's lessons are the only ones
    // read.
    seed("delete from ovt_bookextcatalog;");
    addBook(4, Lessons(c.lessons));
    EXPECT_EQ(ProbeLoopRows(render("main_topic.tpl"), "LESSON_INFO"), c.rows);
  }
}

// Book 9 is deleted, so book 5, the first row left in insertion order, is shown even though book 3
// has the lower id.
TEST_F(TopicPagesTest, TheBookPageShowsTheFirstBookNotDeletedInStoredOrder) {
  testsupport::SqlTrace trace;
  openUserDatabase(7);
  // Puts a file where the page looks for the cover of "pics/c.jpg", so book 5 shows a local
  // picture and no web address.
  folder_.write("activity_img_dl/topic/c.jpg", std::string("\xFF\xD8\xFF\xE0", 4));
  addBook(9, Lessons(1), "pics/a.jpg", "1");
  addBook(5, Lessons(2), "pics/c.jpg");
  addBook(3, Lessons(3), "pics/b.jpg");
  writeBookProbe();
  // The book page reads the user catalogue only inside its system-database read, so without this
  // line no book would be shown.
  engine_.openSystemDatabase();
  // Clearing here drops the seeding statements, so the expectation below holds only the page's
  // single select.
  trace.clear();
  const std::string output = render("main_topic.tpl");
  EXPECT_EQ(Variables(output), (Cells{{"BOOK_ID", "5"},
                                      {"BOOK_NAME", core::Utf8ToAnsi("专题5")},
                                      {"BOOK_HAS_PIC", "1"},
                                      {"BOOK_IMG_LOCAL", "../activity_img_dl/topic/c.jpg"},
                                      {"BOOK_IMG_WEB", ""}}));
  EXPECT_EQ(ProbeLoopRows(output, "LESSON_INFO").size(), 1u);
  EXPECT_EQ(trace.statements(),
            std::vector<std::string>{"select * from ovt_bookextcatalog where isDel <> 1"});

  // A cover not cached comes from the server; one without a picture keeps the empty values.
  seed("update ovt_bookextcatalog set isDel = 1 where bookId == 5;");
  // Book 3 has no cached file, so HAS_PIC is 0 while the local path is still given, and the web
  // address is the test server address joined to picurl.
  EXPECT_EQ(Variables(render("main_topic.tpl")),
            (Cells{{"BOOK_ID", "3"},
                   {"BOOK_NAME", core::Utf8ToAnsi("专题3")},
                   {"BOOK_HAS_PIC", "0"},
                   {"BOOK_IMG_LOCAL", "../activity_img_dl/topic/b.jpg"},
                   {"BOOK_IMG_WEB", std::string(testsupport::kPageTestServerUrl) + "pics/b.jpg"}}));
  // An empty picurl skips DescribeCachedPicture, so the empty picture values set before the read
  // stay in place.
  seed("update ovt_bookextcatalog set picurl = '' where bookId == 3;");
  EXPECT_EQ(Variables(render("main_topic.tpl"))["BOOK_HAS_PIC"], "0");
  EXPECT_EQ(Variables(render("main_topic.tpl"))["BOOK_IMG_LOCAL"], "");
}

// What the book page prints with no book.
std::string NoBook() {
  // Only the values set before the database reads, with no LESSON_INFO rows printed.
  return testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi) +
         "BOOK_ID=[0]\nBOOK_NAME=[]\nBOOK_HAS_PIC=[0]\nBOOK_IMG_LOCAL=[]\nBOOK_IMG_WEB=[]\n";
}

TEST_F(TopicPagesTest, TheBookPageWithoutAUserShowsNoBook) {
  writeBookProbe();
  EXPECT_EQ(render("main_topic.tpl"), NoBook());
}

TEST_F(TopicPagesTest, TheBookPageWithoutTheSystemDatabaseReadsNoBook) {
  testsupport::SqlTrace trace;
  // A folder where the file should be: the system database cannot be opened.
  std::filesystem::create_directories(folder_.file("sys.db"));
  openUserDatabase(7);
  addBook(4, Lessons(2), "pics/b.jpg");
  writeBookProbe();
  trace.clear();
  EXPECT_EQ(render("main_topic.tpl"), NoBook());
  EXPECT_EQ(trace.statements(), std::vector<std::string>{});
}

// Units 102 (type 0) and 105 (type 10) are dropped, and 101, 103 and 104 keep their list order.
TEST_F(TopicPagesTest, TheUnitListShowsTheTopicUnitsOfTheLesson) {
  testsupport::SqlTrace trace;
  openUserDatabase(7);
  engine_.setOssInfo("id", "secret", "bucket", "http://res.test/r/");
  engine_.changeUnitPackages([&](core::UnitPackageMap& packages) {
    // Units 103 and 104 have entries in the package map, and their states give "already_zipfile"
    // and "none_zipfile"; unit 101 has no entry.
    packages[{1, 103}] = {1, 103, "", true, 100};
    packages[{1, 104}] = {1, 104, "", false, 40};
  });
  folder_.write("activity_img_dl/topic/u.jpg", std::string("\x89PNG\r\n\x1a\n", 8));
  // This cached file is not taken as a picture: unit 104 gets HAS_PIC 0 and a web address, though
  // its local path is still printed.
  folder_.write("activity_img_dl/topic/bad.jpg", "<html>404</html>");
  addBook(3, Array({Lesson(11, Array({Unit(101, 1, "http://cdn.test/p/u.jpg", "/z/101.zip"),
                                      Unit(102, 0, "pics/u.jpg"), Unit(103, 1, "", "z/103.zip"),
                                      Unit(105, 10), Unit(104, 1, "pics/bad.jpg")})),
                    Lesson(12, Array({Unit(201, 1)}))}));
  writeUnitProbe();
  trace.clear();
  const std::string output = render("main_topic_ifm.tpl", "bookId=3&lessonId=11");
  EXPECT_EQ(trace.statements(), std::vector<std::string>{"select * from ovt_bookextcatalog where "
                                                         "bookId == 3 AND isDel <> 1"});
  EXPECT_EQ(Variables(output), (Cells{{"EVAL_STATE", "0"},
                                      {"BOOK_ID", "3"},
                                      {"LESSON_ID", "11"},
                                      {"LESSON_NO", "L11"},
                                      {"INFOA_NORESULT", ""}}));
  const auto unit = [](int id, const std::string& hasPic, const std::string& local,
                       const std::string& web, const std::string& zip, const std::string& status) {
    return Cells{{"UNIT_ID", std::to_string(id)},
                 {"UNIT_TYPE", "1"},
                 {"UNIT_NAME", core::Utf8ToAnsi("单元" + std::to_string(id))},
                 {"UNIT_HAS_PIC", hasPic},
                 {"UNIT_IMG_LOCAL", local},
                 {"UNIT_IMG_WEB", web},
                 {"UNIT_ZIPFILE", zip},
                 {"UNIT_ZIP_STATUS", status}};
  };
  EXPECT_EQ(ProbeLoopRows(output, "UNIT_INFO"),
            (std::vector<Cells>{
                unit(101, "1", "../activity_img_dl/topic/u.jpg", "", "http://res.test/r/z/101.zip",
                     "none_zipfile"),
                // A unit without a picture does not keep the picture of the unit before it.
                unit(103, "0", "", "", "http://res.test/rz/103.zip", "already_zipfile"),
                unit(104, "0", "../activity_img_dl/topic/bad.jpg",
                     std::string(testsupport::kPageTestServerUrl) + "pics/bad.jpg",
                     "http://res.test/rzip/u.zip", "none_zipfile")}));
}

TEST_F(TopicPagesTest, TheUnitListChoosesItsLesson) {
  openUserDatabase(7);
  const std::string textLessonId =
      "{\"lessonId\":\"21\",\"lessonNo\":\"x\",\"unitList\":" + Array({Unit(900, 1)}) + "}";
  // The first lesson has a string lessonId, so it is skipped. With lessonId 0, that makes the next
  // lesson, 11, the one chosen.
  addBook(
      3, Array({textLessonId, Lesson(11, Array({Unit(1, 1), Unit(2, 0)})),
                Lesson(12, Array({Unit(3, 1), "{\"unitId\":\"4\",\"unitType\":1}",
                                  "{\"unitId\":5,\"unitType\":1,\"unitName\":\"n\"}", Unit(6, 2)})),
                Lesson(13, Array({Unit(7, 0), Unit(8, 10)})), Lesson(11, Array({Unit(9, 1)})),
                Lesson(14, "{}")}));
  // Book 4 is deleted, so "bookId=4" finds no book even though its lesson 11 has a type 1 unit.
  addBook(4, Array({Lesson(11, Array({Unit(10, 1)}))}), "", "1");
  writeUnitProbe();
  const struct {
    const char* query;
    Cells values;
    std::vector<std::string> units;
  } cases[] = {
      // No lesson asked for: the first lesson that can be read; every lesson of its id is listed.
      {"bookId=3",
       {{"EVAL_STATE", "0"},
        {"BOOK_ID", "3"},
        {"LESSON_ID", "11"},
        {"LESSON_NO", "L11"},
        {"INFOA_NORESULT", ""}},
       {"1", "9"}},
      {"bookId=3&lessonId=12",
       {{"EVAL_STATE", "0"},
        {"BOOK_ID", "3"},
        {"LESSON_ID", "12"},
        {"LESSON_NO", "L12"},
        {"INFOA_NORESULT", ""}},
       {"3"}},
      // No unit of type 1, or no unit list: the lesson is shown and the list is empty.
      {"bookId=3&lessonId=13",
       {{"EVAL_STATE", "0"},
        {"BOOK_ID", "3"},
        {"LESSON_ID", "13"},
        {"LESSON_NO", "L13"},
        {"INFOA_NORESULT", "noresult"}},
       {}},
      {"bookId=3&lessonId=14",
       {{"EVAL_STATE", "0"},
        {"BOOK_ID", "3"},
        {"LESSON_ID", "14"},
        {"LESSON_NO", "L14"},
        {"INFOA_NORESULT", "noresult"}},
       {}},
      // A lesson not in the book, a deleted book and no book keep the query's lesson id.
      {"bookId=3&lessonId=21",
       {{"EVAL_STATE", "0"}, {"BOOK_ID", "3"}, {"LESSON_ID", "21"}, {"INFOA_NORESULT", "noresult"}},
       {}},
      {"bookId=4&lessonId=11",
       {{"EVAL_STATE", "0"}, {"BOOK_ID", "4"}, {"LESSON_ID", "11"}, {"INFOA_NORESULT", "noresult"}},
       {}},
      {"bookId=0&lessonId=12",
       {{"EVAL_STATE", "0"}, {"BOOK_ID", "0"}, {"LESSON_ID", "12"}, {"INFOA_NORESULT", "noresult"}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const std::string output = render("main_topic_ifm.tpl", c.query);
    EXPECT_EQ(Variables(output), c.values);
    EXPECT_EQ(UnitIds(output), c.units);
  }
}

TEST_F(TopicPagesTest, TextsAreConvertedAfterTheListIsParsed) {
  openUserDatabase(7);
  // The name's last byte in the ANSI code page is a backslash. If the text were converted before
  // parsing, that byte would start a JSON escape; parsing the UTF-8 first keeps the texts intact.
  const std::string name = std::string("名") + kBackslashCharacter;
  addBook(3, Array({"{\"lessonId\":1,\"lessonNo\":\"" + name + "\",\"lessonName\":\"" + name +
                    "\",\"unitList\":[{\"unitId\":5,\"unitType\":1,\"unitName\":\"" + name +
                    "\",\"picurl\":\"\",\"zipFile\":\"z.zip\"}]}"}));
  writeBookProbe();
  writeUnitProbe();
  const std::vector<Cells> lessons = ProbeLoopRows(render("main_topic.tpl"), "LESSON_INFO");
  ASSERT_EQ(lessons.size(), 1u);
  EXPECT_EQ(lessons[0].at("LESSON_NO1"), core::Utf8ToAnsi(name));
  EXPECT_EQ(lessons[0].at("LESSON_NAME1"), core::Utf8ToAnsi(name));
  const std::string units = render("main_topic_ifm.tpl", "bookId=3");
  EXPECT_EQ(Variables(units)["LESSON_NO"], core::Utf8ToAnsi(name));
  const std::vector<Cells> rows = ProbeLoopRows(units, "UNIT_INFO");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("UNIT_NAME"), core::Utf8ToAnsi(name));
}

TEST_F(TopicPagesTest, TheBookPagePassesOverLessonsItCannotRead) {
  openUserDatabase(7);
  writeBookProbe();
  const struct {
    std::string lessonList;
    std::vector<std::string> ids;  // the lesson ids the rows show as their own, in order
  } cases[] = {
      {"", {}},
      {"{\"lessonId\":1}", {}},
      {"[1, 2", {}},
      {Array({"{\"lessonId\":\"1\",\"lessonNo\":\"L1\",\"lessonName\":\"a\"}", Lesson(2),
              "{\"lessonId\":3,\"lessonNo\":3,\"lessonName\":\"a\"}", "{\"lessonId\":4}", "7",
              "{\"lessonId\":6,\"lessonNo\":\"L6\"}", Lesson(5)}),
       {"2", "5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lessonList);
    seed("delete from ovt_bookextcatalog;");
    addBook(4, c.lessonList);
    std::vector<std::string> ids;
    for (const Cells& row : ProbeLoopRows(render("main_topic.tpl"), "LESSON_INFO")) {
      ids.push_back(row.at("LESSON_ID1"));
      // The flags mark which positions are the row's own, so cells kept from an earlier row are
      // not counted.
      if (row.at("HAS_UN2") == "1") ids.push_back(row.at("LESSON_ID2"));
      if (row.at("HAS_UN2") == "1" && row.at("HAS_UN3") == "1") ids.push_back(row.at("LESSON_ID3"));
    }
    EXPECT_EQ(ids, c.ids);
  }
}

// EVAL_STATE is set before the user read. Its 0 alongside the nonzero lessonId shows that the
// fixture's engine reports real-time evaluation mode.
TEST_F(TopicPagesTest, WithoutAUserTheUnitListSetsOnlyTheScoringState) {
  writeUnitProbe();
  EXPECT_EQ(render("main_topic_ifm.tpl", "bookId=3&lessonId=11"),
            testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi) + "EVAL_STATE=[0]\n");
}

TEST_F(TopicPagesTest, ADatabaseErrorAnswersTheEmptyText) {
  openUserDatabase(7);
  addBook(3, Array({Lesson(11, Array({Unit(1, 1)}))}));
  writeBookProbe();
  writeUnitProbe();
  ASSERT_NE(render("main_topic.tpl"), "");
  ASSERT_NE(render("main_topic_ifm.tpl", "bookId=3"), "");
  // With the table gone, each page's select fails, and both pages answer the empty text rather
  // than partial output.
  seed("drop table ovt_bookextcatalog;");
  EXPECT_EQ(render("main_topic.tpl"), "");
  EXPECT_EQ(render("main_topic_ifm.tpl", "bookId=3"), "");
  // bookId 0 reads nothing, so nothing can fail.
  EXPECT_NE(render("main_topic_ifm.tpl", "bookId=0"), "");
}

}  // namespace topic_pages_test
}  // namespace pages
