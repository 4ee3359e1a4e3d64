// The login and current-user natives, the current book selections and the synchronisation time
// stamps over the users' rows of the system database, on a temporary program folder.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/running_engine.h"
#include "core/text.h"
#include "core/user_database.h"
#include "db/database.h"
#include "db/field.h"
#include "db/record_set.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/value.h"
#include "tests/support/case_name.h"
#include "tests/support/job_gate.h"
#include "tests/support/temp_database.h"
#include "tests/support/temp_dir.h"

namespace core {
namespace {

// 张三, 第一 and 一班 in UTF-8 (as stored) and in CP936 (as answered).
constexpr char kZhangSanUtf8[] = "\xE5\xBC\xA0\xE4\xB8\x89";
constexpr char kZhangSanAnsi[] = "\xD5\xC5\xC8\xFD";
constexpr char kDiYiUtf8[] = "\xE7\xAC\xAC\xE4\xB8\x80";
constexpr char kDiYiAnsi[] = "\xB5\xDA\xD2\xBB";
constexpr char kYiBanUtf8[] = "\xE4\xB8\x80\xE7\x8F\xAD";
constexpr char kYiBanAnsi[] = "\xD2\xBB\xB0\xE0";

// An engine on a fresh program folder with its system database open and created.
class UsersNativesTest : public ::testing::Test {
 protected:
  // The engine is configured before SetUp runs, so every test, and the SetUp of each subclass,
  // starts from an engine on its own empty program folder.
  UsersNativesTest() { engine_.configure(dir_.path(), "", "", ""); }
  // Each test relies on openSystemDatabase creating the system tables: the tests insert into
  // ovt_user, ovt_user_ext, ovt_system and ovt_wordExBookCatalog without creating them. The ASSERT
  // stops a test whose database did not open.
  void SetUp() override { ASSERT_TRUE(engine_.openSystemDatabase().isOpen()); }

  // Runs SQL on the system database that SetUp opened. The tests use it to seed and change rows
  // without going through the engine under test.
  void execSystem(const std::string& text) { testsupport::Exec(engine_.systemDatabase(), text); }
  void execUser(const std::string& text) {
    // The user database is opened for the engine's current user, so callers switch user before
    // seeding it.
    const UserDatabase database = engine_.openUserDatabase();
    ASSERT_TRUE(database.isOpen());
    sql::RecordSet(database.getHandle()).query(text);
  }

  // The stored text of column in userId's row of table: "(no row)" or "(null)" when absent.
  std::string stored(const std::string& table, const std::string& column, int userId = 1001) {
    // Any table name other than "ovt_user" gets the ovt_user_ext definition, so only those two
    // tables can be read here.
    sql::Table rows(engine_.systemDatabase().getHandle(), table,
                    table == "ovt_user" ? sql::kOvtUser : sql::kOvtUserExt);
    rows.open("userId == " + std::to_string(userId));
    const sql::Record* row = rows.getTopRecord();
    // The two markers let a test tell a missing row from a null column.
    // NothingIsStoredWithoutTheUsersRow expects "(no row)" after the setters ran.
    if (row == nullptr) return "(no row)";
    const sql::Value* value = row->getValue(column);
    return value == nullptr || value->isNull() ? "(null)" : value->asString();
  }

  // Members are built in declaration order and destroyed in reverse, so the folder exists before
  // the engine is configured and outlives it.
  testsupport::TempDir dir_;
  RunningEngine engine_;
};

// --- getLoginInfo

struct LoginListEntry {
  // The id is text because getLoginInfo writes each id as a JSON string, while both totals are
  // numbers.
  std::string id;
  std::string name;
  std::string pwd;
  bool rememberMe;
};

// Builds the exact answer of getLoginInfo: the users in the same order in both lists, pwdList
// entries keyed by name only. Names and passwords are pasted in unescaped, so a name with a quote
// must be given already escaped, as R"(a\"b)" is.
std::string LoginInfoJson(const std::vector<LoginListEntry>& users, const std::string& last) {
  std::string ids;
  std::string pwds;
  for (const LoginListEntry& u : users) {
    if (!ids.empty()) ids += ",";
    if (!pwds.empty()) pwds += ",";
    ids += R"({"id":")" + u.id + R"(","name":")" + u.name + R"("})";
    pwds += R"({"name":")" + u.name + R"(","pwd":")" + u.pwd + R"(","isRememberMe":)" +
            (u.rememberMe ? "true" : "false") + "}";
  }
  // Both lists hold the same users, so one total serves both.
  const std::string total = std::to_string(users.size());
  return R"({"userList":{"results":[)" + ids + R"(],"total":)" + total +
         R"(},"pwdList":{"results":[)" + pwds + R"(],"total":)" + total +
         R"(},"lastLoginUserName":")" + last + R"("})";
}

TEST_F(UsersNativesTest, LoginInfoWithoutUsers) {
  const std::string empty =
      R"({"userList":{"results":[],"total":0},"pwdList":{"results":[],"total":0},)"
      R"("lastLoginUserName":""})";
  // A new database has no users and no ovt_system row: the answer is empty lists and an empty last
  // name, not an empty string.
  EXPECT_EQ(engine_.getLoginInfo(), empty);
  execSystem("INSERT INTO ovt_system (lastLoginUserId) VALUES (1001)");
  // With ovt_user gone, the system row still names 1001, but no row can match it, so the last name
  // stays empty.
  execSystem("DROP TABLE ovt_user");
  EXPECT_EQ(engine_.getLoginInfo(), empty);
}

TEST_F(UsersNativesTest, LoginInfoListsEveryUserAndNamesTheLastOne) {
  const LoginListEntry zhang{"1001", kZhangSanAnsi, "secret", true};
  // Stored as a"b with pwd "hidden" and a null flag: the JSON escapes the quote, and the password
  // is withheld because null reads as not remembered.
  const LoginListEntry quote{"1002", R"(a\"b)", "", false};
  struct Case {
    std::string name;
    std::string change;
    std::vector<LoginListEntry> users;
    std::string last;
  };
  // In IdAbove32Bits, 4294968297 is 2^32 + 1001, so its low 32 bits give 1001. The row is still
  // listed as "1001" and still matches lastLoginUserId 1001.
  const Case cases[] = {
      {"AsStored", "", {zhang, quote}, kZhangSanAnsi},
      {"LastUserDeleted", "DELETE FROM ovt_user WHERE userId = 1001", {quote}, ""},
      {"NoSystemRow", "DELETE FROM ovt_system", {zhang, quote}, ""},
      {"LastUserIdNull", "UPDATE ovt_system SET lastLoginUserId = NULL", {zhang, quote}, ""},
      // Ids are 32-bit: the stored integer keeps its low 32 bits.
      {"IdAbove32Bits",
       "UPDATE ovt_user SET userId = 4294968297 WHERE userId = 1001",
       {zhang, quote},
       kZhangSanAnsi},
      // A password stored without the remember-me flag never reaches the login page.
      {"NotRemembered",
       "UPDATE ovt_user SET isRememberMe = 0 WHERE userId = 1001",
       {{"1001", kZhangSanAnsi, "", false}, quote},
       kZhangSanAnsi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both tables are emptied and reseeded for each case, so one case's change never leaks into
    // the next.
    execSystem("DELETE FROM ovt_user");
    execSystem("DELETE FROM ovt_system");
    // isRememberMe is written as the text '1' for 1001, and the case list shows it reads as true.
    execSystem(std::string("INSERT INTO ovt_user (userId, username, pwd, isRememberMe) VALUES ") +
               "(1001, '" + kZhangSanUtf8 + "', 'secret', '1'), (1002, 'a\"b', 'hidden', NULL)");
    execSystem("INSERT INTO ovt_system (lastLoginUserId) VALUES (1001)");
    if (!c.change.empty()) execSystem(c.change);
    EXPECT_EQ(engine_.getLoginInfo(), LoginInfoJson(c.users, c.last));
  }
}

TEST_F(UsersNativesTest, DoubleByteCharacterEndingInBackslashByteStaysWhole) {
  // 禱 is B6 5C in CP936: its second byte must not be escaped as if it were a backslash.
  execSystem("INSERT INTO ovt_user (userId, username) VALUES (7, '\xE7\xA6\xB1')");
  const std::string answer = engine_.getLoginInfo();
  // Checks the raw bytes: the name's two bytes appear in the answer with no escape byte between
  // them.
  EXPECT_NE(answer.find("{\"id\":\"7\",\"name\":\"\xB6\x5C\"}"), std::string::npos) << answer;
  // Converting the answer back from the ANSI code page must yield the one character directly
  // before the pwd key, which fails if the second byte was escaped.
  EXPECT_NE(AnsiToWide(answer).find(u"\"name\":\"\u79B1\",\"pwd\""), std::u16string::npos);
}

// --- getCurUserInfo

TEST_F(UsersNativesTest, CurUserInfoDescribesTheCurrentUsersRow) {
  // className ends in a double quote, so the expected value ends in an escaped \". area is left
  // null and must answer as "".
  execSystem(std::string("INSERT INTO ovt_user (userId, username, userNames, picurl, gradeName, ") +
             "className) VALUES (1001, 'zs', '" + kZhangSanUtf8 + "', 'http://p/1.png', 'G3', '" +
             kYiBanUtf8 + "\"')");
  // Before login, after a switch to an id without a row, and without the table, the answer is
  // always the empty object "{}", never an empty string. userId is written as a number, unlike the
  // string ids of getLoginInfo.
  EXPECT_EQ(engine_.getCurUserInfo(), "{}") << "before login";
  engine_.switchUser(2000);
  EXPECT_EQ(engine_.getCurUserInfo(), "{}") << "no row";
  engine_.switchUser(1001);
  EXPECT_EQ(engine_.getCurUserInfo(), std::string(R"({"userId":1001,"userNames":")") +
                                          kZhangSanAnsi +
                                          R"(","picurl":"http://p/1.png","gradeName":"G3",)" +
                                          R"("area":"","className":")" + kYiBanAnsi + R"(\""})");
  execSystem("DROP TABLE ovt_user");
  EXPECT_EQ(engine_.getCurUserInfo(), "{}") << "no table";
}

// --- Book selections

class UsersBookTest : public UsersNativesTest {
 protected:
  void SetUp() override {
    UsersNativesTest::SetUp();
    execSystem("INSERT INTO ovt_user (userId, username) VALUES (1001, 'zs')");
    execSystem("INSERT INTO ovt_user_ext (userId) VALUES (1001)");
    // Books 0 and -3 are in the word-exercise catalogue, so the cases that use them show that
    // getUserCurBookExt's textbook > 0 check, not catalogue absence, keeps them out.
    execSystem(
        "INSERT INTO ovt_wordExBookCatalog (bookId, bookName) VALUES (77, 'w'), (0, 'z'), "
        "(-3, 'n')");
    // The seeded rows belong to 1001, so the engine must be on 1001 for the setters and getters to
    // find them.
    engine_.switchUser(1001);
  }
};

TEST_F(UsersBookTest, AWordExerciseTextbookIsAlsoTheExtensionBook) {
  EXPECT_TRUE(engine_.setUserCurBook(77));
  EXPECT_EQ(stored("ovt_user", "curBookId"), "77");
  EXPECT_EQ(stored("ovt_user_ext", "curBookExtId"), "77");
  // Book 5 is not a word-exercise book, so the extension book keeps its earlier 77.
  EXPECT_TRUE(engine_.setUserCurBook(5));
  EXPECT_EQ(stored("ovt_user", "curBookId"), "5");
  EXPECT_EQ(stored("ovt_user_ext", "curBookExtId"), "77");
  EXPECT_EQ(engine_.getUserCurBook(), 5);
}

TEST_F(UsersBookTest, AnExtensionBookFillsAnUnsetTextbook) {
  struct Case {
    const char* textbook;
    const char* after;
  };
  // NULL, 0 and -1 all read as no textbook chosen (null reads as 0, and only ids above 0 count),
  // so each is replaced by 9. Textbook 5 is kept.
  for (const Case& c : {Case{"5", "5"}, Case{"NULL", "9"}, Case{"0", "9"}, Case{"-1", "9"}}) {
    SCOPED_TRACE(c.textbook);
    execSystem(std::string("UPDATE ovt_user SET curBookId = ") + c.textbook);
    EXPECT_TRUE(engine_.setUserCurBookExt(9));
    EXPECT_EQ(stored("ovt_user_ext", "curBookExtId"), "9");
    EXPECT_EQ(stored("ovt_user", "curBookId"), c.after);
  }
  execSystem("DELETE FROM ovt_user");
  // The result of the ovt_user update is ignored, so success depends only on the ovt_user_ext row.
  EXPECT_TRUE(engine_.setUserCurBookExt(8)) << "the textbook row is not needed";
  EXPECT_EQ(stored("ovt_user_ext", "curBookExtId"), "8");
}

struct ExtensionCase {
  std::string name;
  const char* extension;  // curBookExtId as SQL
  int catalogIsDel;       // -1: the book is not in the user's ovt_bookcatalog
  const char* textbook;   // curBookId as SQL
  int expected;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << c.name; }

class UsersExtensionBookTest : public UsersBookTest,
                               public ::testing::WithParamInterface<ExtensionCase> {};

TEST_P(UsersExtensionBookTest, ReadsAsTheCatalogueAllows) {
  const ExtensionCase& c = GetParam();
  execSystem(std::string("UPDATE ovt_user_ext SET curBookExtId = ") + c.extension);
  execSystem(std::string("UPDATE ovt_user SET curBookId = ") + c.textbook);
  // The book is put into the user's ovt_bookcatalog only when catalogIsDel >= 0. Its isDel decides
  // whether extension 9 is kept.
  if (c.catalogIsDel >= 0) {
    execUser("INSERT INTO ovt_bookcatalog (bookId, bookName, isDel) VALUES (9, 'b', " +
             std::to_string(c.catalogIsDel) + ")");
  }
  EXPECT_EQ(engine_.getUserCurBookExt(), c.expected);
}

// Traces: DeletedWordExerciseTextbook has isDel 1, so 9 is dropped and textbook 77, found in the
// word-exercise catalogue, is answered. DeletedOtherTextbook drops 9 too, but textbook 5 is not
// listed, so the answer is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsersExtensionBookTest,
    ::testing::Values(ExtensionCase{"InTheCatalogue", "9", 0, "5", 9},
                      ExtensionCase{"DeletedWordExerciseTextbook", "9", 1, "77", 77},
                      ExtensionCase{"NeverSyncedWordExerciseTextbook", "9", -1, "77", 77},
                      ExtensionCase{"DeletedOtherTextbook", "9", 1, "5", 0},
                      ExtensionCase{"UnsetWordExerciseTextbook", "NULL", -1, "77", 77},
                      ExtensionCase{"TextbookZeroNeverStandsIn", "NULL", -1, "0", 0},
                      ExtensionCase{"NegativeTextbookNeverStandsIn", "0", -1, "-3", 0}),
    testsupport::CaseName<ExtensionCase>);

TEST_F(UsersBookTest, PhonicsAndExerciseBooksNeedTheExtensionRow) {
  execSystem("DELETE FROM ovt_user_ext");
  // The setters update existing rows only and never insert one, so without the ovt_user_ext row
  // each answers false.
  EXPECT_FALSE(engine_.setUserCurBookPhonics(4));
  EXPECT_EQ(engine_.getUserCurBookPhonics(), 0);
  EXPECT_FALSE(engine_.setUserCurBookExercise(6));
  // The ovt_user_ext write fails first, so curBookId in ovt_user is not touched either.
  EXPECT_FALSE(engine_.setUserCurBookExt(9));
  EXPECT_EQ(stored("ovt_user_ext", "userId"), "(no row)");

  execSystem("INSERT INTO ovt_user_ext (userId) VALUES (1001)");
  EXPECT_TRUE(engine_.setUserCurBookPhonics(4));
  EXPECT_EQ(engine_.getUserCurBookPhonics(), 4);
  EXPECT_TRUE(engine_.setUserCurBookExercise(6));
  EXPECT_EQ(engine_.getUserCurBookExercise(), 6);
}

TEST_F(UsersBookTest, AnExerciseBookStoredAsTextReadsAsItsNumber) {
  // A column declared without integer affinity keeps the text as it was written.
  execSystem("DROP TABLE ovt_user_ext");
  // curBookExerciseId is declared TEXT here, unlike the other id columns.
  execSystem(
      "CREATE TABLE ovt_user_ext (_ID INTEGER PRIMARY KEY, userId INTEGER NOT NULL, "
      "curBookExtId INTEGER, curBookPhonicsId INTEGER, filmTrackCatalogTimeStamp TEXT, "
      "filmSharedTrackTimeStamp TEXT, curBookExerciseId TEXT, bookExerciseTimeStamp TEXT)");
  execSystem("INSERT INTO ovt_user_ext (userId, curBookExerciseId) VALUES (1001, '12')");
  const sql::Field typeColumn[] = {sql::Field("t", sql::FieldType::kText),
                                   sql::Field(sql::FieldUse::kEnd)};
  sql::RecordSet type(engine_.systemDatabase().getHandle(), typeColumn);
  type.query("SELECT typeof(curBookExerciseId) FROM ovt_user_ext");
  // Confirms the value really is stored as text, so the next check covers that case. The getter
  // still answers 12.
  ASSERT_EQ(type.firstValue()->asString(), "text");
  EXPECT_EQ(engine_.getUserCurBookExercise(), 12);
}

TEST_F(UsersBookTest, BeforeLoginNothingIsReadOrWritten) {
  execSystem("UPDATE ovt_user SET curBookId = 77");
  execSystem(
      "UPDATE ovt_user_ext SET curBookExtId = 77, curBookPhonicsId = 4, curBookExerciseId = 6");
  // No row carries this user id, so no getter finds a row and no setter changes one.
  RunningEngine fresh;  // never logged in: user id -1
  fresh.configure(dir_.path(), "", "", "");
  EXPECT_EQ(fresh.getUserCurBook(), 0);
  EXPECT_EQ(fresh.getUserCurBookExt(), 0);
  EXPECT_EQ(fresh.getUserCurBookPhonics(), 0);
  EXPECT_EQ(fresh.getUserCurBookExercise(), 0);
  EXPECT_FALSE(fresh.setUserCurBook(1));
  EXPECT_FALSE(fresh.setUserCurBookExt(1));
  EXPECT_FALSE(fresh.setUserCurBookPhonics(1));
  EXPECT_FALSE(fresh.setUserCurBookExercise(1));
  // The stored selections of 1001 are unchanged after the fresh engine's setters.
  EXPECT_EQ(stored("ovt_user", "curBookId"), "77");
  EXPECT_EQ(stored("ovt_user_ext", "curBookExtId"), "77");
  EXPECT_EQ(stored("ovt_user_ext", "curBookPhonicsId"), "4");
  EXPECT_EQ(stored("ovt_user_ext", "curBookExerciseId"), "6");
}

// --- Synchronisation time stamps

struct StampPair {
  const char* column;
  // Names the table whose row holds the column, so tests can check the stored value with stored().
  const char* table;
  std::string (RunningEngine::*get)();
  void (RunningEngine::*set)(const std::string&);
};

// Both stamp tests loop over this table, so a pair added here is covered by both.
const StampPair kStampPairs[] = {
    {"bookCatalogTimeStamp", "ovt_user", &RunningEngine::getBookCatalogTimeStamp,
     &RunningEngine::setBookCatalogTimeStamp},
    {"bookExerciseTimeStamp", "ovt_user_ext", &RunningEngine::getBookExerciseTimeStamp,
     &RunningEngine::setBookExerciseTimeStamp},
    {"partAbcCatalogTimeStamp", "ovt_user", &RunningEngine::getPartAbcCatalogTimeStamp,
     &RunningEngine::setPartAbcCatalogTimeStamp},
    {"evaluationTimeStamp", "ovt_user", &RunningEngine::getEvaluationTimeStamp,
     &RunningEngine::setEvaluationTimeStamp},
    {"testCatalogTimeStamp", "ovt_user", &RunningEngine::getTestCatalogTimeStamp,
     &RunningEngine::setTestCatalogTimeStamp},
    {"testHistoryTimeStamp", "ovt_user", &RunningEngine::getTestHistoryTimeStamp,
     &RunningEngine::setTestHistoryTimeStamp},
    {"filmTrackCatalogTimeStamp", "ovt_user_ext", &RunningEngine::getFilmTrackCatalogTimeStamp,
     &RunningEngine::setFilmTrackCatalogTimeStamp},
    {"filmSharedTrackTimeStamp", "ovt_user_ext", &RunningEngine::getFilmSharedTrackTimeStamp,
     &RunningEngine::setFilmSharedTrackTimeStamp},
    {"taskListTimeStamp", "ovt_user", &RunningEngine::getTaskListTimeStamp,
     &RunningEngine::setTaskListTimeStamp},
    {"taskRemarkTimeStamp", "ovt_user", &RunningEngine::getTaskRemarkTimeStamp,
     &RunningEngine::setTaskRemarkTimeStamp},
    {"resultListTimeStamp", "ovt_user", &RunningEngine::getResultListTimeStamp,
     &RunningEngine::setResultListTimeStamp},
};

class UsersStampTest : public UsersNativesTest {
 protected:
  void SetUp() override {
    UsersNativesTest::SetUp();
    // The user is not switched here, so a test can remove rows before logging in.
    execSystem("INSERT INTO ovt_user (userId, username) VALUES (1001, 'zs')");
    execSystem("INSERT INTO ovt_user_ext (userId) VALUES (1001)");
  }
};

TEST_F(UsersStampTest, EveryPairRoundTripsInItsOwnColumn) {
  engine_.switchUser(1001);
  for (const StampPair& p : kStampPairs) {
    SCOPED_TRACE(p.column);
    // A column never written is null, and null reads as an empty stamp.
    EXPECT_EQ((engine_.*p.get)(), "") << "NULL before the first synchronisation";
    (engine_.*p.set)("20240607120000");
    EXPECT_EQ(stored(p.table, p.column), "20240607120000");
    EXPECT_EQ((engine_.*p.get)(), "20240607120000");
    (engine_.*p.set)(std::string(kDiYiAnsi) + "-2");
    EXPECT_EQ(stored(p.table, p.column), std::string(kDiYiUtf8) + "-2");
    EXPECT_EQ((engine_.*p.get)(), std::string(kDiYiAnsi) + "-2");
  }
}

TEST_F(UsersStampTest, NothingIsStoredWithoutTheUsersRow) {
  execSystem("DELETE FROM ovt_user_ext");
  engine_.switchUser(1001);
  for (const StampPair& p : kStampPairs) {
    // Only ovt_user_ext stamps are tried, because the ovt_user row of 1001 still exists.
    if (std::string(p.table) != "ovt_user_ext") continue;
    SCOPED_TRACE(p.column);
    (engine_.*p.set)("20240607120000");
    EXPECT_EQ((engine_.*p.get)(), "");
  }
  EXPECT_EQ(stored("ovt_user_ext", "userId"), "(no row)");

  // Before login: the stamps of user 1001 are neither read nor written.
  execSystem("INSERT INTO ovt_user_ext (userId) VALUES (1001)");
  // engine_ is still on 1001, so every stamp now holds "1". The fresh engine must then read "" and
  // leave "1" in place.
  for (const StampPair& p : kStampPairs) (engine_.*p.set)("1");
  RunningEngine fresh;
  fresh.configure(dir_.path(), "", "", "");
  for (const StampPair& p : kStampPairs) {
    SCOPED_TRACE(p.column);
    EXPECT_EQ((fresh.*p.get)(), "");
    (fresh.*p.set)("2");
    EXPECT_EQ(stored(p.table, p.column), "1");
  }
}

// A stamp written on one thread and the textbook on another, both in user 1001's ovt_user row:
// each write changes only its own column, so neither undoes the other.
TEST_F(UsersStampTest, ConcurrentWritersOfOneUserRowKeepEachOthersColumns) {
  engine_.switchUser(1001);
  constexpr int kWrites = 200;
  // Both threads call start.pass() before their first write, and the main thread calls
  // waitEntered(2) and open() after starting both, so their updates of the same row overlap.
  testsupport::JobGate start;
  int stampMisses = 0;
  int bookMisses = 0;
  std::thread stamps([&] {
    start.pass();
    for (int i = 1; i <= kWrites; ++i) {
      const std::string stamp = "stamp" + std::to_string(i);
      engine_.setTaskListTimeStamp(stamp);
      // Each thread reads back after its own write. A miss means the other thread's update rewrote
      // this column with an older value.
      if (engine_.getTaskListTimeStamp() != stamp) ++stampMisses;
    }
  });
  std::thread books([&] {
    start.pass();
    for (int i = 1; i <= kWrites; ++i) {
      engine_.setUserCurBook(1000 + i);
      if (engine_.getUserCurBook() != 1000 + i) ++bookMisses;
    }
  });
  start.waitEntered(2);
  start.open();
  stamps.join();
  books.join();
  EXPECT_EQ(stampMisses, 0);
  EXPECT_EQ(bookMisses, 0);
  // The last writes of the two loops: "stamp" with 200, and 1000 + 200 = 1200. Book 1200 is not in
  // the empty word-exercise catalogue, so ovt_user_ext is not written.
  EXPECT_EQ(stored("ovt_user", "taskListTimeStamp"), "stamp200");
  EXPECT_EQ(stored("ovt_user", "curBookId"), "1200");
}

}  // namespace
}  // namespace core
