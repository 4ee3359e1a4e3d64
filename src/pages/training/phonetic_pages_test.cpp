/*
 * Tests for the phonetic course pages. Each test seeds catalogue, task and result rows into the
 * databases opened by the fixture, marks unit packages ready in the engine and writes unit
 * list.xml files. It then renders a page through a probe template and compares the variables and
 * loop rows the probe prints. The constructor installs the probes the pages are mostly checked
 * with; a test may overwrite one with a narrower or wider variable list before rendering. Unit,
 * Lesson and Array build the lessonList JSON that a book row stores, so the page parses exactly
 * what a test wrote.
 */
#include "pages/training/phonetic_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/engine_units.h"
#include "core/text.h"
#include "db/sql_text.h"
#include "pages/base/unit_package_paths.h"
#include "tests/support/page_fixture.h"
#include "tests/support/sql_trace.h"
#include "tests/support/word_package_fixture.h"

// A namespace of its own: the folder's test files are compiled together in batches.
namespace pages {
namespace phonetic_pages_test {

using testsupport::ProbeLoopRows;
using testsupport::ProbeValues;
using testsupport::WordEntry;
using testsupport::WordListXml;

using Values = std::map<std::string, std::string>;
using Rows = std::vector<Values>;

// "乗" is 0x81 0x5C in the ANSI code page: its second byte is the backslash.
constexpr char kBackslashCharacter[] = "乗";

// A unit object of a unitList; picurl and zipFile texts.
std::string Unit(int id, int type, const std::string& picurl = "",
                 const std::string& zipFile = "/zip/u.zip") {
  // The unit name is "音标" followed by the id, which the lesson frame expects back, converted to
  // the ANSI code page, as UNIT_NAME; unitId and unitType go out as JSON numbers, the other fields
  // as strings.
  return "{\"unitId\":" + std::to_string(id) + ",\"unitType\":" + std::to_string(type) +
         ",\"unitName\":\"音标" + std::to_string(id) + "\",\"picurl\":\"" + picurl +
         "\",\"zipFile\":\"" + zipFile + "\"}";
}

// A lesson object: lesson k has the id 10 + k, "lessonNo" "Lk" and the name "第k课".
std::string Lesson(int k, const std::string& units = "[]") {
  // With ids 10 + k, Lesson(1) is lesson 11: the first lesson, which the pages fall back to when
  // no lessonId (or 0) is given.
  return "{\"lessonId\":" + std::to_string(10 + k) + ",\"lessonNo\":\"L" + std::to_string(k) +
         "\",\"lessonName\":\"第" + std::to_string(k) + "课\",\"unitList\":" + units + "}";
}

// The JSON array of the elements.
std::string Array(const std::vector<std::string>& elements) {
  // Starts with only the bracket, so the size test below tells whether an element has already been
  // written.
  std::string text = "[";
  // A comma goes before every element but the first: {"a", "b"} gives "[a,b]", and no elements
  // give "[]".
  for (const std::string& element : elements) text += (text.size() > 1 ? "," : "") + element;
  return text + "]";
}

// A function, not a namespace-scope constant: converting during static initialisation would run
// before the code-page setting exists.
std::string ProbeHeading() { return testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi); }

// Texts a probe prints, given in UTF-8 (the page shows them in the ANSI code page).
using testsupport::Ansi;

// A probe prints "NAME=[value]" only for each listed variable the page actually set, so an unset
// variable is absent from ProbeValues rather than empty.
const std::vector<std::string> kCourseVariables = {"BOOK_ID", "BOOK_NAME", "BOOK_PICURL"};
// The columns of one LESSON_INFO loop row, one row per course tab.
const std::vector<std::string> kTabCells = {"CHOOSE_ACTIVED", "LESSON_ID", "LESSON_NO",
                                            "LESSON_NAME"};
// Scalar variables of the lesson frame; LESSON_NO is left unset when the lesson is not found.
const std::vector<std::string> kLessonVariables = {"EVAL_STATE", "BOOK_ID", "LESSON_ID",
                                                   "LESSON_NO", "INFOA_NORESULT"};
// The columns of one UNIT_INFO loop row, one row per practice unit.
const std::vector<std::string> kUnitCells = {"UNIT_ID",  "UNIT_TYPE",    "UNIT_NAME",
                                             "UNIT_PIC", "UNIT_ZIPFILE", "UNIT_ZIP_STATUS"};
// Every scalar the unit pop-up frame may set, so the defaults test can compare the whole page at
// once.
const std::vector<std::string> kUnitPageVariables = {
    "SHOW_ANIMAL",   "EVAL_STATE",       "UNIT_ID",        "UNIT_TYPE",
    "OBJ_ID",        "BOOK_ID",          "LESSON_ID",      "PRE_GO_HIDDEN",
    "PRE_GO_UNITID", "NEXT_GO_HIDDEN",   "NEXT_GO_UNITID", "RESULT_SCORE",
    "RESULT_UUID",   "OBJ_UNIT_SENDWAV", "DISP_TITLE",     "LIST_XMLDATA"};
// Every scalar of the word pop-up; the word fields appear only when the word is found.
const std::vector<std::string> kWordPageVariables = {
    "SHOW_ANIMAL",    "EVAL_STATE",    "UNIT_ID",        "UNIT_TYPE",      "WORD_ID",
    "PRE_GO_HIDDEN",  "PRE_GO_WORDID", "NEXT_GO_HIDDEN", "NEXT_GO_WORDID", "WORD_CONTENT",
    "WORD_PHONOGRAM", "WORD_ANNOTATE", "WORD_PLAYURL",   "XML_DATA"};

class PhoneticPagesTest : public testsupport::PageFixture {
 protected:
  // Only the four pages that read data get probes here; tests of pop_phonetic.tpl and
  // pop_phonetic_level2.tpl write their own.
  PhoneticPagesTest() {
    writeProbe("main_phonetic.tpl", kCourseVariables, {{"LESSON_INFO", kTabCells}});
    writeProbe("main_phonetic_ifm.tpl", kLessonVariables, {{"UNIT_INFO", kUnitCells}});
    writeProbe("pop_phonetic_ifm.tpl", kUnitPageVariables);
    writeProbe("pop_phonetic_level2_ifm.tpl", kWordPageVariables);
  }

  // Adds a row to ovt_phoneticcatalog; texts in UTF-8, isDel as SQL ("0", "1", "NULL").
  void addBook(int id, const std::string& lessonList, const std::string& picurl = "",
               const std::string& isDel = "0") {
    // The book name is written as a plain literal, while picurl and lessonList go through
    // SqlTextLiteral because the JSON holds quotes; isDel is pasted in as SQL so a test can store
    // NULL.
    seed("insert into ovt_phoneticcatalog (bookId, bookName, picurl, lessonList, isDel) values (" +
         std::to_string(id) + ", '音标" + std::to_string(id) + "', " + sql::SqlTextLiteral(picurl) +
         ", " + sql::SqlTextLiteral(lessonList) + ", " + isDel + ");");
  }

  // Marks each (unitType, id) as a downloaded package; the key includes the type, so ready(1,
  // {101}) leaves a type-0 unit 101 not ready.
  void ready(int unitType, const std::vector<int>& unitIds) {
    // Replaces the entry through the engine's own mutator, so a later erase of the same key undoes
    // it.
    engine_.changeUnitPackages([&](core::UnitPackageMap& packages) {
      for (int id : unitIds) {
        packages[{unitType, id}] = {unitType, id, UnitPackageFolder(unitType, id), true, 100};
      }
    });
  }

  // Writes unit_zip_dl/<unitType>/<unitId>/list.xml: an XML declaration, then text (UTF-8).
  void writeListFile(int unitType, int unitId, const std::string& text) {
    folder_.write(
        "unit_zip_dl/" + std::to_string(unitType) + "/" + std::to_string(unitId) + "/list.xml",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + text);
  }
};

// --- The course page.

TEST_F(PhoneticPagesTest, CoursePageShowsTheFirstBookNotDeletedWithOneTabPerLesson) {
  // A logged-in user is needed; without one the page keeps the no-book defaults.
  openUserDatabase(7);
  // Book 2 is marked deleted, so book 3 is the first row the page may take even though book 2
  // comes before it.
  addBook(2, Array({Lesson(9)}), "http://cdn.test/old.jpg", "1");
  addBook(3, Array({Lesson(1), Lesson(2), Lesson(3)}), "http://cdn.test/b.jpg");
  addBook(4, Array({Lesson(4)}), "http://cdn.test/c.jpg");
  // The scalars come before the loop block, so cutting at "LESSON_INFO{" separates them from the
  // rows.
  const std::string output = render("main_phonetic.tpl");
  EXPECT_EQ(ProbeValues(output.substr(0, output.find("LESSON_INFO{"))),
            (Values{{"BOOK_ID", "3"},
                    {"BOOK_NAME", Ansi("音标3")},
                    {"BOOK_PICURL", "http://cdn.test/b.jpg"}}));
  // Only the first tab is "active"; the rest are "blnormal". Book 4's lesson never shows because
  // only one book is read.
  EXPECT_EQ(ProbeLoopRows(output, "LESSON_INFO"), (Rows{{{"CHOOSE_ACTIVED", "active"},
                                                         {"LESSON_ID", "11"},
                                                         {"LESSON_NO", "L1"},
                                                         {"LESSON_NAME", Ansi("第1课")}},
                                                        {{"CHOOSE_ACTIVED", "blnormal"},
                                                         {"LESSON_ID", "12"},
                                                         {"LESSON_NO", "L2"},
                                                         {"LESSON_NAME", Ansi("第2课")}},
                                                        {{"CHOOSE_ACTIVED", "blnormal"},
                                                         {"LESSON_ID", "13"},
                                                         {"LESSON_NO", "L3"},
                                                         {"LESSON_NAME", Ansi("第3课")}}}));
}

// The same default text is expected for no user, for a user with no books, and for a user whose
// only book is deleted.
TEST_F(PhoneticPagesTest, CoursePageDefaultsForNoBookNoUserAndAnEmptyCover) {
  const std::string noBook =
      ProbeHeading() + "BOOK_ID=[0]\nBOOK_NAME=[]\n" + "BOOK_PICURL=[images/jiaocai-none-01.jpg]\n";
  EXPECT_EQ(render("main_phonetic.tpl"), noBook);  // nobody logged in
  openUserDatabase(7);
  EXPECT_EQ(render("main_phonetic.tpl"), noBook);
  addBook(3, "[]", "", "1");
  EXPECT_EQ(render("main_phonetic.tpl"), noBook);

  // An empty lessonList yields no tabs, and an empty picurl becomes "images/jiaocai1.jpg", a
  // different cover from the no-book picture.
  addBook(5, "");
  EXPECT_EQ(render("main_phonetic.tpl"), ProbeHeading() + "BOOK_ID=[5]\nBOOK_NAME=[" +
                                             Ansi("音标5") +
                                             "]\nBOOK_PICURL=[images/jiaocai1.jpg]\n");
}

// Malformed lessons are skipped one by one instead of failing the list, and the "active" mark goes
// to the first lesson that was kept.
TEST_F(PhoneticPagesTest, CourseLessonsAreParsedAsStoredAndMalformedOnesPassedOver) {
  openUserDatabase(7);
  // A name whose last byte in the ANSI code page is a backslash must still come back whole, not as
  // an escape of the closing quote.
  const std::string backslashName = std::string("{\"lessonId\":12,\"lessonNo\":\"L2\",") +
                                    "\"lessonName\":\"" + kBackslashCharacter + "\"}";
  const struct {
    const char* label;
    std::string lessonList;
    Rows tabs;
  } cases[] = {
      {"malformed lessons first, then one whose name ends in a backslash byte",
       Array({"{\"lessonId\":\"1\",\"lessonNo\":\"L1\",\"lessonName\":\"x\"}",
              "{\"lessonId\":1,\"lessonNo\":\"L1\"}", "7", backslashName, Lesson(3)}),
       {{{"CHOOSE_ACTIVED", "active"},
         {"LESSON_ID", "12"},
         {"LESSON_NO", "L2"},
         {"LESSON_NAME", Ansi(kBackslashCharacter)}},
        {{"CHOOSE_ACTIVED", "blnormal"},
         {"LESSON_ID", "13"},
         {"LESSON_NO", "L3"},
         {"LESSON_NAME", Ansi("第3课")}}}},
      {"not JSON", "[" + Lesson(1), {}},
      {"an object", Lesson(1), {}},
  };
  // In every case the book itself is still shown (BOOK_ID 3); only the tabs depend on the
  // lessonList.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Clears the catalogue so each case's book 3 is the only row.
    seed("delete from ovt_phoneticcatalog;");
    addBook(3, c.lessonList);
    const std::string output = render("main_phonetic.tpl");
    EXPECT_EQ(ProbeValues(output.substr(0, output.find("LESSON_INFO{")))["BOOK_ID"], "3");
    EXPECT_EQ(ProbeLoopRows(output, "LESSON_INFO"), c.tabs);
  }
}

// The render returns the bare probe heading: no variable is set, not even the no-book defaults.
TEST_F(PhoneticPagesTest, CoursePageSetsNothingWithoutTheSystemDatabase) {
  // A folder where the system database's file belongs: it cannot be opened.
  folder_.write("sys.db/keep", "");
  openUserDatabase(7);
  addBook(3, Array({Lesson(1)}));
  EXPECT_EQ(render("main_phonetic.tpl"), ProbeHeading());
}

// Both pages must first render normally, so the empty text below comes from the dropped table
// alone.
TEST_F(PhoneticPagesTest, CoursePagesAnswerNothingAfterADatabaseError) {
  openUserDatabase(7);
  addBook(3, Array({Lesson(1, Array({Unit(1, 0)}))}));
  EXPECT_NE(render("main_phonetic.tpl"), "");
  EXPECT_NE(render("main_phonetic_ifm.tpl", "bookId=3"), "");
  seed("drop table ovt_phoneticcatalog;");
  EXPECT_EQ(render("main_phonetic.tpl"), "");
  // The lesson frame reads the same catalogue table, so it fails the same way.
  EXPECT_EQ(render("main_phonetic_ifm.tpl", "bookId=3"), "");
  // No book id reads no catalogue.
  EXPECT_NE(render("main_phonetic_ifm.tpl", "bookId=0"), "");
}

// --- The lesson frame.

TEST_F(PhoneticPagesTest, LessonFrameListsThePracticeUnitsOfTheChosenLesson) {
  // The resource base ends in a slash; the expected zip addresses below are built from it.
  openUserDatabase(7);
  engine_.setOssInfo("id", "secret", "bucket", "http://res.test/r/");
  // Only 102 is ready as a type-0 package; 101 is ready only under type 1, so as a type-0 unit it
  // stays "none_zipfile".
  ready(0, {102});
  ready(1, {101});
  addBook(3, Array({Lesson(1, Array({Unit(101, 0, "http://cdn.test/u.jpg", "/z/101.zip"),
                                     Unit(103, 1), Unit(102, 0, "", "z/102.zip")})),
                    Lesson(2, Array({Unit(201, 0)})), Lesson(3, Array({Unit(301, 2)}))}));
  // Every listed unit has type 0: units of other types are left out of the frame.
  const auto unit = [](int id, const std::string& pic, const std::string& zip,
                       const std::string& status) {
    return Values{{"UNIT_ID", std::to_string(id)},
                  {"UNIT_TYPE", "0"},
                  {"UNIT_NAME", Ansi("音标" + std::to_string(id))},
                  {"UNIT_PIC", pic},
                  {"UNIT_ZIPFILE", zip},
                  {"UNIT_ZIP_STATUS", status}};
  };
  // Unit 103 (type 1) is missing from the first lesson. The addresses show the zip path joined to
  // the base without its trailing slash: "/z/101.zip" gives ".../r/z/101.zip", while "z/102.zip"
  // gives ".../rz/102.zip". An empty picurl shows "images/muban_shu11.png".
  const Rows firstLesson = {
      unit(101, "http://cdn.test/u.jpg", "http://res.test/r/z/101.zip", "none_zipfile"),
      unit(102, "images/muban_shu11.png", "http://res.test/rz/102.zip", "already_zipfile")};
  // The cases run from the default lesson and an explicit one to a lesson with only a type-2 unit,
  // an unknown lesson, and a book id of 0 or none.
  const struct {
    const char* query;
    Values values;
    Rows units;
  } cases[] = {
      {"bookId=3",
       {{"EVAL_STATE", "0"},
        {"BOOK_ID", "3"},
        {"LESSON_ID", "11"},
        {"LESSON_NO", "L1"},
        {"INFOA_NORESULT", ""}},
       firstLesson},
      {"bookId=3&lessonId=12",
       {{"EVAL_STATE", "0"},
        {"BOOK_ID", "3"},
        {"LESSON_ID", "12"},
        {"LESSON_NO", "L2"},
        {"INFOA_NORESULT", ""}},
       {unit(201, "images/muban_shu11.png", "http://res.test/r/zip/u.zip", "none_zipfile")}},
      // A lesson without practice units is still named.
      {"bookId=3&lessonId=13",
       {{"EVAL_STATE", "0"},
        {"BOOK_ID", "3"},
        {"LESSON_ID", "13"},
        {"LESSON_NO", "L3"},
        {"INFOA_NORESULT", "noresult"}},
       {}},
      {"bookId=3&lessonId=99",
       {{"EVAL_STATE", "0"}, {"BOOK_ID", "3"}, {"LESSON_ID", "99"}, {"INFOA_NORESULT", "noresult"}},
       {}},
      {"bookId=0&lessonId=12",
       {{"EVAL_STATE", "0"}, {"BOOK_ID", "0"}, {"LESSON_ID", "12"}, {"INFOA_NORESULT", "noresult"}},
       {}},
      {"lessonId=12",
       {{"EVAL_STATE", "0"}, {"BOOK_ID", "0"}, {"LESSON_ID", "12"}, {"INFOA_NORESULT", "noresult"}},
       {}},
  };
  // INFOA_NORESULT is "" when any unit is listed and "noresult" otherwise; an unknown lesson keeps
  // the queried LESSON_ID but sets no LESSON_NO.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const std::string output = render("main_phonetic_ifm.tpl", c.query);
    EXPECT_EQ(ProbeValues(output.substr(0, output.find("UNIT_INFO{"))), c.values);
    EXPECT_EQ(ProbeLoopRows(output, "UNIT_INFO"), c.units);
  }
}

// With nobody logged in, not even BOOK_ID or LESSON_ID from the query are set.
TEST_F(PhoneticPagesTest, LessonFrameSetsOnlyTheEvalStateWithoutAUser) {
  EXPECT_EQ(render("main_phonetic_ifm.tpl", "bookId=3&lessonId=12"),
            ProbeHeading() + "EVAL_STATE=[0]\n");
}

// --- The unit practice pages.

class PhoneticUnitTest : public PhoneticPagesTest {
 protected:
  // Lesson 11 of book 3: units of the types 0, 1, 0, 0 with the ids 11 to 14.
  void addNavigationBook() {
    // Unit 12 has type 1, so the practice units of lesson 11 in order are 11, 13 and 14; lesson 12
    // holds only unit 21.
    addBook(3, Array({Lesson(1, Array({Unit(11, 0), Unit(12, 1), Unit(13, 0), Unit(14, 0)})),
                      Lesson(2, Array({Unit(21, 0)}))}));
  }
  // Renders through the constructor's probe, which lists every unit-page variable.
  Values unitPage(const std::string& query) {
    return ProbeValues(render("pop_phonetic_ifm.tpl", query));
  }
};

// The navigation values of a unit page: previous and next id, "" for hidden.
Values Navigation(const std::string& previous, const std::string& next) {
  // An empty id means hidden: the page then shows "go_hidden" and the id "0".
  return {{"PRE_GO_HIDDEN", previous.empty() ? "go_hidden" : ""},
          {"PRE_GO_UNITID", previous.empty() ? "0" : previous},
          {"NEXT_GO_HIDDEN", next.empty() ? "go_hidden" : ""},
          {"NEXT_GO_UNITID", next.empty() ? "0" : next}};
}

// Taken by value, so operator[] on an unset variable adds "" to the copy only, and the comparison
// still sees four entries.
Values NavigationOf(Values page) {
  return {{"PRE_GO_HIDDEN", page["PRE_GO_HIDDEN"]},
          {"PRE_GO_UNITID", page["PRE_GO_UNITID"]},
          {"NEXT_GO_HIDDEN", page["NEXT_GO_HIDDEN"]},
          {"NEXT_GO_UNITID", page["NEXT_GO_UNITID"]}};
}

// Without a user or list.xml the query texts still pass through as written ("x" included);
// SHOW_ANIMAL is 0, the send flag "N" and LIST_XMLDATA "{}".
TEST_F(PhoneticUnitTest, UnitPageDefaultsWithoutUserOrPackage) {
  EXPECT_EQ(unitPage("unitId=13&unitType=0&objId=5&bookId=3&lessonId=x"),
            (Values{{"SHOW_ANIMAL", "0"},
                    {"EVAL_STATE", "0"},
                    {"UNIT_ID", "13"},
                    {"UNIT_TYPE", "0"},
                    {"OBJ_ID", "5"},
                    {"BOOK_ID", "3"},
                    {"LESSON_ID", "x"},
                    {"PRE_GO_HIDDEN", "go_hidden"},
                    {"PRE_GO_UNITID", "0"},
                    {"NEXT_GO_HIDDEN", "go_hidden"},
                    {"NEXT_GO_UNITID", "0"},
                    {"RESULT_SCORE", "0"},
                    {"RESULT_UUID", ""},
                    {"OBJ_UNIT_SENDWAV", "N"},
                    {"DISP_TITLE", ""},
                    {"LIST_XMLDATA", "{}"}}));
}

// Neighbours are the adjacent practice units of the lesson, each shown only while its package is
// ready: for 13, type-1 unit 12 is passed over, giving 11 before and 14 after.
TEST_F(PhoneticUnitTest, FreePracticeOffersTheReadyPracticeUnitsBesideTheUnit) {
  openUserDatabase(7);
  addNavigationBook();
  // A deleted book with the same lesson must not be read; querying bookId=4 finds nothing.
  addBook(4, Array({Lesson(1, Array({Unit(11, 0), Unit(13, 0), Unit(15, 0)}))}), "", "1");
  ready(0, {11, 14, 21});
  ready(1, {12});
  // Trace for unit 11: its next practice unit is 13, which is not ready, so next stays hidden
  // rather than moving on to 14. A unit missing from the lesson (99) gets the last practice unit,
  // 14, as previous. Only objId above 0 is homework, so -2 still navigates. An unknown lesson (13)
  // does not fall back to the first.
  const struct {
    const char* query;
    Values navigation;
  } cases[] = {
      {"unitId=13&unitType=0&bookId=3&lessonId=11", Navigation("11", "14")},
      {"unitId=13&unitType=0&bookId=3", Navigation("11", "14")},
      {"unitId=13&unitType=0&bookId=3&lessonId=0", Navigation("11", "14")},
      // The page's own unit type does not change which units are neighbours.
      {"unitId=13&unitType=7&bookId=3&lessonId=11", Navigation("11", "14")},
      {"unitId=11&unitType=0&bookId=3&lessonId=11", Navigation("", "")},  // 13 is not ready
      {"unitId=99&unitType=0&bookId=3&lessonId=11", Navigation("14", "")},
      {"unitId=21&unitType=0&bookId=3&lessonId=12", Navigation("", "")},
      {"unitId=13&unitType=0&bookId=3&lessonId=12", Navigation("21", "")},
      {"unitId=13&unitType=0&bookId=3&lessonId=11&objId=5", Navigation("", "")},
      {"unitId=13&unitType=0&bookId=3&lessonId=11&objId=-2", Navigation("11", "14")},
      {"unitId=13&unitType=0&bookId=4&lessonId=11", Navigation("", "")},
      {"unitId=13&unitType=0&bookId=0&lessonId=11", Navigation("", "")},
      {"unitId=13&unitType=0&bookId=3&lessonId=13", Navigation("", "")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(NavigationOf(unitPage(c.query)), c.navigation);
  }
  // Each neighbour is offered only while its package is ready.
  engine_.changeUnitPackages([](core::UnitPackageMap& packages) { packages.erase({0, 11}); });
  EXPECT_EQ(NavigationOf(unitPage("unitId=13&unitType=0&bookId=3&lessonId=11")),
            Navigation("", "14"));
  // Restores 11 before removing 14, so this check shows only the next side hidden.
  ready(0, {11});
  engine_.changeUnitPackages([](core::UnitPackageMap& packages) { packages.erase({0, 14}); });
  EXPECT_EQ(NavigationOf(unitPage("unitId=13&unitType=0&bookId=3&lessonId=11")),
            Navigation("11", ""));
}

// Task 5 has the send flag "Y", which the homework render below must still read.
TEST_F(PhoneticUnitTest, ABrokenCatalogueAnswersNothingInFreePracticeOnly) {
  openUserDatabase(7);
  seed(
      "insert into ovt_tasklist (taskId, ftime, etime, sendDat, isSubmit) values "
      "(5, '', '', 'Y', 0)");
  seed("drop table ovt_phoneticcatalog;");
  // In free practice the neighbour lookup needs the catalogue, and its error answers the empty
  // text.
  EXPECT_EQ(render("pop_phonetic_ifm.tpl", "unitId=13&unitType=0&bookId=3"), "");
  // Without a book id the catalogue is not read.
  EXPECT_NE(render("pop_phonetic_ifm.tpl", "unitId=13&unitType=0&bookId=0"), "");
  // Homework skips the neighbour lookup, so the missing catalogue does not matter and the task row
  // is still read.
  Values homework = unitPage("unitId=13&unitType=0&bookId=3&objId=5");
  EXPECT_EQ(homework["OBJ_UNIT_SENDWAV"], "Y");
}

TEST_F(PhoneticUnitTest, HomeworkShowsTheTasksSendFlagAndThePracticeResult) {
  testsupport::SqlTrace trace;  // before the connection opens
  openUserDatabase(7);
  // The grade name is set before the renders; here every case shows SHOW_ANIMAL 1.
  engine_.setCurUserGradeName(Ansi("二年级"));
  // Only the exact text "Y" sets the send flag: task 6's "y" and task 8's "Y " both give "N".
  seed(
      "insert into ovt_tasklist (taskId, ftime, etime, sendDat, isSubmit) values "
      "(5, '', '', 'Y', 0), (6, '', '', 'y', 0), (8, '', '', 'Y ', 0)");
  const auto addResult = [&](const std::string& uuid, int objId, int actionType, double fraction) {
    seed(
        "insert into ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
        "taskTime, isLocalOnly, isReady, state, fileNo) values (" +
        sql::SqlTextLiteral(uuid) + ", " + std::to_string(objId) + ", 13, 0, " +
        std::to_string(actionType) + ", " + std::to_string(fraction) +
        ", '20240305100000', 0, 1, 0, 0)");
  };
  // Of the results for unit 13, only objId 5 with actionType 1 is shown. The actionType-2 row and
  // the free-practice row (objId 0) are never picked, so a query without objId shows score 0.
  addResult("另一个", 5, 2, 40);
  addResult("读音", 5, 1, 87.5);
  addResult("free", 0, 1, 60);
  const struct {
    const char* query;
    const char* sendWav;
    const char* score;
    std::string uuid;
  } cases[] = {
      {"unitId=13&unitType=0&objId=5", "Y", "87.5", Ansi("读音")},
      {"unitId=13&unitType=0&objId=6", "N", "0", ""},
      {"unitId=13&unitType=0&objId=8", "N", "0", ""},
      {"unitId=13&unitType=0&objId=9", "N", "0", ""},
      {"unitId=13&unitType=0", "N", "0", ""},
  };
  // Task 9 has no row, so it falls back to "N", score 0 and an empty uuid.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    Values page = unitPage(c.query);
    EXPECT_EQ(page["SHOW_ANIMAL"], "1");
    EXPECT_EQ(page["OBJ_UNIT_SENDWAV"], c.sendWav);
    EXPECT_EQ(page["RESULT_SCORE"], c.score);
    EXPECT_EQ(page["RESULT_UUID"], c.uuid);
  }
  // Clears the statements of the earlier renders so the search below sees only this render's.
  trace.clear();
  unitPage("unitId=13&unitType=0&objId=5");
  const std::vector<std::string> statements = trace.statements();
  // The statement must match text for text, spacing and "==" included.
  EXPECT_NE(std::find(statements.begin(), statements.end(),
                      "select * from ovt_resultlist where objId ==5 AND unitId ==13 AND type ==0 "
                      "AND actionType ==1"),
            statements.end());

  // Errors while reading the task or the result keep the page with its defaults.
  seed("drop table ovt_tasklist; drop table ovt_resultlist;");
  Values page = unitPage("unitId=13&unitType=0&objId=5");
  EXPECT_EQ(page["OBJ_UNIT_SENDWAV"], "N");
  EXPECT_EQ(page["RESULT_SCORE"], "0");
  EXPECT_EQ(page["RESULT_UUID"], "");
}

TEST_F(PhoneticUnitTest, UnitPageListsTheWordsWithTheirStylesAndPlayData) {
  // This probe adds LESSON_NO and UNIT_NAME, but the expected scalars hold neither: the page sets
  // them from nowhere in list.xml.
  writeProbe("pop_phonetic_ifm.tpl", {"DISP_TITLE", "LIST_XMLDATA", "LESSON_NO", "UNIT_NAME"},
             {{"WORD_INFO",
               {"WORD_ID", "WORD_CONTENT", "WORD_PHONOGRAM", "WORD_ANNOTATE", "LINE_STYLE",
                "WORD_STYLE"}}});
  const std::string content34(34, 'a');
  const std::string content35(35, 'b');
  // 17 bytes in UTF-8 but 13 in the ANSI code page, where the page measures it.
  const std::string phonogram13 = "音标音标abcde";
  // Item fields: id, content, phonogram, annotation, sound file; then lesson number, lesson name,
  // unit name and data file. The last item has no id and no sound.
  writeListFile(0, 1234,
                WordListXml({{"1", content34.c_str(), "null", "无", "a1.mp3"},
                             {"2", content35.c_str(), "[abcdefghijkl]", "注释", "a2.mp3"},
                             {"3", "sheep", phonogram13.c_str(), nullptr, "a3.mp3"},
                             {nullptr, "ship", "[ʃɪp]", "船", nullptr}},
                            "L3", "Vowels", "Unit 1", "ex.dat"));
  // DISP_TITLE joins lesson number, lesson name and the unit name in brackets: "L3-Vowels [Unit
  // 1]".
  const std::string output = render("pop_phonetic_ifm.tpl", "unitId=1234&unitType=0");
  // Each item becomes itemId, a playUrl under the unit folder, an empty itemWavUrl and itemScore
  // 0.0. The item without an id gets 0, and without a sound its playUrl ends at the folder.
  EXPECT_EQ(ProbeValues(output.substr(0, output.find("WORD_INFO{"))),
            (Values{{"DISP_TITLE", "L3-Vowels [Unit 1]"},
                    {"LIST_XMLDATA",
                     "{\"xml\":{\"unitId\":1234,\"data\":\"ex.dat\",\"items\":["
                     "{\"itemId\":1,\"playUrl\":\"../unit_zip_dl/0/1234/a1.mp3\","
                     "\"itemWavUrl\":\"\",\"itemScore\":0.0},"
                     "{\"itemId\":2,\"playUrl\":\"../unit_zip_dl/0/1234/a2.mp3\","
                     "\"itemWavUrl\":\"\",\"itemScore\":0.0},"
                     "{\"itemId\":3,\"playUrl\":\"../unit_zip_dl/0/1234/a3.mp3\","
                     "\"itemWavUrl\":\"\",\"itemScore\":0.0},"
                     "{\"itemId\":0,\"playUrl\":\"../unit_zip_dl/0/1234/\","
                     "\"itemWavUrl\":\"\",\"itemScore\":0.0}]}}"}}));
  // The texts go out as list.xml holds them, in UTF-8.
  EXPECT_EQ(ProbeLoopRows(output, "WORD_INFO"), (Rows{{{"WORD_ID", "1"},
                                                       {"WORD_CONTENT", content34},
                                                       {"WORD_PHONOGRAM", ""},
                                                       {"WORD_ANNOTATE", "无"},
                                                       {"LINE_STYLE", "lh_style1"},
                                                       {"WORD_STYLE", "b_style1"}},
                                                      {{"WORD_ID", "2"},
                                                       {"WORD_CONTENT", content35},
                                                       {"WORD_PHONOGRAM", "[abcdefghijkl]"},
                                                       {"WORD_ANNOTATE", "注释"},
                                                       {"LINE_STYLE", "lh_style2"},
                                                       {"WORD_STYLE", "b_style2"}},
                                                      {{"WORD_ID", "3"},
                                                       {"WORD_CONTENT", "sheep"},
                                                       {"WORD_PHONOGRAM", phonogram13},
                                                       {"WORD_ANNOTATE", ""},
                                                       {"LINE_STYLE", "lh_style1"},
                                                       {"WORD_STYLE", "b_style1"}},
                                                      {{"WORD_ID", "0"},
                                                       {"WORD_CONTENT", "ship"},
                                                       {"WORD_PHONOGRAM", "[ʃɪp]"},
                                                       {"WORD_ANNOTATE", "船"},
                                                       {"LINE_STYLE", "lh_style1"},
                                                       {"WORD_STYLE", "b_style1"}}}));
}

// A root other than <xml> still counts as a loaded list: title parts are empty ("- []") and no
// items are found under it.
TEST_F(PhoneticUnitTest, AListWithoutItsRootStillLoadsAndABrokenOneKeepsTheDefaults) {
  writeProbe("pop_phonetic_ifm.tpl", {"DISP_TITLE", "LIST_XMLDATA"}, {{"WORD_INFO", {"WORD_ID"}}});
  const std::string query = "unitId=1234&unitType=0";
  writeListFile(0, 1234, "<list><items><item><itemId>1</itemId></item></items></list>");
  EXPECT_EQ(render("pop_phonetic_ifm.tpl", query),
            ProbeHeading() + "DISP_TITLE=[- []]\n" +
                "LIST_XMLDATA=[{\"xml\":{\"unitId\":1234,\"data\":\"\",\"items\":[]}}]\n");
  // An unparsable or missing file sets DISP_TITLE empty and LIST_XMLDATA "{}" rather than leaving
  // them unset.
  const std::string defaults = ProbeHeading() + "DISP_TITLE=[]\nLIST_XMLDATA=[{}]\n";
  writeListFile(0, 1234, "<xml><items>");
  EXPECT_EQ(render("pop_phonetic_ifm.tpl", query), defaults);
  EXPECT_EQ(render("pop_phonetic_ifm.tpl", "unitId=1235&unitType=0"), defaults);
}

// --- The frames and the evaluation state of the four pop-ups.

TEST_F(PhoneticPagesTest, FramesHandTheQueryOnAsTheAddressHoldsIt) {
  // Both probes list more variables than the pages set: the frame sets no BOOK_TYPE or WORD_ID,
  // and the word frame no OBJ_ID, BOOK_ID or LESSON_ID.
  writeProbe("pop_phonetic.tpl", {"EVAL_STATE", "_CALLER_", "UNIT_ID", "UNIT_TYPE", "OBJ_ID",
                                  "BOOK_ID", "LESSON_ID", "BOOK_TYPE", "WORD_ID"});
  writeProbe("pop_phonetic_level2.tpl", {"EVAL_STATE", "_CALLER_", "UNIT_ID", "UNIT_TYPE", "OBJ_ID",
                                         "BOOK_ID", "LESSON_ID", "WORD_ID"});
  // The query holds an escaped caller, a leading zero, a negative objId and an empty lessonId,
  // none of which may be normalised.
  const std::string query =
      "caller=main%2Fphonetic%20x&unitId=013&unitType=0&objId=-1&bookId=3&lessonId=&wId=4";
  // The caller stays percent-encoded and "013" keeps its zero: the frames copy the raw query
  // texts.
  EXPECT_EQ(ProbeValues(render("pop_phonetic.tpl", query)),
            (Values{{"EVAL_STATE", "0"},
                    {"_CALLER_", "main%2Fphonetic%20x"},
                    {"UNIT_ID", "013"},
                    {"UNIT_TYPE", "0"},
                    {"OBJ_ID", "-1"},
                    {"BOOK_ID", "3"},
                    {"LESSON_ID", ""}}));
  EXPECT_EQ(ProbeValues(render("pop_phonetic_level2.tpl", query)),
            (Values{{"EVAL_STATE", "0"},
                    {"_CALLER_", "main%2Fphonetic%20x"},
                    {"UNIT_ID", "013"},
                    {"UNIT_TYPE", "0"},
                    {"WORD_ID", "4"}}));
}

// All four pop-ups take evalState the same way: a missing, empty or non-numeric value gives 0, and
// a number passes through.
TEST_F(PhoneticPagesTest, PopUpsTakeTheEvalStateFromTheQuery) {
  writeProbe("pop_phonetic.tpl", {"EVAL_STATE"});
  writeProbe("pop_phonetic_level2.tpl", {"EVAL_STATE"});
  const struct {
    const char* query;
    const char* state;
  } cases[] = {
      {"unitId=1", "0"},
      {"unitId=1&evalState=", "0"},
      {"unitId=1&evalState=2", "2"},
      {"unitId=1&evalState=x", "0"},
      {"unitId=1&evalState=1", "1"},
  };
  for (const char* name : {"pop_phonetic.tpl", "pop_phonetic_ifm.tpl", "pop_phonetic_level2.tpl",
                           "pop_phonetic_level2_ifm.tpl"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(name) + "?" + c.query);
      EXPECT_EQ(ProbeValues(render(name, c.query))["EVAL_STATE"], c.state);
    }
  }
}

// --- The word page.

TEST_F(PhoneticPagesTest, WordPageShowsTheWordBetweenItsNeighbours) {
  // Ids are 5, none (read as 0), 7 twice and 8. The phonograms include "null", empty, missing and
  // "无", all shown as "".
  writeListFile(0, 1234,
                WordListXml({{"5", "cat", "[kæt]", "注释cat", "cat.mp3"},
                             {nullptr, "dog", nullptr, "注释dog", "dog.mp3"},
                             {"7", "pig", "null", "注释pig", "pig.mp3"},
                             {"7", "pig2", "", "注释pig2", "pig2.mp3"},
                             {"8", "hen", "无", "注释hen", "hen.mp3"}},
                            "L1", "", "", "ex.dat"));
  // Every found word carries its annotation, its play address under the unit folder and the list's
  // data file as XML_DATA.
  const auto word = [](const std::string& id, const std::string& content,
                       const std::string& phonogram) {
    return Values{{"WORD_ID", id},
                  {"WORD_CONTENT", content},
                  {"WORD_PHONOGRAM", phonogram},
                  {"WORD_ANNOTATE", "注释" + content},
                  {"WORD_PLAYURL", "../unit_zip_dl/0/1234/" + content + ".mp3"},
                  {"XML_DATA", "ex.dat"}};
  };
  const struct {
    const char* query;
    std::string previous;
    std::string next;
    Values word;  // empty: no word found
  } cases[] = {
      {"wId=5", "-1", "0", word("5", "cat", "[kæt]")},
      {"wId=0", "5", "7", word("0", "dog", "")},
      {"", "5", "7", word("0", "dog", "")},  // no wId: the word of id 0
      {"wId=7", "0", "7", word("7", "pig", "")},
      {"wId=8", "7", "-1", word("8", "hen", "")},
      {"wId=99", "8", "-1", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    Values page = ProbeValues(
        render("pop_phonetic_level2_ifm.tpl", std::string("unitId=1234&unitType=0&") + c.query));
    EXPECT_EQ(page["PRE_GO_HIDDEN"], c.previous == "-1" ? "go_hidden" : "");
    EXPECT_EQ(page["PRE_GO_WORDID"], c.previous);
    EXPECT_EQ(page["NEXT_GO_HIDDEN"], c.next == "-1" ? "go_hidden" : "");
    EXPECT_EQ(page["NEXT_GO_WORDID"], c.next);
    // Collects only the word fields the page set. WORD_ID is added only when some were set,
    // because it is filled from the query even when no word is found.
    Values shown;
    for (const char* name :
         {"WORD_CONTENT", "WORD_PHONOGRAM", "WORD_ANNOTATE", "WORD_PLAYURL", "XML_DATA"}) {
      if (page.count(name) != 0) shown[name] = page[name];
    }
    if (!shown.empty()) shown["WORD_ID"] = page["WORD_ID"];
    EXPECT_EQ(shown, c.word);
  }
}

// Without a readable list the neighbours are -1 and hidden, and the word fields stay unset.
TEST_F(PhoneticPagesTest, WordPageWithoutAReadableListKeepsTheDefaults) {
  const Values defaults = {{"SHOW_ANIMAL", "0"},    {"EVAL_STATE", "0"},
                           {"UNIT_ID", "1234"},     {"UNIT_TYPE", "0"},
                           {"WORD_ID", "5"},        {"PRE_GO_HIDDEN", "go_hidden"},
                           {"PRE_GO_WORDID", "-1"}, {"NEXT_GO_HIDDEN", "go_hidden"},
                           {"NEXT_GO_WORDID", "-1"}};
  const std::string query = "unitId=1234&unitType=0&wId=5";
  EXPECT_EQ(ProbeValues(render("pop_phonetic_level2_ifm.tpl", query)), defaults);
  // Not well-formed because the tags are left open; it must give the same defaults as no file.
  writeListFile(0, 1234, "<xml><items><item><itemId>5</itemId></item>");  // not well-formed
  EXPECT_EQ(ProbeValues(render("pop_phonetic_level2_ifm.tpl", query)), defaults);
  // Negative ids are no neighbours.
  writeListFile(0, 1234, WordListXml({{"5", "cat"}, {"-3", "ox"}}));
  // A negative id can itself be shown, with 5 before it.
  Values page = ProbeValues(render("pop_phonetic_level2_ifm.tpl", "unitId=1234&unitType=0&wId=-3"));
  EXPECT_EQ(page["PRE_GO_WORDID"], "5");
  EXPECT_EQ(page["WORD_ID"], "-3");
  // For word 5 the following item -3 is passed over, so next shows -1 as if 5 were last.
  page = ProbeValues(render("pop_phonetic_level2_ifm.tpl", query));
  EXPECT_EQ(page["NEXT_GO_HIDDEN"], "go_hidden");
  EXPECT_EQ(page["NEXT_GO_WORDID"], "-1");
}

}  // namespace phonetic_pages_test
}  // namespace pages
