/*
 * Checks the two database openers against a schema written out by hand. A new file must receive
 * exactly these CREATE texts in this order, an up-to-date file must see only existence and column
 * tests, and an older file must gain its missing columns, tables and view texts while keeping its
 * rows. Legacy files are built from LegacyObject lists; the SqlTrace fixture member captures each
 * statement, and Changes reduces that trace to the statements that alter something. Further tests
 * fail each schema change in turn, feed in unreadable files and a missing folder, and stop the
 * steps part-way with a blocking view. The program's Field arrays are also compared with the
 * columns SQLite reports for the views.
 */
#include "db/schema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "db/field_set.h"
#include "db/record_set.h"
#include "db/schema_upgrade.h"
#include "db/sql_text.h"
#include "db/table.h"
#include "tests/support/case_name.h"
#include "tests/support/sql_trace.h"
#include "tests/support/temp_database.h"
#include "tests/support/temp_dir.h"

namespace sql {
namespace {

// One entry of sqlite_master.
struct SchemaObject {
  std::string type;
  std::string name;
  std::string sql;

  // All three parts are compared, so a stored text that differs by one byte fails.
  bool operator==(const SchemaObject& other) const {
    return type == other.type && name == other.name && sql == other.sql;
  }
  // Ordering by name alone lets Sorted compare two schemas whatever order their objects were
  // created in.
  bool operator<(const SchemaObject& other) const { return name < other.name; }
};

// Lets gtest print objects in failure messages.
std::ostream& operator<<(std::ostream& out, const SchemaObject& object) {
  return out << object.type << " " << object.name << ": " << object.sql;
}

// ---- The schema as it must be stored ----

SchemaObject TableOf(const std::string& name, const std::string& columns) {
  // For example TableOf("t", "a TEXT") gives the object "CREATE TABLE t (_ID INTEGER PRIMARY KEY,
  // a TEXT)".
  return {"table", name, "CREATE TABLE " + name + " (_ID INTEGER PRIMARY KEY, " + columns + ")"};
}

// SQLite keeps a view's text without the trailing blank.
SchemaObject ViewOf(const std::string& name, std::string select) {
  while (!select.empty() && select.back() == ' ') select.pop_back();
  // Only trailing blanks are removed; blanks inside the text, such as the double blank after
  // WHERE, stay as they are.
  return {"view", name, "CREATE VIEW " + name + " AS " + select};
}

// Column texts as they are stored from the Field arrays: NOT NULL follows the type, and kBoolean
// columns appear as INTEGER.
const char kLibCatalogColumns[] =
    "libId INTEGER NOT NULL, libName TEXT, gradRange TEXT, schemeId INTEGER NOT NULL, libXml "
    "TEXT, libZip TEXT, libXml_old TEXT, tagScheme TEXT";
const char kLibItemColumns[] =
    "libId INTEGER NOT NULL, bookId INTEGER NOT NULL, bookName TEXT, itemId TEXT NOT NULL, "
    "itemCnt TEXT, itemMp3 TEXT, itemCnt_old TEXT, itemMp3_old TEXT, hitCount INTEGER, itemTags "
    "TEXT";
const char kBookColumns[] =
    "bookId INTEGER NOT NULL, bookName TEXT NOT NULL, picurl TEXT, gradeName TEXT, lessonList "
    "TEXT, isDel INTEGER";
const char kUnitColumns[] =
    "unitId INTEGER NOT NULL, unitName TEXT NOT NULL, unitType INTEGER NOT NULL, picurl TEXT, "
    "content TEXT, gradeName TEXT, zipFile TEXT, isDel INTEGER";
const char kActivityColumns[] =
    "stageId INTEGER NOT NULL, activityId INTEGER NOT NULL, cityId TEXT NOT NULL, name TEXT NOT "
    "NULL, description TEXT, img TEXT, startTime TEXT NOT NULL, endTime TEXT NOT NULL, "
    "activityType INTEGER NOT NULL, status INTEGER NOT NULL, statusDesc TEXT, isHome INTEGER NOT "
    "NULL, isHot INTEGER NOT NULL, url TEXT, organizer TEXT, belongType INTEGER, isJoined INTEGER";

// The view texts, written out here so a changed byte in the program's copy shows.
const char kQytkListSelect[] =
    "SELECT eval.*, info.ftime, info.etime, info.remark, info.sendDat, info.testLong, "
    "info.testType, info.showResult FROM ovt_evaluation AS eval INNER JOIN ovt_testtimeinfo as "
    "info ON eval.testId = info.testId WHERE  eval.isDel == 0 AND info.isDel == 0 ";
const char kQytkHistorySelect[] =
    "SELECT eval.*, info.ftime, info.etime, info.remark, info.sendDat, info.testLong, "
    "info.testType, score.evalTime, score.evalScore, info.showResult  FROM ovt_evaluation AS eval "
    "INNER JOIN ovt_testtimeinfo as info ON eval.testId = info.testId INNER JOIN "
    "ovt_evaluationScore as score ON  eval.testId = score.testId AND eval.paperId = "
    "score.paperId WHERE  eval.isDel == 0 AND info.isDel == 0 AND score.isDel == 0 ";

// In the order a fresh file receives them.
std::vector<SchemaObject> SystemSchema() {
  // Eleven entries, the count SchemaCountTest checks.
  return {
      TableOf("ovt_system", "lastLoginUserId INTEGER, zipLogTimeStamp TEXT"),
      TableOf("ovt_system_ext", "wordExVerMd5 TEXT"),
      TableOf("ovt_user",
              "userId INTEGER NOT NULL, username TEXT NOT NULL, userNames TEXT, pwd TEXT, picurl "
              "TEXT, gradeName TEXT, area TEXT, className TEXT, isRememberMe INTEGER, curBookId "
              "INTEGER, bookCatalogTimeStamp TEXT, partAbcCatalogTimeStamp TEXT, "
              "testCatalogTimeStamp TEXT, taskListTimeStamp TEXT, taskRemarkTimeStamp TEXT, "
              "resultListTimeStamp TEXT, evaluationTimeStamp TEXT, testHistoryTimeStamp TEXT"),
      TableOf("ovt_user_ext",
              "userId INTEGER NOT NULL, curBookExtId INTEGER, curBookPhonicsId INTEGER, "
              "filmTrackCatalogTimeStamp TEXT, filmSharedTrackTimeStamp TEXT, curBookExerciseId "
              "INTEGER, bookExerciseTimeStamp TEXT"),
      TableOf("ovt_wordExBookCatalog",
              "bookId INTEGER NOT NULL, bookName TEXT NOT NULL, lessonList TEXT"),
      TableOf("ovt_listenLibCatalog", kLibCatalogColumns),
      TableOf("ovt_listenLibItem", kLibItemColumns),
      TableOf("ovt_lexiconLibCatalog", kLibCatalogColumns),
      TableOf("ovt_lexiconLibItem", kLibItemColumns),
      TableOf("ovt_grammarLibCatalog", kLibCatalogColumns),
      TableOf("ovt_grammarLibItem", kLibItemColumns),
  };
}

std::vector<SchemaObject> UserSchema() {
  // Twenty-seven entries: twenty-five tables and the two views, which come right after
  // ovt_evaluationScore, the last table they read.
  return {
      TableOf("ovt_tasklist",
              "taskId INTEGER NOT NULL, ftime TEXT NOT NULL, etime TEXT NOT NULL, remark TEXT, "
              "sendDat TEXT, unitList TEXT, isSubmit INTEGER NOT NULL"),
      TableOf("ovt_taskremark", "taskId INTEGER NOT NULL, content TEXT, createTime TEXT"),
      TableOf("ovt_resultlist",
              "resultUuid TEXT NOT NULL, objId INTEGER NOT NULL, unitId INTEGER NOT NULL, type "
              "INTEGER NOT NULL, actionType INTEGER NOT NULL, fraction REAL NOT NULL, taskTime "
              "TEXT NOT NULL, isLocalOnly INTEGER NOT NULL, isReady INTEGER NOT NULL, sendData "
              "TEXT, state INTEGER NOT NULL, fileNo INTEGER NOT NULL, isUploaded INTEGER, "
              "isUploadedWav INTEGER"),
      TableOf("ovt_bookcatalog", kBookColumns),
      TableOf("ovt_bookexercise", "bookId INTEGER NOT NULL, isDel INTEGER"),
      TableOf("ovt_bookextcatalog", std::string(kBookColumns) + ", publishName TEXT"),
      TableOf("ovt_phonicscatalog", kBookColumns),
      TableOf("ovt_phoneticcatalog", kBookColumns),
      TableOf("ovt_partabccatalog", kUnitColumns),
      TableOf("ovt_testTimeInfo",
              "testId INTEGER NOT NULL, ftime TEXT NOT NULL, etime TEXT NOT NULL, remark TEXT, "
              "sendDat TEXT, testLong INTEGER, isDel INTEGER, testType INTEGER, showResult "
              "INTEGER"),
      TableOf("ovt_evaluation",
              "paperId INTEGER NOT NULL, unitType INTEGER NOT NULL, paperName TEXT NOT NULL, "
              "content TEXT, gradeName TEXT, zipFile TEXT, isDel INTEGER, testId INTEGER"),
      TableOf("ovt_evaluationScore",
              "paperId INTEGER NOT NULL, paperScore REAL NOT NULL, evalScore REAL NOT NULL, "
              "evalScoreDetail TEXT, reportContent TEXT, evalTime TEXT, isUploaded INTEGER, isDel "
              "INTEGER, testId INTEGER, answer TEXT, resultContent TEXT"),
      ViewOf("ovt_qytklist_view", kQytkListSelect),
      ViewOf("ovt_qytkhistory_view", kQytkHistorySelect),
      TableOf("ovt_initializeInfo", "initItem TEXT NOT NULL, initValue TEXT"),
      TableOf("ovt_filmtrackcatalog", kUnitColumns),
      TableOf("ovt_filmsharedtrack",
              "unitId INTEGER NOT NULL, userId INTEGER NOT NULL, publicName TEXT NOT NULL, "
              "publicType INTEGER NOT NULL, mp3File TEXT, fraction REAL NOT NULL, taskTime TEXT "
              "NOT NULL, isPublished INTEGER NOT NULL, isReady INTEGER NOT NULL, sendData TEXT, "
              "isDel INTEGER"),
      TableOf("ovt_testcatalog",
              "testId INTEGER NOT NULL, testName TEXT NOT NULL, picurl TEXT, gradeName TEXT, "
              "unitList TEXT, isDel INTEGER"),
      TableOf("ovt_playlist", "playListId TEXT NOT NULL, playListName TEXT NOT NULL"),
      TableOf("ovt_playwavlist",
              "playListId TEXT NOT NULL, unitId INTEGER NOT NULL, type INTEGER NOT NULL, wavUrl "
              "TEXT NOT NULL"),
      TableOf("ovt_activitylist", kActivityColumns),
      TableOf("ovt_activityhistorylist", kActivityColumns),
      TableOf("ovt_activitystageinfo",
              "stageId INTEGER NOT NULL, name TEXT NOT NULL, actionOneTitle TEXT, actionOneUrl "
              "TEXT, actionTwoTitle TEXT, actionTwoUrl TEXT, resGroupList TEXT, areaTips TEXT, "
              "noneAreaTips TEXT"),
      TableOf("ovt_integrationvalue",
              "actionType INTEGER NOT NULL, actionValue REAL NOT NULL, relationId INTEGER NOT "
              "NULL, isDel INTEGER"),
      TableOf("ovt_integrationvaluerecord",
              "actionType INTEGER NOT NULL, relationId INTEGER NOT NULL, level INTEGER NOT NULL, "
              "fraction REAL, isUploaded INTEGER, isDel INTEGER"),
      TableOf("ovt_noticelist",
              "msgId INTEGER NOT NULL, title TEXT NOT NULL, content TEXT, type INTEGER, sendTime "
              "TEXT, isRead INTEGER, isDel INTEGER"),
      TableOf("ovt_uploadrecord",
              "resultUuid TEXT NOT NULL, wavItem TEXT NOT NULL, uploadTotal INTEGER, uploadNow "
              "INTEGER, uploadSpeed INTEGER, uploadStatus INTEGER, isDel INTEGER"),
  };
}

// The definitions the program reads each table and view with.
const std::map<std::string, TableDefinition>& Definitions() {
  // Keyed by table or view name for expectRowsKept, which reads each legacy row through the
  // program's own definition; the function-local static is built once, on first use.
  static const std::map<std::string, TableDefinition> definitions = {
      {"ovt_system", kOvtSystem},
      {"ovt_system_ext", kOvtSystemExt},
      {"ovt_user", kOvtUser},
      {"ovt_user_ext", kOvtUserExt},
      {"ovt_wordExBookCatalog", kOvtWordExBookCatalog},
      {"ovt_listenLibCatalog", kOvtListenLibCatalog},
      {"ovt_listenLibItem", kOvtListenLibItem},
      {"ovt_lexiconLibCatalog", kOvtLexiconLibCatalog},
      {"ovt_lexiconLibItem", kOvtLexiconLibItem},
      {"ovt_grammarLibCatalog", kOvtGrammarLibCatalog},
      {"ovt_grammarLibItem", kOvtGrammarLibItem},
      {"ovt_tasklist", kOvtTaskList},
      {"ovt_taskremark", kOvtTaskRemark},
      {"ovt_resultlist", kOvtResultList},
      {"ovt_bookcatalog", kOvtBookCatalog},
      {"ovt_bookexercise", kOvtBookExercise},
      {"ovt_bookextcatalog", kOvtBookExtCatalog},
      {"ovt_phonicscatalog", kOvtPhonicsCatalog},
      {"ovt_phoneticcatalog", kOvtPhoneticCatalog},
      {"ovt_partabccatalog", kOvtPartAbcCatalog},
      {"ovt_testTimeInfo", kOvtTestTimeInfo},
      {"ovt_evaluation", kOvtEvaluation},
      {"ovt_evaluationScore", kOvtEvaluationScore},
      {"ovt_qytklist_view", kOvtQytkListView},
      {"ovt_qytkhistory_view", kOvtQytkHistoryView},
      {"ovt_initializeInfo", kOvtInitializeInfo},
      {"ovt_filmtrackcatalog", kOvtFilmTrackCatalog},
      {"ovt_filmsharedtrack", kOvtFilmSharedTrack},
      {"ovt_testcatalog", kOvtTestCatalog},
      {"ovt_playlist", kOvtPlayList},
      {"ovt_playwavlist", kOvtPlayWavList},
      {"ovt_activitylist", kOvtActivityList},
      {"ovt_activityhistorylist", kOvtActivityHistoryList},
      {"ovt_activitystageinfo", kOvtActivityStageInfo},
      {"ovt_integrationvalue", kOvtIntegrationValue},
      {"ovt_integrationvaluerecord", kOvtIntegrationValueRecord},
      {"ovt_noticelist", kOvtNoticeList},
      {"ovt_uploadrecord", kOvtUploadRecord},
  };
  return definitions;
}

// ---- The statements an opener may run ----

std::string TableTest(const std::string& name) {
  // The lower-case existence test; Changes recognises both this spelling and the upper-case one by
  // their prefix.
  return "select count(*) from sqlite_master where type = 'table' and name = '" + name + "'";
}
std::string ColumnTest(const std::string& name, const std::string& column) {
  // The LIKE pattern wraps the column name in %, so the test looks for the name inside the table's
  // stored CREATE text.
  return "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '" + name +
         "' AND sql like '%" + column + "%'";
}
std::string ViewTest(const std::string& name) {
  // Same as TableTest for a view, but spelled in upper case.
  return "SELECT COUNT(*) FROM sqlite_master WHERE type = 'view' AND name = '" + name + "'";
}
std::string ViewColumnTest(const std::string& name, const std::string& column) {
  // Looks for the column name inside the view's stored select text.
  return "SELECT COUNT(*) FROM sqlite_master WHERE type = 'view' AND name = '" + name +
         "' AND sql like '%" + column + "%'";
}
std::string AddColumn(const std::string& name, const std::string& definition) {
  // For example AddColumn("ovt_evaluation", "testId INTEGER") gives ALTER TABLE 'ovt_evaluation'
  // ADD testId INTEGER.
  return "ALTER TABLE '" + name + "' ADD " + definition;
}
std::string CreateOf(const std::string& name) {
  // Searches both fresh schemas; a name found in neither records a test failure and yields an
  // empty text rather than stopping the test.
  for (const auto& schema : {SystemSchema(), UserSchema()}) {
    for (const SchemaObject& object : schema) {
      if (object.name == name) return object.sql;
    }
  }
  ADD_FAILURE() << "no table " << name;
  return "";
}
std::vector<std::string> RecreateView(const std::string& name, const std::string& select) {
  // The drop and the create share one transaction; the interrupted-upgrade test expects each view
  // to be found either as it was or complete.
  return {"BEGIN TRANSACTION", "DROP VIEW " + name, "CREATE VIEW " + name + " AS " + select,
          "COMMIT TRANSACTION"};
}
// The changes of one table, in one transaction.
std::vector<std::string> Upgrade(const std::string& name,
                                 const std::vector<std::string>& definitions) {
  // For ovt_evaluation with one column this gives three statements: BEGIN TRANSACTION, the ALTER
  // and COMMIT TRANSACTION.
  std::vector<std::string> statements = {"BEGIN TRANSACTION"};
  for (const std::string& definition : definitions) {
    statements.push_back(AddColumn(name, definition));
  }
  statements.push_back("COMMIT TRANSACTION");
  return statements;
}
std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  // Concatenates the parts in order, so a test can state the expected trace as a sequence of
  // per-table groups.
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The statements that change something: everything but the tests.
std::vector<std::string> Changes(const std::vector<std::string>& statements) {
  std::vector<std::string> changes;
  for (const std::string& statement : statements) {
    // rfind with position 0 checks only for a prefix; both spellings are dropped, since TableTest
    // writes lower case and the other tests upper case.
    if (statement.rfind("select count(*)", 0) != 0 && statement.rfind("SELECT COUNT(*)", 0) != 0) {
      changes.push_back(statement);
    }
  }
  return changes;
}

// ---- Older databases ----

// A table or view as an older program left it, with one row whose values must survive.
struct LegacyObject {
  std::string name;
  // The table object's text comes from TableOf and the view object's from ViewOf, so an older
  // object differs from a fresh one only in its columns or select.
  std::string create;                                    // the older CREATE text
  std::vector<std::pair<std::string, std::string>> row;  // column, value; empty for no row
  std::vector<std::string> added;  // the columns that are to read null after the upgrade
};

// The row and added lists default to empty, for tables whose contents the tests do not check.
LegacyObject OldTable(const std::string& name, const std::string& columns,
                      std::vector<std::pair<std::string, std::string>> row = {},
                      std::vector<std::string> added = {}) {
  return {name, TableOf(name, columns).sql, std::move(row), std::move(added)};
}

LegacyObject OldView(const std::string& name, const std::string& select) {
  // Views get no row; what they show follows from the tables.
  return {name, ViewOf(name, select).sql, {}, {}};
}

// An older list view, without testType and showResult.
const char kOldQytkListSelect[] =
    "SELECT eval.*, info.ftime, info.etime, info.remark, info.sendDat, info.testLong FROM "
    "ovt_evaluation AS eval INNER JOIN ovt_testtimeinfo as info ON eval.testId = info.testId "
    "WHERE  eval.isDel == 0 AND info.isDel == 0 ";
// An older history view, without testType, evalScore and showResult.
const char kOldQytkHistorySelect[] =
    "SELECT eval.*, info.ftime, info.etime, info.remark, info.sendDat, info.testLong, "
    "score.evalTime FROM ovt_evaluation AS eval INNER JOIN ovt_testtimeinfo as info ON "
    "eval.testId = info.testId INNER JOIN ovt_evaluationScore as score ON  eval.testId = "
    "score.testId AND eval.paperId = score.paperId WHERE  eval.isDel == 0 AND info.isDel == 0 "
    "AND score.isDel == 0 ";
// kActivityColumns without belongType and isJoined.
const char kOldActivityColumns[] =
    "stageId INTEGER NOT NULL, activityId INTEGER NOT NULL, cityId TEXT NOT NULL, name TEXT NOT "
    "NULL, description TEXT, img TEXT, startTime TEXT NOT NULL, endTime TEXT NOT NULL, "
    "activityType INTEGER NOT NULL, status INTEGER NOT NULL, statusDesc TEXT, isHome INTEGER NOT "
    "NULL, isHot INTEGER NOT NULL, url TEXT, organizer TEXT";
// Fills every NOT NULL column of the activity tables, so the insert in writeLegacy succeeds;
// cityId keeps its leading zero because the column is TEXT, and expectRowsKept compares it as
// text.
const std::vector<std::pair<std::string, std::string>> kActivityRow = {
    {"stageId", "5"},          {"activityId", "6"},     {"cityId", "0571"},    {"name", "朗读比赛"},
    {"startTime", "20240101"}, {"endTime", "20240201"}, {"activityType", "1"}, {"status", "2"},
    {"isHome", "1"},           {"isHot", "0"},
};

// A system database from before the exercise book and the test history were kept, and before
// the lexicon and grammar libraries existed.
std::vector<LegacyObject> LegacySystem() {
  // Seven objects; ovt_user_ext's row holds a value with a single quote, so the quote must survive
  // both writeLegacy's literal and the upgrade.
  return {
      OldTable("ovt_system", "lastLoginUserId INTEGER, zipLogTimeStamp TEXT",
               {{"lastLoginUserId", "7"}, {"zipLogTimeStamp", "20240102030405"}}),
      OldTable("ovt_system_ext", "wordExVerMd5 TEXT"),
      OldTable("ovt_user",
               "userId INTEGER NOT NULL, username TEXT NOT NULL, userNames TEXT, pwd TEXT, picurl "
               "TEXT, gradeName TEXT, area TEXT, className TEXT, isRememberMe INTEGER, curBookId "
               "INTEGER, bookCatalogTimeStamp TEXT, partAbcCatalogTimeStamp TEXT, "
               "testCatalogTimeStamp TEXT, taskListTimeStamp TEXT, taskRemarkTimeStamp TEXT, "
               "resultListTimeStamp TEXT",
               {{"userId", "7"},
                {"username", "李雷"},
                {"isRememberMe", "1"},
                {"resultListTimeStamp", "20231231235959"}},
               {"evaluationTimeStamp", "testHistoryTimeStamp"}),
      OldTable("ovt_user_ext",
               "userId INTEGER NOT NULL, curBookExtId INTEGER, curBookPhonicsId INTEGER, "
               "filmTrackCatalogTimeStamp TEXT, filmSharedTrackTimeStamp TEXT",
               {{"userId", "7"}, {"curBookExtId", "3"}, {"filmSharedTrackTimeStamp", "it's"}},
               {"curBookExerciseId", "bookExerciseTimeStamp"}),
      OldTable("ovt_wordExBookCatalog",
               "bookId INTEGER NOT NULL, bookName TEXT NOT NULL, "
               "lessonList TEXT"),
      OldTable("ovt_listenLibCatalog", kLibCatalogColumns),
      OldTable("ovt_listenLibItem", kLibItemColumns,
               {{"libId", "1"}, {"bookId", "2"}, {"itemId", "a-1"}, {"hitCount", "9"}}),
  };
}

// A user database from before every later column, with both views in older forms and the
// points, notice and upload tables not yet there.
std::vector<LegacyObject> LegacyUser() {
  // Each added list names exactly the columns the BeforeEveryLaterColumn case expects to be
  // appended to that table, so each must read null afterwards.
  return {
      OldTable("ovt_tasklist",
               "taskId INTEGER NOT NULL, ftime TEXT NOT NULL, etime TEXT NOT NULL, remark TEXT, "
               "sendDat TEXT, unitList TEXT, isSubmit INTEGER NOT NULL",
               {{"taskId", "11"}, {"ftime", "20240101"}, {"etime", "20240102"}, {"isSubmit", "0"}}),
      OldTable("ovt_taskremark", "taskId INTEGER NOT NULL, content TEXT, createTime TEXT"),
      OldTable("ovt_resultlist",
               "resultUuid TEXT NOT NULL, objId INTEGER NOT NULL, unitId INTEGER NOT NULL, type "
               "INTEGER NOT NULL, actionType INTEGER NOT NULL, fraction REAL NOT NULL, taskTime "
               "TEXT NOT NULL, isLocalOnly INTEGER NOT NULL, isReady INTEGER NOT NULL, sendData "
               "TEXT, state INTEGER NOT NULL, fileNo INTEGER NOT NULL",
               {{"resultUuid", "u-1"},
                {"objId", "0"},
                {"unitId", "8"},
                {"type", "1"},
                {"actionType", "2"},
                {"fraction", "0.5"},
                {"taskTime", "20240101"},
                {"isLocalOnly", "1"},
                {"isReady", "1"},
                {"state", "0"},
                {"fileNo", "3"}},
               {"isUploaded", "isUploadedWav"}),
      OldTable("ovt_bookcatalog", kBookColumns),
      OldTable("ovt_bookexercise", "bookId INTEGER NOT NULL, isDel INTEGER"),
      OldTable("ovt_bookextcatalog", std::string(kBookColumns) + ", publishName TEXT"),
      OldTable("ovt_phonicscatalog", kBookColumns),
      OldTable("ovt_phoneticcatalog", kBookColumns),
      OldTable("ovt_partabccatalog", kUnitColumns),
      OldTable("ovt_testTimeInfo",
               "testId INTEGER NOT NULL, ftime TEXT NOT NULL, etime TEXT NOT NULL, remark TEXT, "
               "sendDat TEXT, testLong INTEGER, isDel INTEGER",
               {{"testId", "21"}, {"ftime", "20240301"}, {"etime", "20240302"}, {"isDel", "0"}},
               {"testType", "showResult"}),
      OldTable("ovt_evaluation",
               "paperId INTEGER NOT NULL, unitType INTEGER NOT NULL, paperName TEXT NOT NULL, "
               "content TEXT, gradeName TEXT, zipFile TEXT, isDel INTEGER",
               {{"paperId", "31"}, {"unitType", "4"}, {"paperName", "期中"}, {"isDel", "0"}},
               {"testId"}),
      OldTable("ovt_evaluationScore",
               "paperId INTEGER NOT NULL, paperScore REAL NOT NULL, evalScore REAL NOT NULL, "
               "evalScoreDetail TEXT, reportContent TEXT, evalTime TEXT, isUploaded INTEGER, isDel "
               "INTEGER",
               {{"paperId", "31"}, {"paperScore", "100.0"}, {"evalScore", "87.5"}, {"isDel", "0"}},
               {"testId", "answer", "resultContent"}),
      OldView("ovt_qytklist_view", kOldQytkListSelect),
      OldView("ovt_qytkhistory_view", kOldQytkHistorySelect),
      OldTable("ovt_initializeInfo", "initItem TEXT NOT NULL, initValue TEXT",
               {{"initItem", "guide"}, {"initValue", "1"}}),
      OldTable("ovt_filmtrackcatalog", kUnitColumns),
      OldTable("ovt_filmsharedtrack",
               "unitId INTEGER NOT NULL, userId INTEGER NOT NULL, publicName TEXT NOT NULL, "
               "publicType INTEGER NOT NULL, mp3File TEXT, fraction REAL NOT NULL, taskTime TEXT "
               "NOT NULL, isPublished INTEGER NOT NULL, isReady INTEGER NOT NULL, sendData TEXT, "
               "isDel INTEGER"),
      OldTable("ovt_testcatalog",
               "testId INTEGER NOT NULL, testName TEXT NOT NULL, picurl TEXT, gradeName TEXT, "
               "unitList TEXT, isDel INTEGER"),
      OldTable("ovt_playlist", "playListId TEXT NOT NULL, playListName TEXT NOT NULL",
               {{"playListId", "0012"}, {"playListName", "morning"}}),
      OldTable("ovt_playwavlist",
               "playListId TEXT NOT NULL, unitId INTEGER NOT NULL, type INTEGER NOT NULL, wavUrl "
               "TEXT NOT NULL"),
      OldTable("ovt_activitylist", kOldActivityColumns, kActivityRow, {"belongType", "isJoined"}),
      // Never upgraded: its rows have no value at all for the two later columns.
      OldTable("ovt_activityhistorylist", kOldActivityColumns, kActivityRow),
      OldTable("ovt_activitystageinfo",
               "stageId INTEGER NOT NULL, name TEXT NOT NULL, actionOneTitle TEXT, actionOneUrl "
               "TEXT, actionTwoTitle TEXT, actionTwoUrl TEXT, resGroupList TEXT, areaTips TEXT, "
               "noneAreaTips TEXT"),
  };
}

// ---- Fixture ----

const Field kMasterFields[] = {
    Field("type", FieldType::kText),
    Field("name", FieldType::kText),
    Field("sql", FieldType::kText),
    Field(FieldUse::kEnd),
};

using testsupport::Exec;

// sqlite_master in the order the objects were created.
std::vector<SchemaObject> StoredSchema(Database& database) {
  // Ordering by rowid gives the objects in the order they were entered, so a fresh file can be
  // compared element by element with SystemSchema or UserSchema.
  RecordSet rows(database.getHandle(), kMasterFields);
  rows.query("select type, name, sql from sqlite_master order by rowid");
  std::vector<SchemaObject> objects;
  for (int i = 0; i < rows.count(); ++i) {
    const Record* row = rows.getRecord(i);
    // The three fields of kMasterFields line up with the three selected columns.
    objects.push_back({row->getValue("type")->asString(), row->getValue("name")->asString(),
                       row->getValue("sql")->asString()});
  }
  return objects;
}

// Takes the list by value so callers can sort a temporary; order is by name alone.
std::vector<SchemaObject> Sorted(std::vector<SchemaObject> objects) {
  std::sort(objects.begin(), objects.end());
  return objects;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads in binary so any changed byte shows; a file that cannot be opened yields an empty
  // string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Opener = bool (*)(Database&, const std::string&);

// Each test gets its own temporary directory and statement trace; members are built in declaration
// order, so the trace is in place before any file is opened.
class SchemaTest : public ::testing::Test {
 protected:
  // Writes the older objects and their rows into a new file at path.
  void writeLegacy(const std::string& path, const std::vector<LegacyObject>& objects) {
    // A plain Database rather than an opener, so the older texts go in unchanged and no upgrade
    // runs.
    Database database;
    database.open(path);
    for (const LegacyObject& object : objects) {
      Exec(database, object.create);
      // Objects without a row get only their CREATE.
      if (object.row.empty()) continue;
      std::string columns, values;
      for (const auto& [column, value] : object.row) {
        // Builds comma-separated lists in which the first pair gets no separator; for ovt_system
        // this gives the columns lastLoginUserId, zipLogTimeStamp and two values.
        columns += (columns.empty() ? "" : ", ") + column;
        // Every value goes through SqlTextLiteral, including numbers and the value that contains a
        // quote.
        values += (values.empty() ? "" : ", ") + SqlTextLiteral(value);
      }
      Exec(database, "insert into " + object.name + " (" + columns + ") values (" + values + ")");
    }
  }

  // The legacy rows read back through the program's definitions: old values kept, the added
  // columns null (or, before the upgrade got to them, not there yet).
  void expectRowsKept(Database& database, const std::vector<LegacyObject>& objects,
                      bool upgraded = true) {
    for (const LegacyObject& object : objects) {
      if (object.row.empty()) continue;
      SCOPED_TRACE(object.name);
      // Reads through the program's definition, not the legacy column list, so each value must sit
      // at the position that definition gives its column.
      sql::Table table(database.getHandle(), object.name, Definitions().at(object.name));
      table.open();
      // writeLegacy inserts exactly one row per object that has one.
      ASSERT_EQ(table.recordCount(), 1);
      const Record* row = table.getTopRecord();
      for (const auto& [column, value] : object.row) {
        ASSERT_NE(row->getValue(column), nullptr) << column;
        EXPECT_EQ(row->getValue(column)->asString(), value) << column;
      }
      for (const std::string& column : object.added) {
        const Value* value = row->getValue(column);
        // Before a finished upgrade an added column may still be missing, which is allowed only
        // when upgraded is false; a column that is there must read null.
        if (!upgraded && value == nullptr) continue;
        ASSERT_NE(value, nullptr) << column;
        EXPECT_TRUE(value->isNull()) << column;
      }
    }
  }

  // What a fully upgraded legacy file must hold: the fresh schema, except the tables an
  // upgrade never touches once they exist.
  static std::vector<SchemaObject> Upgraded(const std::vector<SchemaObject>& fresh,
                                            const std::vector<LegacyObject>& legacy) {
    // Starts from the fresh schema and puts back the legacy text of ovt_activityhistorylist, the
    // one table the upgrade leaves as it found it; sorting makes the result comparable with a
    // sorted sqlite_master.
    std::vector<SchemaObject> objects = fresh;
    for (SchemaObject& object : objects) {
      if (object.name == "ovt_activityhistorylist") {
        for (const LegacyObject& old : legacy) {
          if (old.name == object.name) object.sql = old.create;
        }
      }
    }
    return Sorted(objects);
  }

  testsupport::SqlTrace trace_;  // first: hooks every connection the test opens
  testsupport::TempDir dir_;
};

// ---- Fresh files and up-to-date files ----

struct DatabaseCase {
  std::string name;
  Opener open;
  std::vector<SchemaObject> schema;
  // The exact trace a second open of an already complete file must produce.
  std::vector<std::string> up_to_date_statements;
};

// Names the case in gtest output instead of printing its vectors.
void PrintTo(const DatabaseCase& c, std::ostream* out) { *out << c.name; }

// The tests an up-to-date table or view gets: its existence, then each of its later columns.
std::vector<std::string> TableTests(const std::string& name,
                                    const std::vector<std::string>& columns = {}) {
  // One existence test, then one column test per named column; TableTests("ovt_user", its two
  // columns) gives three statements.
  std::vector<std::string> tests = {TableTest(name)};
  for (const std::string& column : columns) tests.push_back(ColumnTest(name, column));
  return tests;
}
std::vector<std::string> ViewTests(const std::string& name,
                                   const std::vector<std::string>& columns) {
  // The same shape for a view, using the view forms of both tests.
  std::vector<std::string> tests = {ViewTest(name)};
  for (const std::string& column : columns) tests.push_back(ViewColumnTest(name, column));
  return tests;
}

// Eleven existence tests and four column tests, fifteen statements in all.
std::vector<std::string> SystemUpToDateStatements() {
  return Joined({
      TableTests("ovt_system"),
      TableTests("ovt_system_ext"),
      TableTests("ovt_user", {"evaluationTimeStamp", "testHistoryTimeStamp"}),
      TableTests("ovt_user_ext", {"curBookExerciseId", "bookExerciseTimeStamp"}),
      TableTests("ovt_wordExBookCatalog"),
      TableTests("ovt_listenLibCatalog"),
      TableTests("ovt_listenLibItem"),
      TableTests("ovt_lexiconLibCatalog"),
      TableTests("ovt_lexiconLibItem"),
      TableTests("ovt_grammarLibCatalog"),
      TableTests("ovt_grammarLibItem"),
  });
}

// Twenty-five table tests, ten table column tests, two view tests and five view column tests:
// forty-two statements.
std::vector<std::string> UserUpToDateStatements() {
  return Joined({
      TableTests("ovt_tasklist"),
      TableTests("ovt_taskremark"),
      TableTests("ovt_resultlist", {"isUploaded", "isUploadedWav"}),
      TableTests("ovt_bookcatalog"),
      TableTests("ovt_bookexercise"),
      TableTests("ovt_bookextcatalog"),
      TableTests("ovt_phonicscatalog"),
      TableTests("ovt_phoneticcatalog"),
      TableTests("ovt_partabccatalog"),
      TableTests("ovt_testTimeInfo", {"testType", "showResult"}),
      TableTests("ovt_evaluation", {"testId"}),
      TableTests("ovt_evaluationScore", {"testId", "answer", "resultContent"}),
      ViewTests("ovt_qytklist_view", {"testType", "showResult"}),
      ViewTests("ovt_qytkhistory_view", {"testType", "showResult", "evalScore"}),
      TableTests("ovt_initializeInfo"),
      TableTests("ovt_filmtrackcatalog"),
      TableTests("ovt_filmsharedtrack"),
      TableTests("ovt_testcatalog"),
      TableTests("ovt_playlist"),
      TableTests("ovt_playwavlist"),
      TableTests("ovt_activitylist", {"belongType", "isJoined"}),
      TableTests("ovt_activityhistorylist"),
      TableTests("ovt_activitystageinfo"),
      TableTests("ovt_integrationvalue"),
      TableTests("ovt_integrationvaluerecord"),
      TableTests("ovt_noticelist"),
      TableTests("ovt_uploadrecord"),
  });
}

// Runs each fresh-file test once with the system opener and once with the user opener.
class FreshSchemaTest : public SchemaTest, public ::testing::WithParamInterface<DatabaseCase> {};

TEST_P(FreshSchemaTest, NewFileGetsEveryTableAndViewAsDefined) {
  const DatabaseCase& c = GetParam();
  Database database;
  ASSERT_TRUE(c.open(database, dir_.file("new.db")));
  EXPECT_TRUE(database.isOpen());
  // Exact equality in rowid order, so the opener must create the objects in the listed order with
  // byte-identical texts.
  EXPECT_EQ(StoredSchema(database), c.schema);
}

TEST_P(FreshSchemaTest, UpToDateFileRunsOnlyTheTests) {
  const DatabaseCase& c = GetParam();
  Database database;
  ASSERT_TRUE(c.open(database, dir_.file("db.db")));
  // The first open creates everything; closing lets the second open start from a finished file.
  database.close();

  // Clearing after the first open keeps only the second open's statements.
  trace_.clear();
  ASSERT_TRUE(c.open(database, dir_.file("db.db")));
  // Nothing beyond the tests may run: an up-to-date file gets no transaction, ALTER or CREATE.
  EXPECT_EQ(trace_.statements(), c.up_to_date_statements);
  EXPECT_EQ(StoredSchema(database), c.schema);
}

INSTANTIATE_TEST_SUITE_P(Databases, FreshSchemaTest,
                         ::testing::Values(DatabaseCase{"System", &OpenSystemDatabase,
                                                        SystemSchema(), SystemUpToDateStatements()},
                                           DatabaseCase{"User", &OpenUserDatabase, UserSchema(),
                                                        UserUpToDateStatements()}),
                         testsupport::CaseName<DatabaseCase>);

TEST(SchemaCountTest, UpToDateFilesGetTheTestsTheirOpenersPromise) {
  // 11 tables and 4 columns; 25 tables, 10 columns, 2 views and 5 view columns.
  EXPECT_EQ(SystemUpToDateStatements().size(), 11u + 4u);
  EXPECT_EQ(UserUpToDateStatements().size(), 25u + 10u + 2u + 5u);
  EXPECT_EQ(SystemSchema().size(), 11u);
  // Twenty-seven is the twenty-five user tables plus the two views.
  EXPECT_EQ(UserSchema().size(), 27u);
}

TEST(SchemaViewTest, ViewTextsAreTheProgramsOwn) {
  // The program's texts must equal the hand-written copies byte for byte, blanks included.
  EXPECT_EQ(std::string(kOvtQytkListViewSql), kQytkListSelect);
  EXPECT_EQ(std::string(kOvtQytkHistoryViewSql), kQytkHistorySelect);
}

// ---- Views read by position ----

const Field kColumnInfo[] = {
    Field("cid", FieldType::kInteger),
    Field("name", FieldType::kText),
    Field("type", FieldType::kText),
    Field(FieldUse::kEnd),
};

// "name TYPE" of each result column of a view, as SQLite derives them.
std::vector<std::string> ViewColumns(Database& database, const std::string& view) {
  RecordSet rows(database.getHandle(), kColumnInfo);
  rows.query("PRAGMA table_info(" + view + ")");
  std::vector<std::string> columns;
  for (int i = 0; i < rows.count(); ++i) {
    // For a view SQLite reports the declared type of the source column, giving entries such as
    // "paperId INTEGER".
    columns.push_back(rows.getRecord(i)->getValue("name")->asString() + " " +
                      rows.getRecord(i)->getValue("type")->asString());
  }
  return columns;
}

std::vector<std::string> DefinitionColumns(TableDefinition definition) {
  // Builds the same "name TYPE" entries from a definition; the key is included, so the first entry
  // must match the _ID that eval.* puts first in each view.
  FieldSet fields(definition);
  std::vector<std::string> columns;
  for (int i = 0; i < fields.count(); ++i) {
    columns.push_back(fields.getByIndex(i)->name() + " " + fields.getByIndex(i)->getTypeText());
  }
  return columns;
}

void ExpectViewsMatchTheirDefinitions(Database& database) {
  // Moving a column in either the select or the Field array breaks this equality, because view
  // rows are read by position.
  EXPECT_EQ(ViewColumns(database, "ovt_qytklist_view"), DefinitionColumns(kOvtQytkListView));
  EXPECT_EQ(ViewColumns(database, "ovt_qytkhistory_view"), DefinitionColumns(kOvtQytkHistoryView));
}

TEST_F(SchemaTest, ViewsYieldTheColumnsOfTheirDefinitionsInOrder) {
  Database database;
  // A fresh user file, so both views are created from the program's own texts.
  ASSERT_TRUE(OpenUserDatabase(database, dir_.file("1.db")));
  ExpectViewsMatchTheirDefinitions(database);

  // A scheduled paper with a result shows in both views, each value under its own name.
  Exec(database,
       "insert into ovt_testTimeInfo (testId, ftime, etime, testLong, isDel, testType, showResult) "
       "values (5, 'f', 'e', 60, 0, 2, 1)");
  Exec(database,
       "insert into ovt_evaluation (paperId, unitType, paperName, isDel, testId) "
       "values (9, 3, 'p', 0, 5)");
  Exec(database,
       "insert into ovt_evaluationScore (paperId, paperScore, evalScore, evalTime, isDel, testId) "
       "values (9, 100, 88.5, 't', 0, 5)");
  sql::Table history(database.getHandle(), "ovt_qytkhistory_view", kOvtQytkHistoryView);
  history.openView();
  // The three rows join on testId 5 and paperId 9, and every isDel is 0, so the view yields
  // exactly one row.
  ASSERT_EQ(history.recordCount(), 1);
  const Record* row = history.getTopRecord();
  EXPECT_EQ(row->getValue("paperId")->asInteger(), 9);
  EXPECT_EQ(row->getValue("testId")->asInteger(), 5);
  EXPECT_EQ(row->getValue("ftime")->asString(), "f");
  // The values 60, 2 and 1 differ, so a column read one position off would show a wrong number
  // here.
  EXPECT_EQ(row->getValue("testLong")->asInteger(), 60);
  EXPECT_EQ(row->getValue("testType")->asInteger(), 2);
  EXPECT_EQ(row->getValue("evalTime")->asString(), "t");
  EXPECT_DOUBLE_EQ(row->getValue("evalScore")->asDouble(), 88.5);
  EXPECT_EQ(row->getValue("showResult")->asInteger(), 1);
}

// ---- Upgrades ----

TEST_F(SchemaTest, LegacySystemDatabaseGainsItsColumnsAndTables) {
  const std::string path = dir_.file("sys.db");
  writeLegacy(path, LegacySystem());

  // Clearing here drops the statements writeLegacy ran through its own connection.
  trace_.clear();
  Database database;
  ASSERT_TRUE(OpenSystemDatabase(database, path));
  // Columns are added first, each table in its own transaction, and then the four missing library
  // tables are created as on a fresh file.
  EXPECT_EQ(
      Changes(trace_.statements()),
      Joined({
          Upgrade("ovt_user", {"evaluationTimeStamp TEXT", "testHistoryTimeStamp TEXT"}),
          Upgrade("ovt_user_ext", {"curBookExerciseId INTEGER", "bookExerciseTimeStamp TEXT"}),
          {CreateOf("ovt_lexiconLibCatalog"), CreateOf("ovt_lexiconLibItem"),
           CreateOf("ovt_grammarLibCatalog"), CreateOf("ovt_grammarLibItem")},
      }));
  // Appended columns make the stored texts those of a fresh file.
  EXPECT_EQ(Sorted(StoredSchema(database)), Sorted(SystemSchema()));
  // The rows read back through the current definitions, with the four added columns null.
  expectRowsKept(database, LegacySystem());
}

// A user database left half-way by an older program: some later columns already there, the list
// view lacking only its newest column, the history view current.
std::vector<LegacyObject> HalfUpgradedUser() {
  std::vector<LegacyObject> objects = LegacyUser();
  for (LegacyObject& object : objects) {
    if (object.name == "ovt_resultlist") {
      // Drops the closing parenthesis of the older text and appends the column, which is how
      // SQLite stores a table after ALTER TABLE ADD; only isUploadedWav is then left to add.
      object.create = object.create.substr(0, object.create.size() - 1) + ", isUploaded INTEGER)";
      object.added = {"isUploadedWav"};
    } else if (object.name == "ovt_testTimeInfo") {
      object.create = object.create.substr(0, object.create.size() - 1) + ", testType INTEGER)";
      object.added = {"showResult"};
    } else if (object.name == "ovt_evaluation") {
      // ovt_evaluation is already complete, so no upgrade group for it appears in the HalfUpgraded
      // case.
      object.create = CreateOf("ovt_evaluation");
      object.added = {};
    } else if (object.name == "ovt_qytklist_view") {
      // The list view lacks only showResult and must be recreated, while the history view already
      // has the current text and is left alone.
      object.create = ViewOf(object.name,
                             "SELECT eval.*, info.ftime, info.etime, info.remark, info.sendDat, "
                             "info.testLong, info.testType FROM ovt_evaluation AS eval INNER "
                             "JOIN ovt_testtimeinfo as info ON eval.testId = info.testId WHERE  "
                             "eval.isDel == 0 AND info.isDel == 0 ")
                          .sql;
    } else if (object.name == "ovt_qytkhistory_view") {
      object.create = ViewOf(object.name, kQytkHistorySelect).sql;
    }
  }
  return objects;
}

struct LegacyUserCase {
  std::string name;
  std::vector<LegacyObject> legacy;
  // The exact statements that change the schema, in order.
  std::vector<std::string> changes;
};

void PrintTo(const LegacyUserCase& c, std::ostream* out) { *out << c.name; }

class LegacyUserTest : public SchemaTest, public ::testing::WithParamInterface<LegacyUserCase> {};

TEST_P(LegacyUserTest, TablesGainTheirColumnsBeforeTheViewsAreRecreated) {
  const LegacyUserCase& c = GetParam();
  const std::string path = dir_.file("123.db");
  writeLegacy(path, c.legacy);

  trace_.clear();
  Database database;
  ASSERT_TRUE(OpenUserDatabase(database, path));
  // The order matters: a view select that names info.testType could not be created before that
  // column exists, so the tables gain their columns before the views are recreated.
  EXPECT_EQ(Changes(trace_.statements()), c.changes);
  // ovt_activityhistorylist keeps its older text, which Upgraded accounts for.
  EXPECT_EQ(Sorted(StoredSchema(database)), Upgraded(UserSchema(), c.legacy));
  expectRowsKept(database, c.legacy);
  ExpectViewsMatchTheirDefinitions(database);

  sql::Table history(database.getHandle(), "ovt_activityhistorylist", kOvtActivityHistoryList);
  history.open();
  ASSERT_EQ(history.recordCount(), 1);
  // Its row lacks the two later columns, so getValue returns a null pointer rather than a null
  // value.
  EXPECT_EQ(history.getTopRecord()->getValue("belongType"), nullptr);
  EXPECT_EQ(history.getTopRecord()->getValue("isJoined"), nullptr);
}

// Both cases end by creating the four tables an older user file lacks; HalfUpgraded skips
// ovt_evaluation and the history view, which are already current.
INSTANTIATE_TEST_SUITE_P(
    Cases, LegacyUserTest,
    ::testing::Values(
        LegacyUserCase{
            "BeforeEveryLaterColumn", LegacyUser(),
            Joined({
                Upgrade("ovt_resultlist", {"isUploaded INTEGER", "isUploadedWav INTEGER"}),
                Upgrade("ovt_testTimeInfo", {"testType INTEGER", "showResult INTEGER"}),
                Upgrade("ovt_evaluation", {"testId INTEGER"}),
                Upgrade("ovt_evaluationScore",
                        {"testId INTEGER", "answer TEXT", "resultContent TEXT"}),
                RecreateView("ovt_qytklist_view", kQytkListSelect),
                RecreateView("ovt_qytkhistory_view", kQytkHistorySelect),
                Upgrade("ovt_activitylist", {"belongType INTEGER", "isJoined INTEGER"}),
                {CreateOf("ovt_integrationvalue"), CreateOf("ovt_integrationvaluerecord"),
                 CreateOf("ovt_noticelist"), CreateOf("ovt_uploadrecord")},
            })},
        LegacyUserCase{
            "HalfUpgraded", HalfUpgradedUser(),
            Joined({
                Upgrade("ovt_resultlist", {"isUploadedWav INTEGER"}),
                Upgrade("ovt_testTimeInfo", {"showResult INTEGER"}),
                Upgrade("ovt_evaluationScore",
                        {"testId INTEGER", "answer TEXT", "resultContent TEXT"}),
                RecreateView("ovt_qytklist_view", kQytkListSelect),
                Upgrade("ovt_activitylist", {"belongType INTEGER", "isJoined INTEGER"}),
                {CreateOf("ovt_integrationvalue"), CreateOf("ovt_integrationvaluerecord"),
                 CreateOf("ovt_noticelist"), CreateOf("ovt_uploadrecord")},
            })}),
    testsupport::CaseName<LegacyUserCase>);

// ---- Failures ----

struct UpgradeCase {
  std::string name;
  Opener open;
  std::vector<LegacyObject> legacy;
  std::vector<SchemaObject> fresh;
};

void PrintTo(const UpgradeCase& c, std::ostream* out) { *out << c.name; }

class InterruptedUpgradeTest : public SchemaTest,
                               public ::testing::WithParamInterface<UpgradeCase> {};

// Every schema change of the upgrade in turn fails; whatever the failing step, the file keeps
// its rows, each table and view is either as it was or complete, and the next open finishes.
TEST_P(InterruptedUpgradeTest, NextOpenFinishesTheUpgrade) {
  const UpgradeCase& c = GetParam();
  // The state each object must reach, sorted by name the way the stored schema is sorted for
  // comparison.
  const std::vector<SchemaObject> upgraded = Upgraded(c.fresh, c.legacy);
  std::map<std::string, std::string> before;
  // Each object's text before the upgrade, used to tell an untouched object from a complete one.
  for (const LegacyObject& object : c.legacy) before[object.name] = object.create;

  // One legacy file, copied for each run. A clean run counts the changes there are to break.
  const std::string legacy = dir_.file("legacy.db");
  writeLegacy(legacy, c.legacy);
  std::filesystem::copy_file(legacy, dir_.file("count.db"));
  Database counting;
  // With 0 no change fails, so this run only counts the schema changes the upgrade makes.
  trace_.failSchemaChange(0);
  ASSERT_TRUE(c.open(counting, dir_.file("count.db")));
  const int changes = trace_.schemaChanges();
  // The loop below runs once per counted change, so this lower bound keeps it from passing with
  // only a few runs.
  ASSERT_GE(changes, 10);

  for (int failing = 1; failing <= changes; ++failing) {
    SCOPED_TRACE("failing change " + std::to_string(failing));
    const std::string path = dir_.file("run" + std::to_string(failing) + ".db");
    // Each run starts from its own copy of the same legacy file, so one failed run cannot affect
    // the next.
    std::filesystem::copy_file(legacy, path);

    Database database;
    trace_.failSchemaChange(failing);
    // The opener must report the failure while leaving the database open.
    EXPECT_FALSE(c.open(database, path));
    // Reset before the checks, so the reopen below can finish the upgrade.
    trace_.failSchemaChange(0);
    ASSERT_TRUE(database.isOpen());

    const std::vector<SchemaObject> stored = StoredSchema(database);
    // No legacy object may disappear, as a view that was dropped and not created again would.
    for (const LegacyObject& object : c.legacy) {
      EXPECT_TRUE(std::any_of(stored.begin(), stored.end(),
                              [&](const SchemaObject& o) { return o.name == object.name; }))
          << object.name << " is gone";
    }
    for (const SchemaObject& object : stored) {
      SCOPED_TRACE(object.name);
      const auto complete =
          std::find_if(upgraded.begin(), upgraded.end(),
                       [&](const SchemaObject& o) { return o.name == object.name; });
      ASSERT_NE(complete, upgraded.end());
      // An object that is not complete must be byte-identical to its legacy text; a table the
      // upgrade creates has no earlier text here, so it must be complete.
      if (object.sql != complete->sql) {
        EXPECT_EQ(object.sql, before[object.name]);
      }
    }
    RecordSet check(database.getHandle(), kMasterFields);
    check.query("PRAGMA integrity_check");
    EXPECT_EQ(check.getRecord(0)->getValue("type")->asString(), "ok");
    // With upgraded false, added columns may still be missing, but any that exist must read null.
    expectRowsKept(database, c.legacy, false);

    database.close();
    // The next open must carry on from wherever the failed one stopped and reach the full upgraded
    // schema.
    ASSERT_TRUE(c.open(database, path));
    EXPECT_EQ(Sorted(StoredSchema(database)), upgraded);
    expectRowsKept(database, c.legacy);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Databases, InterruptedUpgradeTest,
    ::testing::Values(UpgradeCase{"System", &OpenSystemDatabase, LegacySystem(), SystemSchema()},
                      UpgradeCase{"User", &OpenUserDatabase, LegacyUser(), UserSchema()}),
    testsupport::CaseName<UpgradeCase>);

struct UnreadableCase {
  std::string name;
  Opener open;
  std::string bytes;
};

void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }

std::string RandomBytes(size_t size) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(20240601);
  std::string bytes(size, '\0');
  // Keeps the low byte of each draw.
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xff);
  return bytes;
}

class UnreadableFileTest : public SchemaTest,
                           public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableFileTest, OpenFailsAndLeavesTheFileAsItWas) {
  const UnreadableCase& c = GetParam();
  const std::string path = dir_.write("sys.db", c.bytes);

  Database database;
  EXPECT_FALSE(c.open(database, path));
  EXPECT_FALSE(database.isOpen());
  // The failed open must neither rewrite nor truncate the file.
  EXPECT_EQ(FileBytes(path), c.bytes);
  size_t files = 0;
  // The folder may hold only the original file: the failed open leaves nothing beside it.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    EXPECT_EQ(entry.path().filename(), "sys.db");
    ++files;
  }
  EXPECT_EQ(files, 1u);

  // The same object opens a sound file afterwards.
  EXPECT_TRUE(c.open(database, dir_.file("other.db")));
  EXPECT_TRUE(database.isOpen());
}

// Two random-byte files and two text files, one short and one of 3000 bytes, spread over both
// openers.
INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableFileTest,
    ::testing::Values(UnreadableCase{"SystemRandomBytes", &OpenSystemDatabase, RandomBytes(4096)},
                      UnreadableCase{"UserRandomBytes", &OpenUserDatabase, RandomBytes(4096)},
                      UnreadableCase{"SystemText", &OpenSystemDatabase,
                                     std::string("not a database\n")},
                      UnreadableCase{"UserLongText", &OpenUserDatabase, std::string(3000, 'x')}),
    testsupport::CaseName<UnreadableCase>);

TEST_F(SchemaTest, MissingFolderFailsTheOpen) {
  Database database;
  // The opener must not create the missing folder.
  EXPECT_FALSE(OpenSystemDatabase(database, dir_.file("missing/sys.db")));
  EXPECT_FALSE(database.isOpen());
  EXPECT_FALSE(std::filesystem::exists(dir_.file("missing")));
}

TEST_F(SchemaTest, FailedStepStopsTheStepsAndLeavesTheDatabaseOpen) {
  // A view named like a later table blocks that table; the tables before it are ensured, the
  // ones after it are not.
  Database database;
  // Opened with database.open directly, so the blocking view is in place before any step runs.
  ASSERT_TRUE(database.open(dir_.file("5.db")));
  Exec(database, "CREATE VIEW ovt_playlist AS SELECT 1");
  // The steps stop at ovt_playlist: its existence test looks for type table and finds none, and
  // CREATE TABLE then fails against the view of the same name.
  EXPECT_FALSE(PrepareUserDatabase(database));
  EXPECT_TRUE(database.isOpen());
  // In the user order ovt_testcatalog comes just before ovt_playlist and ovt_playwavlist just
  // after it.
  sql::Table before(database.getHandle(), "ovt_testcatalog", kOvtTestCatalog);
  sql::Table after(database.getHandle(), "ovt_playwavlist", kOvtPlayWavList);
  EXPECT_TRUE(before.exists());
  EXPECT_FALSE(after.exists());

  // Once the view is dropped, a second run adds the remaining tables; the earlier ones are already
  // in creation order, so the whole file matches a fresh one.
  Exec(database, "DROP VIEW ovt_playlist");
  EXPECT_TRUE(PrepareUserDatabase(database));
  EXPECT_EQ(StoredSchema(database), UserSchema());
}

}  // namespace
}  // namespace sql
