/*
 * Renders the book page and both unit-list templates through probe templates that print every
 * variable and loop cell, then checks the printed values against data seeded into the user and
 * system databases. The fixture writes one probe per template in its constructor. Its helpers log
 * a user in and add book, word-book and points rows, while Lesson and Unit build lessonList JSON.
 * Each test seeds data, renders a query and compares ProbeValues or ProbeLoopRows. The failure
 * tests rename a table so its read fails, then rename it back.
 */
#include "pages/training/training_main_pages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/engine_units.h"
#include "core/text.h"
#include "db/sql_text.h"
#include "pages/base/page_request.h"
#include "tests/support/page_fixture.h"

// A namespace of its own: the folder's test files are compiled together in batches.
namespace pages {
namespace training_main_test {

using Cells = std::map<std::string, std::string>;
using testsupport::ProbeLoopRows;
using testsupport::ProbeValues;

constexpr char kBookPage[] = "main_training.tpl";
constexpr char kUnitList[] = "main_training_ifm.tpl";
constexpr char kWordUnitList[] = "main_trainingExt_ifm.tpl";
// Matches the userId 7 of the ovt_user and ovt_user_ext rows that logIn seeds.
constexpr int kUser = 7;

// The plain variables a probe printed, before its first loop.
Cells Variables(const std::string& page) { return ProbeValues(page.substr(0, page.find('{'))); }

// A textbook lesson of a lessonList (UTF-8), its units given as JSON objects.
std::string Lesson(int id, const std::string& number, const std::string& name,
                   const std::string& units = "[]") {
  // number and name are pasted into JSON strings without escaping, so they must hold no quote or
  // backslash.
  return "{\"lessonId\":" + std::to_string(id) + ",\"lessonNo\":\"" + number +
         "\",\"lessonName\":\"" + name + "\",\"unitList\":" + units + "}";
}

// A textbook unit; remark is given as a JSON member text (",\"remark\":\"x\"") or empty.
std::string Unit(int id, int type, const std::string& picurl, const std::string& remark = "") {
  // The name is a fixed prefix plus the id, the content is "<b>c<id></b>" and the zipFile is
  // zip/u<id>.zip, so expectations can rebuild every cell from the id.
  return "{\"unitId\":" + std::to_string(id) + ",\"unitType\":" + std::to_string(type) +
         ",\"unitName\":\"单元" + std::to_string(id) + "\",\"content\":\"<b>c" +
         std::to_string(id) + "</b>\",\"picurl\":\"" + picurl + "\",\"zipFile\":\"zip/u" +
         std::to_string(id) + ".zip\"" + remark + "}";
}

class TrainingMainTest : public testsupport::PageFixture {
 protected:
  // Each probe lists the plain variables and loop cells it prints. A variable never set is absent
  // from ProbeValues rather than empty, which the tests check with count.
  TrainingMainTest() {
    writeProbe(kBookPage,
               {"BOOK_ID", "BOOK_TYPE", "MODE", "BOOK_HAS_PIC", "BOOK_IMG_LOCAL", "BOOK_IMG_WEB",
                "BOOK_NAME"},
               {{"LESSON_INFO",
                 {"CHOOSE_ACTIVED_1", "LESSON_ID_1", "LESSON_NO_1", "LESSON_NAME_1",
                  "INTEGRATION_VALUE1", "CHOOSE_ACTIVED_2", "LESSON_ID_2", "LESSON_NO_2",
                  "LESSON_NAME_2", "INTEGRATION_VALUE2", "HAS_SIBLING_ITEM"}}});
    // Both unit lists print the same cells.
    const std::vector<std::string> unitCells = {
        "UNIT_ID", "UNIT_TYPE", "UNIT_NAME",    "CONTENT",         "HAS_REMARK",
        "REMARK",  "UNIT_PIC",  "UNIT_ZIPFILE", "UNIT_ZIP_STATUS", "UNIT_ACTIONTYPE_STATUS"};
    writeProbe(kUnitList,
               {"EVAL_STATE", "BOOK_TYPE", "MODE", "BOOK_ID", "LESSON_ID", "LESSON_NO",
                "INFOA_NORESULT", "INFOB_NORESULT"},
               {{"UNIT_INFO_A", unitCells}, {"UNIT_INFO_B", unitCells}});
    writeProbe(kWordUnitList, {"BOOK_TYPE", "BOOK_ID", "LESSON_ID", "LESSON_NO", "INFOA_NORESULT"},
               {{"UNIT_INFO",
                 {"UNIT_ID", "UNIT_TYPE", "UNIT_NAME", "UNIT_PIC", "HAS_REMARK", "REMARK",
                  "UNIT_ZIPFILE", "DOWNLOAD_ZIPPATH", "UNIT_ZIP_STATUS"}}});
  }

  // Logs user kUser in with the current textbook and extension book (ids as SQL).
  void logIn(const std::string& curBook, const std::string& curBookExt = "NULL") {
    // The user database is opened first. curBook and curBookExt go in as raw SQL, so "NULL" leaves
    // that current book unset.
    openUserDatabase(kUser);
    seedSystem("insert into ovt_user (userId, username, curBookId) values (7, 'u', " + curBook +
               "); insert into ovt_user_ext (userId, curBookExtId) values (7, " + curBookExt +
               ");");
  }
  // A row of the user's table (ovt_bookcatalog or ovt_bookextcatalog); texts in UTF-8.
  void addBook(const std::string& table, int id, const std::string& name, const std::string& picurl,
               const std::string& lessonList) {
    // Texts go through SqlTextLiteral, so the quotes of a JSON lessonList need no escaping here.
    // isDel is always 0, so the row passes the pages' isDel filter.
    seed("insert into " + table + " (bookId, bookName, picurl, lessonList, isDel) values (" +
         std::to_string(id) + ", " + sql::SqlTextLiteral(name) + ", " +
         sql::SqlTextLiteral(picurl) + ", " + sql::SqlTextLiteral(lessonList) + ", 0);");
  }
  void addWordBook(int id, const std::string& name, const std::string& lessonList) {
    // Word books are seeded in the system database, with only an id, a name and a lessonList.
    seedSystem("insert into ovt_wordExBookCatalog (bookId, bookName, lessonList) values (" +
               std::to_string(id) + ", " + sql::SqlTextLiteral(name) + ", " +
               sql::SqlTextLiteral(lessonList) + ");");
  }
  void addPoints(int actionType, int relationId, double value) {
    // The value goes through std::to_string, so 2.5 is stored as 2.500000; the page is expected to
    // print it back as 2.5.
    seed("insert into ovt_integrationvalue (actionType, actionValue, relationId, isDel) values (" +
         std::to_string(actionType) + ", " + std::to_string(value) + ", " +
         std::to_string(relationId) + ", 0);");
  }
};

// --- The book page.

TEST_F(TrainingMainTest, CoversComeFromTheCacheOfTheirBookKind) {
  // These bytes make the cached file count as a picture while the text file does not; the first
  // two cases rely on that difference.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8);
  folder_.write("activity_img_dl/book/b1.png", png);
  folder_.write("activity_img_dl/book/text.png", "not a picture");
  folder_.write("activity_img_dl/bookext/b1.png", png);
  // web is the address shown when no usable local picture exists. It is empty for a cached
  // picture, the picurl itself for a cached file that is no picture, and the API base plus picurl
  // for a relative address.
  const struct {
    const char* label;
    int bookType;
    const char* picurl;
    const char* hasPic;
    const char* local;
    const char* web;
  } cases[] = {
      {"cached picture", 0, "http://cdn.test/b1.png", "1", "../activity_img_dl/book/b1.png", ""},
      {"cached file that is no picture", 0, "http://cdn.test/text.png", "0",
       "../activity_img_dl/book/text.png", "http://cdn.test/text.png"},
      {"address on the server, not cached", 0, "covers/b2.png", "0",
       "../activity_img_dl/book/b2.png", "http://api.pages.test/api/covers/b2.png"},
      {"extension book cover", 1, "http://cdn.test/b1.png", "1",
       "../activity_img_dl/bookext/b1.png", ""},
  };
  // Both current books are 5, so bookType 0 and 1 show the same id. Word book 5 lets bookType 1
  // find a book at all, while the name and cover come from the textbook row.
  logIn("5", "5");
  addWordBook(5, "词汇", "[]");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The textbook row is replaced for each case, so each case sees only its own picurl.
    seed("delete from ovt_bookcatalog;");
    addBook("ovt_bookcatalog", 5, "课本", c.picurl, "[]");
    const Cells values =
        ProbeValues(render(kBookPage, "bookType=" + std::to_string(c.bookType) + "&mode=1"));
    EXPECT_EQ(values.at("BOOK_ID"), "5");
    // Names are stored in UTF-8 and printed in the page encoding, hence Utf8ToAnsi.
    EXPECT_EQ(values.at("BOOK_NAME"), core::Utf8ToAnsi("课本"));
    EXPECT_EQ(values.at("BOOK_HAS_PIC"), c.hasPic);
    EXPECT_EQ(values.at("BOOK_IMG_LOCAL"), c.local);
    EXPECT_EQ(values.at("BOOK_IMG_WEB"), c.web);
  }
}

TEST_F(TrainingMainTest, LessonsGoTwoToARowWithTheirPoints) {
  logIn("5");
  std::string lessons = "[";
  // Five lessons with ids 11 to 15 and numbers L1 to L5.
  for (int id = 1; id <= 5; ++id) {
    if (id > 1) lessons += ",";
    lessons += Lesson(10 + id, "L" + std::to_string(id), "第" + std::to_string(id) + "课");
  }
  lessons += "]";
  addBook("ovt_bookcatalog", 5, "课本", "", lessons);
  // Action type 1 has points for lessons 11 and 12, type 2 for lessons 11 and 15; a lesson without
  // points shows 0.
  addPoints(1, 11, 3);
  addPoints(1, 12, 2.5);
  addPoints(2, 11, 7);
  addPoints(2, 15, 0.5);

  const auto lesson = [](int n, const char* active, const char* points) {
    const std::string id = std::to_string(10 + n);
    return std::vector<std::string>{active, id, "L" + std::to_string(n),
                                    core::Utf8ToAnsi("第" + std::to_string(n) + "课"), points};
  };
  const auto row = [](const std::vector<std::string>& first, const std::vector<std::string>& second,
                      const char* sibling) {
    Cells cells;
    const char* names[] = {"CHOOSE_ACTIVED_", "LESSON_ID_", "LESSON_NO_", "LESSON_NAME_",
                           "INTEGRATION_VALUE"};
    for (int i = 0; i < 5; ++i) {
      cells[names[i] + std::string("1")] = first[i];
      cells[names[i] + std::string("2")] = second[i];
    }
    cells["HAS_SIBLING_ITEM"] = sibling;
    return cells;
  };
  // The rows expected for each mode that asks for action type 1.
  const std::vector<Cells> practice = {
      row(lesson(1, "active", "3"), lesson(2, "blnormal", "2.5"), "1"),
      row(lesson(3, "blnormal", "0"), lesson(4, "blnormal", "0"), "1"),
      // The last row holds one lesson and still carries lesson 4 in its second half.
      row(lesson(5, "blnormal", "0"), lesson(4, "blnormal", "0"), "0"),
  };
  // The empty mode checks that an absent value prints MODE 0 and still uses action type 1.
  for (const char* mode : {"0", "3", "5", ""}) {
    SCOPED_TRACE(mode);
    const std::string page = render(kBookPage, std::string("bookType=0&mode=") + mode);
    EXPECT_EQ(ProbeLoopRows(page, "LESSON_INFO"), practice);
    EXPECT_EQ(ProbeValues(page).at("MODE"), *mode == '\0' ? "0" : mode);
  }
  // Mode 4 shows the points of the other action type.
  const std::vector<Cells> test = {
      row(lesson(1, "active", "7"), lesson(2, "blnormal", "0"), "1"),
      row(lesson(3, "blnormal", "0"), lesson(4, "blnormal", "0"), "1"),
      row(lesson(5, "blnormal", "0.5"), lesson(4, "blnormal", "0"), "0"),
  };
  EXPECT_EQ(ProbeLoopRows(render(kBookPage, "bookType=0&mode=4"), "LESSON_INFO"), test);
}

TEST_F(TrainingMainTest, UnreadableLessonsArePassedOverAndRepeatedIdsShareTheLastTexts) {
  logIn("5");
  // Of the seven entries only lesson 1, lesson 2 and the second lesson 1 are readable. The three
  // ids give two rows, and both places of id 1 carry the texts of the last lesson 1.
  addBook("ovt_bookcatalog", 5, "课本", "",
          "[" + Lesson(1, "1", "a") +
              ",{\"lessonId\":\"3\",\"lessonNo\":\"3\",\"lessonName\":\"text id\"}"
              ",{\"lessonId\":4,\"lessonName\":\"no number\"},7,null," +
              Lesson(2, "2", "b") + "," + Lesson(1, "1b", "c") + "]");
  const std::vector<Cells> rows = ProbeLoopRows(render(kBookPage, "bookType=0"), "LESSON_INFO");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("LESSON_ID_1"), "1");
  EXPECT_EQ(rows[0].at("LESSON_NAME_1"), "c");
  EXPECT_EQ(rows[0].at("LESSON_NO_1"), "1b");
  EXPECT_EQ(rows[0].at("LESSON_ID_2"), "2");
  // The repeated id 1 is lesson k 2, so it opens the second row as blnormal although it shares its
  // id with the active first lesson.
  EXPECT_EQ(rows[1].at("LESSON_ID_1"), "1");
  EXPECT_EQ(rows[1].at("CHOOSE_ACTIVED_1"), "blnormal");
  EXPECT_EQ(rows[1].at("LESSON_NAME_1"), "c");

  // None of these reads as a lesson array: the empty text, an object, text that is no JSON and an
  // empty array. Each leaves LESSON_INFO empty while BOOK_NAME still shows.
  for (const char* list : {"", "{\"lessonId\":1}", "not json", "[]"}) {
    SCOPED_TRACE(list);
    seed("update ovt_bookcatalog set lessonList = " + sql::SqlTextLiteral(list) + ";");
    const std::string page = render(kBookPage, "bookType=0");
    EXPECT_EQ(ProbeValues(page).at("BOOK_NAME"), core::Utf8ToAnsi("课本"));
    EXPECT_TRUE(ProbeLoopRows(page, "LESSON_INFO").empty());
  }
}

TEST_F(TrainingMainTest, AWordExerciseBookIsNamedByItsCatalogueWhenNoTextbookHasItsId) {
  // No current textbook; the current extension book is 9.
  logIn("NULL", "9");
  // The extension book counts only while the user's catalogue holds it.
  addBook("ovt_bookcatalog", 9, "课本九", "http://cdn.test/b9.png", "[]");
  addWordBook(9, "词汇九",
              "[{\"lessonNo\":3,\"lessonName\":\"甲\"},{\"lessonNo\":\"4\",\"lessonName\":\"x\"},"
              "{\"lessonNo\":5,\"lessonName\":\"乙\"}]");
  // Points of word lesson 3 under action type 1, which mode 2 uses.
  addPoints(1, 3, 1);

  Cells values = ProbeValues(render(kBookPage, "bookType=1&mode=2"));
  EXPECT_EQ(values.at("BOOK_ID"), "9");
  EXPECT_EQ(values.at("BOOK_NAME"), core::Utf8ToAnsi("课本九")) << "the textbook row names it";
  EXPECT_EQ(values.at("BOOK_IMG_WEB"), "http://cdn.test/b9.png");

  // Without the textbook row the extension choice falls back to a word-exercise textbook.
  seed("delete from ovt_bookcatalog;");
  seedSystem("update ovt_user set curBookId = 9;");
  const std::string page = render(kBookPage, "bookType=1&mode=2");
  values = ProbeValues(page);
  EXPECT_EQ(values.at("BOOK_ID"), "9");
  EXPECT_EQ(values.at("BOOK_NAME"), core::Utf8ToAnsi("词汇九"));
  // Without the textbook row there is no cover at all.
  EXPECT_EQ(values.at("BOOK_HAS_PIC"), "0");
  EXPECT_EQ(values.at("BOOK_IMG_LOCAL"), "");
  EXPECT_EQ(values.at("BOOK_IMG_WEB"), "");
  const std::vector<Cells> rows = ProbeLoopRows(page, "LESSON_INFO");
  // The lesson with the text lessonNo "4" is passed over, leaving lessons 3 and 5 in one row.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("LESSON_ID_1"), "3");
  EXPECT_EQ(rows[0].at("LESSON_NO_1"), "");
  EXPECT_EQ(rows[0].at("LESSON_NAME_1"), core::Utf8ToAnsi("甲"));
  EXPECT_EQ(rows[0].at("INTEGRATION_VALUE1"), "1");
  EXPECT_EQ(rows[0].at("LESSON_ID_2"), "5");
  EXPECT_EQ(rows[0].at("LESSON_NO_2"), "");
  EXPECT_EQ(rows[0].at("HAS_SIBLING_ITEM"), "1");
}

TEST_F(TrainingMainTest, OnlyTextbooksAndExtensionBooksAreShown) {
  logIn("5", "5");
  addBook("ovt_bookcatalog", 5, "课本", "http://cdn.test/b.png", "[" + Lesson(1, "1", "a") + "]");
  addWordBook(5, "词汇", "[{\"lessonNo\":1,\"lessonName\":\"a\"}]");
  // Neither type is a textbook or an extension book. BOOK_ID stays 0 and no BOOK_NAME is set,
  // although both books exist.
  for (const char* bookType : {"2", "-1"}) {
    SCOPED_TRACE(bookType);
    const std::string page = render(kBookPage, std::string("bookType=") + bookType + "&mode=3");
    const Cells expected = {{"BOOK_ID", "0"},      {"BOOK_TYPE", bookType}, {"MODE", "3"},
                            {"BOOK_HAS_PIC", "0"}, {"BOOK_IMG_LOCAL", ""},  {"BOOK_IMG_WEB", ""}};
    EXPECT_EQ(ProbeValues(page), expected);
    EXPECT_TRUE(ProbeLoopRows(page, "LESSON_INFO").empty());
  }
}

TEST_F(TrainingMainTest, TheBookPageWithoutUserOrBookShowsItsDefaults) {
  const Cells defaults = {{"BOOK_ID", "0"},      {"BOOK_TYPE", "0"},     {"MODE", "1"},
                          {"BOOK_HAS_PIC", "0"}, {"BOOK_IMG_LOCAL", ""}, {"BOOK_IMG_WEB", ""}};
  // No user is logged in yet, so only the head defaults print.
  EXPECT_EQ(ProbeValues(render(kBookPage, "bookType=0&mode=1")), defaults);
  logIn("6");  // a book that is not in the catalogue
  addBook("ovt_bookcatalog", 5, "课本", "", "[" + Lesson(1, "1", "a") + "]");
  Cells expected = defaults;
  expected["BOOK_ID"] = "6";
  const std::string page = render(kBookPage, "bookType=0&mode=1");
  EXPECT_EQ(ProbeValues(page), expected);
  EXPECT_TRUE(ProbeLoopRows(page, "LESSON_INFO").empty());
}

TEST_F(TrainingMainTest, AClosedSystemDatabaseReadsAsAMissingWordExerciseBook) {
  // A file that is no database takes the place of sys.db, so the system database stays closed.
  folder_.write("sys.db", "not a database\n");
  openUserDatabase(kUser);
  addBook("ovt_bookcatalog", 9, "课本九", "", "[" + Lesson(1, "1", "a") + "]");
  MainTrainingPage page(templatePath(kBookPage));
  PageRequest request(page, "");
  // RenderTrainingBook is called directly with bookType 1 and book 9. Textbook row 9 exists, but
  // no word book is read, so neither BOOK_NAME nor lessons are set and the page still renders.
  const std::string output = RenderTrainingBook(request, 1, 0, 9);
  const Cells values = ProbeValues(output);
  EXPECT_EQ(values.at("BOOK_ID"), "9");
  EXPECT_EQ(values.count("BOOK_NAME"), 0u);
  EXPECT_TRUE(ProbeLoopRows(output, "LESSON_INFO").empty());
}

// --- The unit lists.

TEST_F(TrainingMainTest, UnitsAreSplitByTypeWithTheirPicturesAndPackages) {
  openUserDatabase(kUser);
  // Units 101 to 105 cover types 0, 10, 5 and 1, with and without a picurl and a remark. Unit 106
  // lacks most members and is dropped.
  const std::string units = "[" + Unit(101, 0, "") + "," + Unit(102, 10, "") + "," +
                            Unit(103, 5, "http://cdn.test/p.png", ",\"remark\":\"注意\"") + "," +
                            Unit(104, 5, "") + "," + Unit(105, 1, "") + "," +
                            "{\"unitId\":106,\"unitType\":0}" + "]";
  addBook("ovt_bookcatalog", 5, "课本", "",
          "[" + Lesson(31, "U1", "a", units) + "," +
              Lesson(32, "U2", "b", "[" + Unit(201, 0, "") + "]") + "]");
  // Packages are keyed by type and id; as the expected statuses show, 102 counts as ready and 101
  // does not.
  engine_.changeUnitPackages([&](core::UnitPackageMap& packages) {
    packages[{10, 102}] = {10, 102, "", true, 100};
    packages[{0, 101}] = {0, 101, "", false, 30};
  });

  const auto unit = [](int id, int type, const std::string& pic, const char* status,
                       const char* action, const std::string& remark = "", bool hasRemark = false) {
    return Cells{{"UNIT_ID", std::to_string(id)},
                 {"UNIT_TYPE", std::to_string(type)},
                 {"UNIT_NAME", core::Utf8ToAnsi("单元" + std::to_string(id))},
                 {"CONTENT", "<b>c" + std::to_string(id) + "</b>"},
                 {"HAS_REMARK", hasRemark ? "1" : "0"},
                 {"REMARK", remark},
                 {"UNIT_PIC", pic},
                 {"UNIT_ZIPFILE", "http://api.pages.test/apizip/u" + std::to_string(id) + ".zip"},
                 {"UNIT_ZIP_STATUS", status},
                 {"UNIT_ACTIONTYPE_STATUS", action}};
  };
  const std::vector<Cells> typeZero = {
      unit(101, 0, "images/muban_shu.png", "none_zipfile", "action_12")};
  const std::vector<Cells> others = {
      unit(102, 10, "images/muban_shu10_xl.png", "already_zipfile", "action_0"),
      unit(103, 5, "http://cdn.test/p.png", "none_zipfile", "action_34", core::Utf8ToAnsi("注意"),
           true),
      // No picture of its own and no default: none, not the picture of the unit before.
      unit(104, 5, "", "none_zipfile", "action_34"),
      unit(105, 1, "images/muban_shu1.png", "none_zipfile", "action_34"),
  };
  // No lessonId, lessonId 0 and lessonId 31 all choose lesson 31, the first.
  for (const char* lessonId : {"", "lessonId=0", "lessonId=31"}) {
    SCOPED_TRACE(lessonId);
    const std::string page =
        render(kUnitList, std::string("bookType=0&mode=2&bookId=5&") + lessonId);
    // EVAL_STATE is 0 even with lessonId 31, so the fixture's engine is in real-time evaluation
    // mode.
    const Cells expected = {{"EVAL_STATE", "0"},    {"BOOK_TYPE", "0"},    {"MODE", "2"},
                            {"BOOK_ID", "5"},       {"LESSON_ID", "31"},   {"LESSON_NO", "U1"},
                            {"INFOA_NORESULT", ""}, {"INFOB_NORESULT", ""}};
    EXPECT_EQ(Variables(page), expected);
    EXPECT_EQ(ProbeLoopRows(page, "UNIT_INFO_A"), typeZero);
    EXPECT_EQ(ProbeLoopRows(page, "UNIT_INFO_B"), others);
  }
  // Lesson 32 holds one type 0 unit, so only UNIT_INFO_B is empty.
  const std::string second = render(kUnitList, "bookType=0&bookId=5&lessonId=32");
  EXPECT_EQ(ProbeValues(second).at("LESSON_NO"), "U2");
  EXPECT_EQ(ProbeValues(second).at("INFOB_NORESULT"), "noresult");
  EXPECT_EQ(ProbeLoopRows(second, "UNIT_INFO_A").size(), 1u);
}

TEST_F(TrainingMainTest, AUnitListWithoutItsLessonIsEmpty) {
  openUserDatabase(kUser);
  addBook("ovt_bookcatalog", 5, "课本", "",
          "[" + Lesson(31, "U1", "a", "[" + Unit(1, 0, "") + "]") + "]");
  // The extension book's first lesson has a text lessonId and no name, so it can never be chosen.
  addBook("ovt_bookextcatalog", 6, "拓展", "",
          "[{\"lessonId\":\"3\",\"lessonNo\":\"3\"}," +
              Lesson(41, "E1", "e", "[" + Unit(2, 3, "") + "]") + "]");
  // bookType 1 with bookId 5 looks in ovt_bookextcatalog, which has no book 5; bookType 2 reads no
  // table at all.
  const struct {
    const char* query;
    const char* lessonId;
    const char* lessonNo;  // nullptr: not set
    size_t a;
    size_t b;
  } cases[] = {
      {"bookType=0&bookId=5&lessonId=99", "99", nullptr, 0, 0},
      {"bookType=1&bookId=5", "0", nullptr, 0, 0},
      {"bookType=0&bookId=0", "0", nullptr, 0, 0},
      {"bookType=2&bookId=5&lessonId=31", "31", nullptr, 0, 0},
      // The lesson whose id is a text is passed over; the next one is the first.
      {"bookType=1&bookId=6", "41", "E1", 0, 1},
      {"bookType=1&bookId=6&lessonId=3", "3", nullptr, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const std::string page = render(kUnitList, c.query);
    const Cells values = ProbeValues(page);
    EXPECT_EQ(values.at("EVAL_STATE"), "0");
    EXPECT_EQ(values.at("LESSON_ID"), c.lessonId);
    // LESSON_NO is set only when a lesson matches.
    EXPECT_EQ(values.count("LESSON_NO"), c.lessonNo ? 1u : 0u);
    if (c.lessonNo) {
      EXPECT_EQ(values.at("LESSON_NO"), c.lessonNo);
    }
    EXPECT_EQ(ProbeLoopRows(page, "UNIT_INFO_A").size(), c.a);
    EXPECT_EQ(ProbeLoopRows(page, "UNIT_INFO_B").size(), c.b);
    EXPECT_EQ(values.at("INFOA_NORESULT"), c.a ? "" : "noresult");
    EXPECT_EQ(values.at("INFOB_NORESULT"), c.b ? "" : "noresult");
  }
}

TEST_F(TrainingMainTest, WordExerciseUnitsAreLocatedByTheirZipPath) {
  // Lesson 2 has a unit holding only unitNo, so it lists nothing. Lesson 3 holds six units, and
  // unit 5, without zipFile, is dropped from them.
  addWordBook(8, "词汇",
              "[{\"lessonNo\":2,\"unitList\":[{\"unitNo\":1}]},"
              "{\"lessonNo\":3,\"lessonName\":\"x\",\"unitList\":["
              "{\"unitNo\":1,\"unitName\":\"一\",\"zipFile\":\"WordExLib/5/u3.zip\"},"
              "{\"unitNo\":2,\"unitName\":\"二\",\"zipFile\":\"a.ZIP\",\"remark\":\"r\"},"
              "{\"unitNo\":3,\"unitName\":\"三\",\"zipFile\":\".zip\"},"
              "{\"unitNo\":4,\"unitName\":\"四\",\"zipFile\":\"a/b\"},"
              "{\"unitNo\":5,\"unitName\":\"五\"},"
              "{\"unitNo\":6,\"unitName\":\"六\",\"zipFile\":\"../outside.zip\"}]}]");
  const auto unit = [](int no, const std::string& name, const std::string& zipFile,
                       const std::string& path, const char* status, const char* remark = nullptr) {
    return Cells{{"UNIT_ID", std::to_string(no)},
                 {"UNIT_TYPE", "23"},
                 {"UNIT_NAME", core::Utf8ToAnsi(name)},
                 {"UNIT_PIC", "images/muban_shu19.jpg"},
                 {"HAS_REMARK", remark ? "1" : "0"},
                 {"REMARK", remark ? remark : ""},
                 {"UNIT_ZIPFILE", "http://api.pages.test/api/" + zipFile},
                 {"DOWNLOAD_ZIPPATH", path},
                 {"UNIT_ZIP_STATUS", status}};
  };
  // Only the first unit's status changes between renders; no folder is written for the others.
  const auto expected = [&](const char* firstStatus) {
    return std::vector<Cells>{
        unit(1, "一", "WordExLib/5/u3.zip", "WordExLib\\5\\u3", firstStatus),
        unit(2, "二", "a.ZIP", "a", "none_zipfile", "r"),
        unit(3, "三", ".zip", ".zip", "none_zipfile"),
        unit(4, "四", "a/b", "a\\b", "none_zipfile"),
        // A folder outside unit_zip_dl never counts, whatever it holds.
        unit(6, "六", "../outside.zip", "..\\outside", "none_zipfile"),
    };
  };
  const Cells values = {{"BOOK_TYPE", "1"},
                        {"BOOK_ID", "8"},
                        {"LESSON_ID", "3"},
                        {"LESSON_NO", ""},
                        {"INFOA_NORESULT", ""}};
  const std::string query = "bookType=1&bookId=8&lessonId=3";
  // A folder with list.xml but without the __ovt__ file does not yet count as ready.
  folder_.write("unit_zip_dl/WordExLib/5/u3/list.xml", "<list/>");
  // A marker at the path unit 6 points to, one level above unit_zip_dl.
  folder_.write("outside/__ovt__", "");
  std::string page = render(kWordUnitList, query);
  EXPECT_EQ(Variables(page), values);
  EXPECT_EQ(ProbeLoopRows(page, "UNIT_INFO"), expected("none_zipfile")) << "not complete yet";
  // Adding the __ovt__ file makes unit 1's folder count as ready.
  folder_.write("unit_zip_dl/WordExLib/5/u3/__ovt__", "");
  page = render(kWordUnitList, query);
  EXPECT_EQ(ProbeLoopRows(page, "UNIT_INFO"), expected("already_zipfile"));

  // Without lessonId the first readable lesson is chosen; an unknown one shows nothing.
  const Cells first = ProbeValues(render(kWordUnitList, "bookType=1&bookId=8"));
  // Lesson 2 comes first and its only unit is unreadable, so the list is empty.
  EXPECT_EQ(first.at("LESSON_ID"), "2");
  EXPECT_EQ(first.at("INFOA_NORESULT"), "noresult");
  const Cells unknown = ProbeValues(render(kWordUnitList, "bookType=1&bookId=8&lessonId=9"));
  // An unknown lesson keeps the requested number in LESSON_ID and sets no LESSON_NO.
  EXPECT_EQ(unknown.at("LESSON_ID"), "9");
  EXPECT_EQ(unknown.count("LESSON_NO"), 0u);
  EXPECT_EQ(unknown.at("INFOA_NORESULT"), "noresult");
}

TEST_F(TrainingMainTest, TheWordExerciseListSetsNothingWithoutTheSystemDatabase) {
  folder_.write("sys.db", "not a database\n");
  // The output is only the probe's heading: no variable is set, because the whole page is built
  // inside the system read.
  EXPECT_EQ(render(kWordUnitList, "bookType=1&bookId=8&lessonId=3"),
            testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi));
}

// --- Failures.

TEST_F(TrainingMainTest, AUnitListWithoutUserSetsOnlyTheEvaluationState) {
  // No user database is open, so the read sets nothing and only EVAL_STATE prints; the page is
  // still rendered, not answered as empty.
  EXPECT_EQ(ProbeValues(render(kUnitList, "bookType=0&bookId=5&lessonId=31")),
            (Cells{{"EVAL_STATE", "0"}}));
}

TEST_F(TrainingMainTest, AnUnreadableTableAnswersNothing) {
  logIn("5", "5");
  addBook("ovt_bookcatalog", 5, "课本", "", "[" + Lesson(1, "1", "a") + "]");
  addBook("ovt_bookextcatalog", 5, "拓展", "", "[" + Lesson(1, "1", "a") + "]");
  addWordBook(5, "词汇", "[{\"lessonNo\":1,\"lessonName\":\"a\"}]");
  // Each case names a table, whether the system database holds it, the page and a query that reads
  // it.
  const struct {
    const char* drop;
    bool system;
    const char* page;
    const char* query;
  } cases[] = {
      {"ovt_bookcatalog", false, kBookPage, "bookType=0"},
      {"ovt_wordExBookCatalog", true, kBookPage, "bookType=1"},
      {"ovt_bookcatalog", false, kUnitList, "bookType=0&bookId=5"},
      {"ovt_bookextcatalog", false, kUnitList, "bookType=1&bookId=5"},
      {"ovt_wordExBookCatalog", true, kWordUnitList, "bookId=5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + c.drop);
    // The page must render before the rename, so the empty answer below comes from the failed read
    // alone.
    ASSERT_NE(render(c.page, c.query), "");
    // Renaming the table away makes its read fail. It is renamed back so the later cases start
    // from intact tables.
    const std::string drop = std::string("alter table ") + c.drop + " rename to kept;";
    const std::string back = std::string("alter table kept rename to ") + c.drop + ";";
    if (c.system)
      seedSystem(drop);
    else
      seed(drop);
    EXPECT_EQ(render(c.page, c.query), "");
    if (c.system)
      seedSystem(back);
    else
      seed(back);
  }
}

}  // namespace training_main_test
}  // namespace pages
