// The settings flags and counters in ovt_initializeInfo, the scheduled-test helpers beside them
// and the wipe of a user's resources and records, on a temporary program folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/engine_units.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "core/user_database.h"
#include "db/database.h"
#include "db/field.h"
#include "db/record.h"
#include "db/record_set.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/value.h"
#include "tests/support/initialize_info.h"
#include "tests/support/temp_database.h"
#include "tests/support/temp_dir.h"

namespace core {
namespace {

namespace fs = std::filesystem;

// An engine on a fresh program folder with user 3 logged in and both databases open.
class FlagsNativesTest : public ::testing::Test {
 protected:
  // The temporary folder becomes the engine's program folder, so the databases and the download
  // folders the wipe recreates all sit under it. dir_ is declared before engine_, so it is already
  // built when this body runs and is destroyed after the engine.
  FlagsNativesTest() { engine_.configure(dir_.path(), "", "", ""); }
  // The system database is opened before switching to user 3. A failing ASSERT here ends the test
  // before its body runs, so every test body may take both databases as open.
  void SetUp() override {
    ASSERT_TRUE(engine_.openSystemDatabase().isOpen());
    engine_.switchUser(3);
    ASSERT_TRUE(engine_.openUserDatabase().isOpen());
  }

  // Each call asks the engine for the current user's database again, the way the engine's own
  // methods do, and passes on its handle.
  sql::Handle user() { return engine_.openUserDatabase().getHandle(); }
  // Runs raw SQL on the user's database, for rows and drops that the engine's methods would not
  // produce themselves.
  void execUser(const std::string& text) { sql::RecordSet(user()).query(text); }
  void execSystem(const std::string& text) { testsupport::Exec(engine_.systemDatabase(), text); }
  // The initValue texts of every ovt_initializeInfo row named item, so a duplicated row shows up
  // as a second element.
  std::vector<std::string> values(const std::string& item) {
    return testsupport::InitializeInfoValues(user(), item);
  }

  testsupport::TempDir dir_;
  RunningEngine engine_;
};

// --- Counters

TEST_F(FlagsNativesTest, AddTrainSpecialStartsAUnitAndAddsToIt) {
  // With no trainSpecial4 row yet, the row is added with the text of doneNum and doneNum itself is
  // answered. The second call reads 3, adds 2 and rewrites the same row as 5 instead of adding
  // another.
  EXPECT_EQ(engine_.addTrainSpecial(4, 3), 3);
  EXPECT_EQ(values("trainSpecial4"), std::vector<std::string>{"3"});
  EXPECT_EQ(engine_.addTrainSpecial(4, 2), 5);
  EXPECT_EQ(values("trainSpecial4"), std::vector<std::string>{"5"});
  // Another unit keeps its own count.
  EXPECT_EQ(engine_.addTrainSpecial(41, 1), 1);
  // The lookup compares the whole item, so trainSpecial41 does not match unit 4's row and unit 4
  // still reads 5.
  EXPECT_EQ(values("trainSpecial4"), std::vector<std::string>{"5"});
}

TEST_F(FlagsNativesTest, AddTrainSpecialReadsTheStoredTextAsAtoiDoes) {
  struct Case {
    const char* stored;
    int doneNum;
    int answer;
  };
  // Each stored text goes through strtoll and SaturatedInt before doneNum is added in 64 bits. abc
  // and the empty text read 0. 7 apples reads 7, and 7+2=9. -4 plus 1 is -3. 2147483647 plus 1 is
  // 2147483648 and is held to INT_MAX. The twenty-digit text overflows strtoll, is held to INT_MAX
  // and stays there after adding 1.
  const Case cases[] = {
      {"abc", 2, 2},
      {"", 4, 4},
      {"7 apples", 2, 9},
      {"-4", 1, -3},
      // The sum holds at the int range instead of wrapping.
      {"2147483647", 1, INT_MAX},
      {"99999999999999999999", 1, INT_MAX},
  };
  for (const Case& c : cases) {
    // Every case starts from a single row, so the row read back is the one just inserted and not
    // one left by the previous case.
    execUser("delete from ovt_initializeInfo");
    // The stored text goes into the SQL as a literal, and none of the cases hold a quote.
    execUser(std::string("insert into ovt_initializeInfo (initItem, initValue) values "
                         "('trainSpecial6', '") +
             c.stored + "')");
    EXPECT_EQ(engine_.addTrainSpecial(6, c.doneNum), c.answer) << c.stored;
    // After the call the one row holds the answer as decimal text, so the saturated sum is also
    // what gets stored.
    EXPECT_EQ(values("trainSpecial6"), std::vector<std::string>{std::to_string(c.answer)})
        << c.stored;
  }
}

// Each writer must create ovt_initializeInfo itself. addTrainSpecial, alreadyTestingOnce and
// clearQytkreocrd do it through LoadInitializeInfo before they read, and alreadyShowAnswerTips
// through AddInitializeInfo.
TEST_F(FlagsNativesTest, AMissingSettingsTableIsCreated) {
  struct Case {
    const char* name;
    // std::function lets writers that answer int and bool share one array; what they answer is not
    // checked here.
    std::function<void(RunningEngine&)> write;
    const char* item;
    const char* value;
  };
  const Case cases[] = {
      {"addTrainSpecial", [](RunningEngine& e) { e.addTrainSpecial(2, 3); }, "trainSpecial2", "3"},
      {"alreadyShowAnswerTips", [](RunningEngine& e) { e.alreadyShowAnswerTips(); },
       "showAnswerTips", "true"},
      {"alreadyTestingOnce", [](RunningEngine& e) { e.alreadyTestingOnce(1); }, "testingJump1",
       "true"},
      {"clearQytkreocrd", [](RunningEngine& e) { e.clearQytkreocrd(); }, "clearQytkreocrd", "true"},
  };
  for (const Case& c : cases) {
    // The table is dropped before every case, so a table made by the previous case cannot hide a
    // writer that does not create one.
    execUser("drop table if exists ovt_initializeInfo");
    c.write(engine_);
    EXPECT_EQ(values(c.item), std::vector<std::string>{c.value}) << c.name;
  }
}

// --- Markers

TEST_F(FlagsNativesTest, ATipShowsUntilItsMarkerIsStored) {
  // Pointers to member functions, so each tip's pair is called on the fixture's engine as
  // (engine_.*pointer)().
  struct Case {
    const char* item;
    bool (RunningEngine::*isShow)();
    bool (RunningEngine::*already)();
  };
  const Case cases[] = {
      {"showListentestTips", &RunningEngine::isShowListentestTips,
       &RunningEngine::alreadyShowListentestTips},
      {"showTestHistoryTips", &RunningEngine::isShowTestHistoryTips,
       &RunningEngine::alreadyShowTestHistoryTips},
      {"showTestVoiceTips", &RunningEngine::isShowTestVoiceTips,
       &RunningEngine::alreadyShowTestVoiceTips},
  };
  for (const Case& c : cases) {
    // The isShow calls answer false both when the marker exists and when no database opens, so
    // true here shows the database is open and the row absent.
    EXPECT_TRUE((engine_.*c.isShow)()) << c.item;
    EXPECT_TRUE((engine_.*c.already)()) << c.item;
    // Once the marker row exists the count is at least 1 and the tip stops showing; exactly one
    // row was stored.
    EXPECT_FALSE((engine_.*c.isShow)()) << c.item;
    EXPECT_EQ(values(c.item), std::vector<std::string>{"true"});
  }
}

// These calls add their row without looking for an earlier one, so every call answers true and a
// second call leaves a second row.
TEST_F(FlagsNativesTest, EachMarkerCallAddsARow) {
  struct Case {
    const char* item;
    std::function<bool(RunningEngine&)> mark;
  };
  const Case cases[] = {
      {"showAnswerTips", [](RunningEngine& e) { return e.alreadyShowAnswerTips(); }},
      {"showListentestTips", [](RunningEngine& e) { return e.alreadyShowListentestTips(); }},
      {"showTestOperationTip", [](RunningEngine& e) { return e.alreadyShowQytkOperationTip(); }},
      {"testOnceExit5paperId9", [](RunningEngine& e) { return e.alreadyOnceExitTest(5, 9); }},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.mark(engine_)) << c.item;
    EXPECT_TRUE(c.mark(engine_)) << c.item;
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(values(c.item), (std::vector<std::string>{"true", "true"}));
  }
}

// alreadyTestingOnce adds its row only when the count finds none, so three calls leave one row and
// each answers true. The jump reads that same testingJump item.
TEST_F(FlagsNativesTest, TestingOnceLeavesOneMarkerThatTheJumpReads) {
  EXPECT_FALSE(engine_.isShowTestingJump(7));
  for (int call = 0; call < 3; ++call) EXPECT_TRUE(engine_.alreadyTestingOnce(7)) << call;
  EXPECT_TRUE(engine_.isShowTestingJump(7));
  // testingJump70 is a different item from testingJump7, so test 7's row does not make test 70's
  // jump show.
  EXPECT_FALSE(engine_.isShowTestingJump(70));
  EXPECT_EQ(values("testingJump7"), std::vector<std::string>{"true"});
}

// --- Contests and scheduled tests

TEST_F(FlagsNativesTest, HasActivityLooksForTheStage) {
  // One contest row at stage 12. hasActivity answers whether any row has the stageId it is given.
  execUser(
      "insert into ovt_activitylist (stageId, activityId, cityId, name, startTime, endTime, "
      "activityType, status, isHome, isHot) values (12, 1, 'c', 'n', '', '', 1, 1, 0, 0)");
  EXPECT_TRUE(engine_.hasActivity(12));
  EXPECT_FALSE(engine_.hasActivity(13));
  // hasActivity does not create its table the way the ovt_initializeInfo helpers do; with the
  // table gone it answers false.
  execUser("drop table ovt_activitylist");
  EXPECT_FALSE(engine_.hasActivity(12));
}

// The paper-score rows as "testId/paperId/isUploaded/answer/resultContent" in row order.
std::vector<std::string> FlagsScoreRows(sql::Handle handle) {
  // Opened without a condition or order, and the cases expect the rows back in the order they were
  // inserted.
  sql::Table scores(handle, "ovt_evaluationScore", sql::kOvtEvaluationScore);
  scores.open();
  std::vector<std::string> rows;
  for (int i = 0; i < scores.recordCount(); ++i) {
    std::string text;
    for (const char* column : {"testId", "paperId", "isUploaded", "answer", "resultContent"}) {
      const sql::Value* value = scores.getRecord(i)->getValue(column);
      if (!text.empty()) text += "/";
      // A missing value and an SQL NULL both print as NULL, so an empty string can be told apart
      // from no answer.
      text += value == nullptr || value->isNull() ? "NULL" : value->asString();
    }
    rows.push_back(text);
  }
  return rows;
}

// updateAnswerStr looks only at rows of test 8, paper 2 whose answer and resultContent are both
// NULL. It writes only when exactly one such row exists, and it clears isUploaded, which shows as
// 0 in the first case. The answer holds a quote and is expected back unchanged.
TEST_F(FlagsNativesTest, UpdateAnswerStrFillsOnlyTheOneUnansweredPaper) {
  struct Case {
    const char* name;
    std::vector<const char*> rows;  // (testId, paperId, isUploaded, answer, resultContent)
    bool answer;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"one unanswered row",
       {"(8, 2, 1, NULL, NULL)", "(8, 3, 1, NULL, NULL)"},
       true,
       {"8/2/0/a'1/r", "8/3/1/NULL/NULL"}},
      {"already answered", {"(8, 2, 1, 'old', NULL)"}, false, {"8/2/1/old/NULL"}},
      {"result already there", {"(8, 2, 1, NULL, 'old')"}, false, {"8/2/1/NULL/old"}},
      {"two unanswered rows",
       {"(8, 2, 1, NULL, NULL)", "(8, 2, 1, NULL, NULL)"},
       false,
       {"8/2/1/NULL/NULL", "8/2/1/NULL/NULL"}},
      {"no row of the test", {"(9, 2, 1, NULL, NULL)"}, false, {"9/2/1/NULL/NULL"}},
  };
  for (const Case& c : cases) {
    // Cleared per case so rows of one case do not become extra candidates in the next.
    execUser("delete from ovt_evaluationScore");
    for (const char* row : c.rows) {
      // The select puts fixed paperScore, evalScore, evalTime and isDel before each case's five
      // values. Every row gets the same evalTime, so the evalTime ordering decides nothing here.
      execUser(
          "insert into ovt_evaluationScore (paperScore, evalScore, evalTime, isDel, testId, "
          "paperId, isUploaded, answer, resultContent) select 100, 90, '20240101000000', 0, * "
          "from (values " +
          std::string(row) + ")");
    }
    EXPECT_EQ(engine_.updateAnswerStr(8, 2, "a'1", "r"), c.answer) << c.name;
    EXPECT_EQ(FlagsScoreRows(user()), c.after) << c.name;
  }
}

// The clock is set to 12:00:00. A test counts when it is in the view, because no undeleted score
// row names it, and when its window holds now, start included and end left out. Test 1 starts
// exactly now and counts. Test 2 ends now and does not. Test 3 has a live score row. Test 4's only
// score row is deleted, so it counts. Test 5 starts a second late and test 6's start does not
// parse. That gives 2.
TEST_F(FlagsNativesTest, CheckHasQytkCountsTheOpenUntakenTests) {
  int64_t now = 0;
  ASSERT_TRUE(ParseDateTime14("20240307120000", now));
  engine_.setLocalNow(now);
  struct Schedule {
    int testId;
    const char* ftime;
    const char* etime;
  };
  const Schedule schedules[] = {
      {1, "20240307120000", "20240307130000"},  // opens now: counted
      {2, "20240307110000", "20240307120000"},  // closes now: not counted
      {3, "20240307110000", "20240307130000"},  // taken (score row not deleted)
      {4, "20240307110000", "20240307130000"},  // its score row was deleted: counted
      {5, "20240307120001", "20240307130000"},  // opens later
      {6, "2024030711", "20240307130000"},      // no 14-digit start
  };
  for (const Schedule& s : schedules) {
    const std::string id = std::to_string(s.testId);
    execUser("insert into ovt_evaluation (paperId, unitType, paperName, isDel, testId) values (" +
             id + ", 1, 'p', 0, " + id + ")");
    execUser("insert into ovt_testTimeInfo (testId, ftime, etime, isDel) values (" + id + ", '" +
             s.ftime + "', '" + s.etime + "', 0)");
  }
  execUser(
      "insert into ovt_evaluationScore (paperId, paperScore, evalScore, isDel, testId) values "
      "(3, 100, 90, 0, 3), (4, 100, 90, 1, 4)");
  // The view is dropped so checkHasQytk has to create it before reading, which the last check
  // confirms.
  execUser("drop view ovt_qytklist_view");

  EXPECT_EQ(engine_.checkHasQytk(), 2);
  sql::Table view(user(), "ovt_qytklist_view", sql::kOvtQytkListView);
  EXPECT_TRUE(view.viewExists());
}

// The number of rows of a table. Throws sql::Exception when it cannot be read.
int FlagsRowCount(sql::Handle handle, const std::string& table) {
  sql::RecordSet rows(handle);
  rows.query("select * from " + table);
  return rows.count();
}

// Adds a row to the table with every column filled (1, 1.5 or "x" by type).
void FlagsAddFullRow(sql::Handle handle, const std::string& name, sql::TableDefinition definition) {
  sql::Table table(handle, name, definition);
  sql::Record row(table.fields());
  for (int i = 0; i < table.fields().count(); ++i) {
    const sql::Field& field = *table.fields().getByIndex(i);
    if (field.isKey()) continue;
    switch (field.type()) {
      case sql::FieldType::kText:
        row.setString(field.name(), "x");
        break;
      case sql::FieldType::kReal:
        row.setDouble(field.name(), 1.5);
        break;
      default:
        row.setInteger(field.name(), 1);
    }
  }
  // An ASSERT in a void helper leaves only this helper. The calling test carries on after a failed
  // insert, with the failure already recorded.
  ASSERT_TRUE(table.addRecord(&row)) << name;
}

// The stored text of column in userId's row of an ovt_user table; "(no row)" or "(null)".
std::string FlagsUserColumn(sql::Database& system, const std::string& table,
                            const std::string& column, int userId) {
  // Any table name other than ovt_user is read with the ovt_user_ext definition.
  sql::Table rows(system.getHandle(), table,
                  table == "ovt_user" ? sql::kOvtUser : sql::kOvtUserExt);
  rows.open("userId == " + std::to_string(userId));
  const sql::Record* row = rows.getTopRecord();
  if (row == nullptr) return "(no row)";
  const sql::Value* value = row->getValue(column);
  // Tells an empty stamp from a NULL one, since the wipe writes empty text.
  return value == nullptr || value->isNull() ? "(null)" : value->asString();
}

// A full ovt_user row for user 7, who is never logged in here; it is appended to the column list
// to insert it.
constexpr char kFlagsUserRowValues[] = "(7, 'u', 12, 'b', 'p', 't', 'tl', 'tr', 'r', 'e', 'h')";
constexpr char kFlagsUserRowColumns[] =
    "insert into ovt_user (userId, username, curBookId, bookCatalogTimeStamp, "
    "partAbcCatalogTimeStamp, testCatalogTimeStamp, taskListTimeStamp, taskRemarkTimeStamp, "
    "resultListTimeStamp, evaluationTimeStamp, testHistoryTimeStamp) values ";

// There are rows in the three scheduled-test tables and one in ovt_tasklist, which must survive.
// ovt_user has rows for user 3, the logged-in one, and for user 4.
TEST_F(FlagsNativesTest, ClearQytkreocrdWipesTheScheduledTestsOnce) {
  const auto fill = [&] {
    FlagsAddFullRow(user(), "ovt_evaluation", sql::kOvtEvaluation);
    FlagsAddFullRow(user(), "ovt_evaluationScore", sql::kOvtEvaluationScore);
    FlagsAddFullRow(user(), "ovt_testTimeInfo", sql::kOvtTestTimeInfo);
  };
  fill();
  FlagsAddFullRow(user(), "ovt_tasklist", sql::kOvtTaskList);
  execSystem(
      "insert into ovt_user (userId, username, bookCatalogTimeStamp, testCatalogTimeStamp, "
      "evaluationTimeStamp, testHistoryTimeStamp) values (3, 'u', 'b', 't', 'e', 'h'), "
      "(4, 'v', 'b', 't', 'e', 'h')");

  // The first call empties the three tables, blanks user 3's three test stamps and stores the
  // marker last.
  EXPECT_TRUE(engine_.clearQytkreocrd());
  for (const char* table : {"ovt_evaluation", "ovt_evaluationScore", "ovt_testTimeInfo"})
    EXPECT_EQ(FlagsRowCount(user(), table), 0) << table;
  EXPECT_EQ(FlagsRowCount(user(), "ovt_tasklist"), 1);
  sql::Database& system = engine_.systemDatabase();
  const std::pair<const char*, const char*> stamps[] = {
      {"testCatalogTimeStamp", "t"}, {"evaluationTimeStamp", "e"}, {"testHistoryTimeStamp", "h"}};
  for (const auto& [stamp, stored] : stamps) {
    EXPECT_EQ(FlagsUserColumn(system, "ovt_user", stamp, 3), "") << stamp;
    EXPECT_EQ(FlagsUserColumn(system, "ovt_user", stamp, 4), stored) << stamp;
  }
  // bookCatalogTimeStamp is not one of the three stamps, so it keeps b.
  EXPECT_EQ(FlagsUserColumn(system, "ovt_user", "bookCatalogTimeStamp", 3), "b");
  EXPECT_EQ(values("clearQytkreocrd"), std::vector<std::string>{"true"});

  // With the marker present the second call answers true at once. The refilled rows stay, one
  // each, and the new stamp t2 is not blanked.
  fill();
  execSystem("update ovt_user set testCatalogTimeStamp = 't2' where userId == 3");
  EXPECT_TRUE(engine_.clearQytkreocrd());
  for (const char* table : {"ovt_evaluation", "ovt_evaluationScore", "ovt_testTimeInfo"})
    EXPECT_EQ(FlagsRowCount(user(), table), 1) << table;
  EXPECT_EQ(FlagsUserColumn(system, "ovt_user", "testCatalogTimeStamp", 3), "t2");
  EXPECT_EQ(values("clearQytkreocrd"), std::vector<std::string>{"true"});
}

// ovt_testTimeInfo is the last of the three tables to be emptied, so ovt_evaluation is already
// empty when its truncation fails. The marker is added only after all three, so it stays out and a
// later call tries again.
TEST_F(FlagsNativesTest, ClearQytkreocrdThatFailsLeavesTheMarkerOut) {
  FlagsAddFullRow(user(), "ovt_evaluation", sql::kOvtEvaluation);
  execUser("drop view ovt_qytkhistory_view");
  execUser("drop view ovt_qytklist_view");
  execUser("drop table ovt_testTimeInfo");
  EXPECT_FALSE(engine_.clearQytkreocrd());
  EXPECT_EQ(FlagsRowCount(user(), "ovt_evaluation"), 0);
  EXPECT_TRUE(values("clearQytkreocrd").empty());
}

// --- Wipe

struct FlagsTableName {
  const char* name;
  sql::TableDefinition definition;
};

// The user's tables the wipe empties.
const FlagsTableName kFlagsWipedUserTables[] = {
    {"ovt_activitylist", sql::kOvtActivityList},
    {"ovt_activityhistorylist", sql::kOvtActivityHistoryList},
    {"ovt_activitystageinfo", sql::kOvtActivityStageInfo},
    {"ovt_bookcatalog", sql::kOvtBookCatalog},
    {"ovt_bookextcatalog", sql::kOvtBookExtCatalog},
    {"ovt_evaluation", sql::kOvtEvaluation},
    {"ovt_evaluationScore", sql::kOvtEvaluationScore},
    {"ovt_filmsharedtrack", sql::kOvtFilmSharedTrack},
    {"ovt_filmtrackcatalog", sql::kOvtFilmTrackCatalog},
    {"ovt_initializeInfo", sql::kOvtInitializeInfo},
    {"ovt_partabccatalog", sql::kOvtPartAbcCatalog},
    {"ovt_phoneticcatalog", sql::kOvtPhoneticCatalog},
    {"ovt_phonicscatalog", sql::kOvtPhonicsCatalog},
    {"ovt_resultlist", sql::kOvtResultList},
    {"ovt_testTimeInfo", sql::kOvtTestTimeInfo},
    {"ovt_integrationvalue", sql::kOvtIntegrationValue},
    {"ovt_integrationvaluerecord", sql::kOvtIntegrationValueRecord},
    {"ovt_uploadrecord", sql::kOvtUploadRecord},
    {"ovt_noticelist", sql::kOvtNoticeList},
};

// The user's tables that keep their rows.
const FlagsTableName kFlagsKeptUserTables[] = {
    {"ovt_tasklist", sql::kOvtTaskList},         {"ovt_taskremark", sql::kOvtTaskRemark},
    {"ovt_bookexercise", sql::kOvtBookExercise}, {"ovt_testcatalog", sql::kOvtTestCatalog},
    {"ovt_playlist", sql::kOvtPlayList},         {"ovt_playwavlist", sql::kOvtPlayWavList},
};

// The system database's tables the wipe empties.
const FlagsTableName kFlagsWipedSystemTables[] = {
    {"ovt_system_ext", sql::kOvtSystemExt},
    {"ovt_wordExBookCatalog", sql::kOvtWordExBookCatalog},
    {"ovt_listenLibCatalog", sql::kOvtListenLibCatalog},
    {"ovt_listenLibItem", sql::kOvtListenLibItem},
    {"ovt_lexiconLibCatalog", sql::kOvtLexiconLibCatalog},
    {"ovt_lexiconLibItem", sql::kOvtLexiconLibItem},
    {"ovt_grammarLibCatalog", sql::kOvtGrammarLibCatalog},
    {"ovt_grammarLibItem", sql::kOvtGrammarLibItem},
};

// The program folder's folders the wipe leaves alone, each with one file in it.
const char* const kFlagsKeptFiles[] = {"temp/a.wav", "task_wav_up/u/b.mp3", "film_wav_dl/c.mp3",
                                       "if_cache_dl/1/d"};

// Each test fills through fillEverything and then calls clearResourceAndRecord under one
// condition: plain, folders missing, folders linked, a folder locked, no user rows, or a table
// missing.
class FlagsWipeTest : public FlagsNativesTest {
 protected:
  // Rows in every table the wipe names or keeps, files in the six folders, a ready package and
  // the four flags set.
  void fillEverything() {
    for (const FlagsTableName& t : kFlagsWipedUserTables)
      FlagsAddFullRow(user(), t.name, t.definition);
    for (const FlagsTableName& t : kFlagsKeptUserTables)
      FlagsAddFullRow(user(), t.name, t.definition);
    for (const FlagsTableName& t : kFlagsWipedSystemTables)
      FlagsAddFullRow(engine_.systemDatabase().getHandle(), t.name, t.definition);
    // A file under unit_zip_dl for unit (1, 5), next to a map entry for the same key; after a full
    // wipe both the folder and the map must be empty.
    dir_.write("unit_zip_dl/1/5/__ovt__", "");
    dir_.write("activity_img_dl/topic/x.png", "png");
    for (const char* file : kFlagsKeptFiles) dir_.write(file, "keep");
    // Two entries. The tests expect isUnitZipFileReady(1, 5) to stay true as long as a wipe has
    // not reached the package step.
    engine_.changeUnitPackages([](UnitPackageMap& packages) {
      packages[UnitKey{1, 5}] = UzfDownloadEntry{1, 5, "", true, 100};
      packages[UnitKey{2, 6}] = UzfDownloadEntry{2, 6, "", false, 40};
    });
    // These are set so that the wipe's final reset to false can be seen; a wipe that returns early
    // leaves them set.
    engine_.bookListSynced = true;
    engine_.listenLibChecked = true;
    engine_.lexiconLibChecked = true;
    engine_.grammarLibChecked = true;
  }

  bool anyFlagSet() const {
    return engine_.bookListSynced || engine_.listenLibChecked || engine_.lexiconLibChecked ||
           engine_.grammarLibChecked;
  }
  int packageCount() {
    return engine_.readUnitPackages(
        [](const UnitPackageMap& packages) { return static_cast<int>(packages.size()); });
  }
  // fs::is_directory follows links, so a link to a folder would pass; the link test checks
  // is_symlink on its own.
  bool emptyFolder(const char* name) {
    return fs::is_directory(dir_.file(name)) && fs::is_empty(dir_.file(name));
  }
};

// User 3 and user 7 each get an ovt_user and an ovt_user_ext row, so the checks can tell the
// logged-in user's reset from another user's untouched row.
TEST_F(FlagsWipeTest, EmptiesWhatItNamesAndNothingElse) {
  fillEverything();
  execSystem(kFlagsUserRowColumns + std::string(kFlagsUserRowValues) +
             ", (3, 'me', 12, 'b', 'p', 't', 'tl', 'tr', 'r', 'e', 'h')");
  execSystem(
      "insert into ovt_user_ext (userId, curBookExtId, curBookPhonicsId, "
      "filmTrackCatalogTimeStamp, filmSharedTrackTimeStamp, curBookExerciseId, "
      "bookExerciseTimeStamp) values (3, 21, 22, 'f', 's', 23, 'x'), (7, 21, 22, 'f', 's', 23, "
      "'x')");

  EXPECT_TRUE(engine_.clearResourceAndRecord());

  for (const FlagsTableName& t : kFlagsWipedUserTables)
    EXPECT_EQ(FlagsRowCount(user(), t.name), 0) << t.name;
  for (const FlagsTableName& t : kFlagsKeptUserTables)
    EXPECT_EQ(FlagsRowCount(user(), t.name), 1) << t.name;
  sql::Database& system = engine_.systemDatabase();
  for (const FlagsTableName& t : kFlagsWipedSystemTables)
    EXPECT_EQ(FlagsRowCount(system.getHandle(), t.name), 0) << t.name;

  // The ovt_user reset sets curBookId to 0 and blanks all eight stamps; username is not in it.
  EXPECT_EQ(FlagsUserColumn(system, "ovt_user", "curBookId", 3), "0");
  for (const char* stamp : {"bookCatalogTimeStamp", "partAbcCatalogTimeStamp",
                            "testCatalogTimeStamp", "taskListTimeStamp", "taskRemarkTimeStamp",
                            "resultListTimeStamp", "evaluationTimeStamp", "testHistoryTimeStamp"})
    EXPECT_EQ(FlagsUserColumn(system, "ovt_user", stamp, 3), "") << stamp;
  EXPECT_EQ(FlagsUserColumn(system, "ovt_user", "username", 3), "me");
  EXPECT_EQ(FlagsUserColumn(system, "ovt_user_ext", "curBookExtId", 3), "0");
  EXPECT_EQ(FlagsUserColumn(system, "ovt_user_ext", "curBookPhonicsId", 3), "0");
  EXPECT_EQ(FlagsUserColumn(system, "ovt_user_ext", "filmTrackCatalogTimeStamp", 3), "");
  EXPECT_EQ(FlagsUserColumn(system, "ovt_user_ext", "filmSharedTrackTimeStamp", 3), "");
  // curBookExerciseId and bookExerciseTimeStamp are not among the four ovt_user_ext columns the
  // wipe sets, so they keep 23 and x.
  EXPECT_EQ(FlagsUserColumn(system, "ovt_user_ext", "curBookExerciseId", 3), "23");
  EXPECT_EQ(FlagsUserColumn(system, "ovt_user_ext", "bookExerciseTimeStamp", 3), "x");
  // Another user's rows are not touched.
  EXPECT_EQ(FlagsUserColumn(system, "ovt_user", "curBookId", 7), "12");
  EXPECT_EQ(FlagsUserColumn(system, "ovt_user", "testHistoryTimeStamp", 7), "h");
  EXPECT_EQ(FlagsUserColumn(system, "ovt_user_ext", "curBookExtId", 7), "21");
  EXPECT_EQ(FlagsUserColumn(system, "ovt_user_ext", "filmSharedTrackTimeStamp", 7), "s");

  EXPECT_TRUE(emptyFolder("unit_zip_dl"));
  EXPECT_TRUE(emptyFolder("activity_img_dl"));
  // Only the two download folders are recreated; the four other folders keep their files.
  for (const char* file : kFlagsKeptFiles) EXPECT_TRUE(fs::exists(dir_.file(file))) << file;
  // The ready entry for (1, 5) went with the map, so the package no longer reads ready.
  EXPECT_FALSE(engine_.isUnitZipFileReady(1, 5));
  EXPECT_EQ(packageCount(), 0);
  EXPECT_FALSE(anyFlagSet());
}

// Neither folder exists before the wipe. RecreateEmptyFolder takes a missing folder as already
// deleted and makes it, so the wipe still succeeds.
TEST_F(FlagsWipeTest, AMissingImageFolderCountsAsDeleted) {
  fillEverything();
  fs::remove_all(dir_.file("activity_img_dl"));
  fs::remove_all(dir_.file("unit_zip_dl"));
  EXPECT_TRUE(engine_.clearResourceAndRecord());
  EXPECT_TRUE(emptyFolder("unit_zip_dl"));
  EXPECT_TRUE(emptyFolder("activity_img_dl"));
  EXPECT_EQ(packageCount(), 0);
  EXPECT_FALSE(anyFlagSet());
}

// Each download folder in turn is replaced by a link to a folder outside the program folder. The
// wipe must leave a real, empty folder in its place while the file in the target stays.
TEST_F(FlagsWipeTest, ALinkedFolderIsReplacedWithoutTouchingItsTarget) {
  for (const char* folder : {"unit_zip_dl", "activity_img_dl"}) {
    fillEverything();
    testsupport::TempDir outside;
    outside.write("keep/x.png", "keep");
    fs::remove_all(dir_.file(folder));
    fs::create_directory_symlink(outside.file("keep"), dir_.file(folder));
    EXPECT_TRUE(engine_.clearResourceAndRecord()) << folder;
    EXPECT_FALSE(fs::is_symlink(dir_.file(folder))) << folder;
    EXPECT_TRUE(emptyFolder(folder)) << folder;
    EXPECT_TRUE(fs::exists(outside.file("keep/x.png"))) << folder;
  }
}

// Makes the entries of a folder undeletable for the object's lifetime: by taking away its write
// permission, or for the superuser, who ignores that, by the file system's immutable flag.
class FlagsUndeletableEntries {
 public:
  // Without root, write permission is taken from the folder, so nothing inside it can be unlinked.
  // Root ignores permissions, so for root the folder's current attribute flags are read and set
  // again with the immutable bit added.
  explicit FlagsUndeletableEntries(const std::string& folder) : folder_(folder) {
    if (::geteuid() != 0) {
      locked_ = ::chmod(folder_.c_str(), 0555) == 0;
      return;
    }
    fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags_) != 0) return;
    int immutable = flags_ | FS_IMMUTABLE_FL;
    locked_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &immutable) == 0;
  }
  ~FlagsUndeletableEntries() {
    // fd_ stays negative on the permission path, which tells the two undo steps apart. The mode
    // goes back to 0755, and the root path restores the flags read at the start.
    if (locked_ && fd_ < 0) ::chmod(folder_.c_str(), 0755);
    if (locked_ && fd_ >= 0) ::ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
    if (fd_ >= 0) ::close(fd_);
  }
  // Not copyable, so each lock is undone exactly once.
  FlagsUndeletableEntries(const FlagsUndeletableEntries&) = delete;
  FlagsUndeletableEntries& operator=(const FlagsUndeletableEntries&) = delete;

  bool locked() const { return locked_; }

 private:
  std::string folder_;
  int fd_ = -1;
  int flags_ = 0;
  bool locked_ = false;
};

// With activity_img_dl locked, the wipe empties unit_zip_dl and clears the package map. It then
// fails on the image folder and answers false before resetting the flags.
TEST_F(FlagsWipeTest, PackagesAreForgottenEvenWhenALaterFolderCannotBeDeleted) {
  fillEverything();
  FlagsUndeletableEntries images(dir_.file("activity_img_dl"));
  // Skipped when neither the permission change nor the immutable flag could be applied to the
  // folder.
  if (!images.locked()) GTEST_SKIP() << "the file system cannot keep a folder from deletion";

  EXPECT_FALSE(engine_.clearResourceAndRecord());
  // topic is an entry of the locked folder, so it cannot be removed and is still there.
  EXPECT_TRUE(fs::exists(dir_.file("activity_img_dl/topic")));
  EXPECT_TRUE(emptyFolder("unit_zip_dl"));
  EXPECT_FALSE(engine_.isUnitZipFileReady(1, 5));
  EXPECT_EQ(packageCount(), 0);
  // The wipe stopped before the once-per-session flags.
  EXPECT_TRUE(anyFlagSet());
}

// Only user 7 has an ovt_user row, and user 3 has no ovt_user_ext row. ResetUserRow answers true
// when it finds no row, so the wipe goes on to the library tables and the folders.
TEST_F(FlagsWipeTest, AUserWithoutRowsIsWipedAllTheSame) {
  fillEverything();
  execSystem(kFlagsUserRowColumns + std::string(kFlagsUserRowValues));
  EXPECT_TRUE(engine_.clearResourceAndRecord());
  EXPECT_EQ(FlagsRowCount(user(), "ovt_resultlist"), 0);
  EXPECT_EQ(FlagsRowCount(engine_.systemDatabase().getHandle(), "ovt_grammarLibItem"), 0);
  EXPECT_EQ(FlagsUserColumn(engine_.systemDatabase(), "ovt_user", "curBookId", 7), "12");
  EXPECT_TRUE(emptyFolder("unit_zip_dl"));
  EXPECT_FALSE(anyFlagSet());
}

// ovt_uploadrecord comes after ovt_integrationvaluerecord and before ovt_noticelist in the wipe's
// order. The tables before it are emptied and stay empty. ovt_noticelist, the system tables, the
// folder, the package map and the flags are never reached.
TEST_F(FlagsWipeTest, StopsAtTheFirstTableItCannotEmpty) {
  fillEverything();
  execUser("drop table ovt_uploadrecord");
  EXPECT_FALSE(engine_.clearResourceAndRecord());
  EXPECT_EQ(FlagsRowCount(user(), "ovt_integrationvaluerecord"), 0);
  EXPECT_EQ(FlagsRowCount(user(), "ovt_noticelist"), 1);
  EXPECT_EQ(FlagsRowCount(engine_.systemDatabase().getHandle(), "ovt_system_ext"), 1);
  EXPECT_TRUE(fs::exists(dir_.file("unit_zip_dl/1/5/__ovt__")));
  EXPECT_TRUE(engine_.isUnitZipFileReady(1, 5));
  EXPECT_TRUE(anyFlagSet());
}

// --- Nobody logged in

TEST(FlagsWithoutUserTest, EveryFunctionAnswersItsDefaultAndTheWipeDeletesNothing) {
  // No user is switched to and no database is opened, so every method stops at its check on the
  // user database.
  testsupport::TempDir dir;
  RunningEngine engine;
  engine.configure(dir.path(), "", "", "");
  dir.write("unit_zip_dl/1/5/__ovt__", "");
  engine.changeUnitPackages([](UnitPackageMap& packages) {
    packages[UnitKey{1, 5}] = UzfDownloadEntry{1, 5, "", true, 100};
  });
  engine.bookListSynced = true;

  struct Case {
    const char* name;
    std::function<int(RunningEngine&)> call;
    int answer;
  };
  // Booleans are widened to int so all the answers fit one field: false is 0, addTrainSpecial
  // answers its doneNum of 6, and checkHasQytk answers 0.
  const Case cases[] = {
      {"getMenuString",
       [](RunningEngine& e) {
         std::string menu;
         return int{e.getMenuString(menu)};
       },
       0},
      {"hasActivity", [](RunningEngine& e) { return int{e.hasActivity(1)}; }, 0},
      {"addTrainSpecial", [](RunningEngine& e) { return e.addTrainSpecial(1, 6); }, 6},
      {"alreadyShowAnswerTips", [](RunningEngine& e) { return int{e.alreadyShowAnswerTips()}; }, 0},
      {"isShowListentestTips", [](RunningEngine& e) { return int{e.isShowListentestTips()}; }, 0},
      {"alreadyShowListentestTips",
       [](RunningEngine& e) { return int{e.alreadyShowListentestTips()}; }, 0},
      {"isShowTestHistoryTips", [](RunningEngine& e) { return int{e.isShowTestHistoryTips()}; }, 0},
      {"alreadyShowTestHistoryTips",
       [](RunningEngine& e) { return int{e.alreadyShowTestHistoryTips()}; }, 0},
      {"isShowTestVoiceTips", [](RunningEngine& e) { return int{e.isShowTestVoiceTips()}; }, 0},
      {"alreadyShowTestVoiceTips",
       [](RunningEngine& e) { return int{e.alreadyShowTestVoiceTips()}; }, 0},
      {"alreadyShowQytkOperationTip",
       [](RunningEngine& e) { return int{e.alreadyShowQytkOperationTip()}; }, 0},
      {"alreadyOnceExitTest", [](RunningEngine& e) { return int{e.alreadyOnceExitTest(1, 2)}; }, 0},
      {"isShowTestingJump", [](RunningEngine& e) { return int{e.isShowTestingJump(1)}; }, 0},
      {"alreadyTestingOnce", [](RunningEngine& e) { return int{e.alreadyTestingOnce(1)}; }, 0},
      {"updateAnswerStr", [](RunningEngine& e) { return int{e.updateAnswerStr(1, 2, "a", "r")}; },
       0},
      {"clearQytkreocrd", [](RunningEngine& e) { return int{e.clearQytkreocrd()}; }, 0},
      {"checkHasQytk", [](RunningEngine& e) { return e.checkHasQytk(); }, 0},
      {"clearResourceAndRecord", [](RunningEngine& e) { return int{e.clearResourceAndRecord()}; },
       0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(engine), c.answer) << c.name;

  // The package file, the ready entry and the flag are as they were, because the wipe returned
  // before touching them.
  EXPECT_TRUE(fs::exists(dir.file("unit_zip_dl/1/5/__ovt__")));
  EXPECT_TRUE(engine.isUnitZipFileReady(1, 5));
  EXPECT_TRUE(engine.bookListSynced);
  // No database file was made for anybody.
  std::vector<std::string> names;
  // The only entry of the program folder is the one the test wrote, so no call made a database
  // file. Only clearQytkreocrd and clearResourceAndRecord reach openSystemDatabase, and both stop
  // before it.
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"unit_zip_dl"});
}

}  // namespace
}  // namespace core
