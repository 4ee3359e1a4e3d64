// Settings flags, counters and the menu cache as named rows of the user's ovt_initializeInfo,
// the scheduled-test helpers beside them, and the wipe of a user's resources and records.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

#include "core/engine_units.h"
#include "core/files.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "core/user_database.h"
#include "db/database.h"
#include "db/exception.h"
#include "db/record.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/text_constants.h"
#include "db/value.h"

namespace core {

namespace {

constexpr char kInitializeInfo[] = "ovt_initializeInfo";

// Binds ovt_initializeInfo, creating it when missing, and loads the rows of where. Answers the
// number of rows. Throws sql::Exception.
int LoadInitializeInfo(sql::Table& table, const std::string& where) {
  if (!table.exists()) table.create();
  table.open(where);
  return table.recordCount();
}

// Adds the row (item, value) to ovt_initializeInfo, creating the table when missing. Throws
// sql::Exception.
bool AddInitializeInfo(sql::Handle handle, const std::string& item, const std::string& value) {
  sql::Table table(handle, kInitializeInfo, sql::kOvtInitializeInfo);
  if (!table.exists()) table.create();
  sql::Record row(table.fields());
  row.setString("initItem", item);
  row.setString("initValue", value);
  return table.addRecord(&row);
}

// The number of rows named item. Throws sql::Exception.
int CountInitializeInfo(sql::Handle handle, const std::string& item) {
  sql::Table table(handle, kInitializeInfo, sql::kOvtInitializeInfo);
  return LoadInitializeInfo(table, "initItem == '" + item + "'");
}

// Adds the marker row of item to the current user's database; false without one.
bool AddMarker(RunningEngine& engine, const std::string& item) {
  const UserDatabase database = engine.openUserDatabase();
  if (!database.isOpen()) return false;
  try {
    return AddInitializeInfo(database.getHandle(), item, "true");
  } catch (const sql::Exception&) {
    return false;
  }
}

// True while the current user's database holds no marker row of item; false without one.
bool MarkerMissing(RunningEngine& engine, const std::string& item) {
  const UserDatabase database = engine.openUserDatabase();
  if (!database.isOpen()) return false;
  try {
    return CountInitializeInfo(database.getHandle(), item) < 1;
  } catch (const sql::Exception&) {
    return false;
  }
}

std::string TestingJumpItem(int testId) { return "testingJump" + std::to_string(testId); }

int SaturatedInt(int64_t value) {
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// The leading number of a stored count as atoi reads it (0 when it holds none), held to the
// int range so that adding to it cannot overflow.
int StoredCount(const sql::Value* value) {
  if (value == nullptr) return 0;
  return SaturatedInt(std::strtoll(value->asString().c_str(), nullptr, 10));
}

struct NamedTable {
  const char* name;
  sql::TableDefinition definition;
};

// Deletes every row of each table. Throws sql::Exception at the first failure.
template <std::size_t N>
void TruncateTables(sql::Handle handle, const NamedTable (&tables)[N]) {
  for (const NamedTable& t : tables) sql::Table(handle, t.name, t.definition).truncate();
}

// The user's tables the wipe empties, in its order. SQLite matches table names without regard
// to case, so the lower-case names reach ovt_evaluationScore, ovt_initializeInfo and
// ovt_testTimeInfo. The task, book-exercise, test-catalogue and playlist tables keep their rows.
constexpr NamedTable kWipedUserTables[] = {
    {"ovt_activitylist", sql::kOvtActivityList},
    {"ovt_activityhistorylist", sql::kOvtActivityHistoryList},
    {"ovt_activitystageinfo", sql::kOvtActivityStageInfo},
    {"ovt_bookcatalog", sql::kOvtBookCatalog},
    {"ovt_bookextcatalog", sql::kOvtBookExtCatalog},
    {"ovt_evaluation", sql::kOvtEvaluation},
    {"ovt_evaluationscore", sql::kOvtEvaluationScore},
    {"ovt_filmsharedtrack", sql::kOvtFilmSharedTrack},
    {"ovt_filmtrackcatalog", sql::kOvtFilmTrackCatalog},
    {"ovt_initializeinfo", sql::kOvtInitializeInfo},
    {"ovt_partabccatalog", sql::kOvtPartAbcCatalog},
    {"ovt_phoneticcatalog", sql::kOvtPhoneticCatalog},
    {"ovt_phonicscatalog", sql::kOvtPhonicsCatalog},
    {"ovt_resultlist", sql::kOvtResultList},
    {"ovt_testtimeinfo", sql::kOvtTestTimeInfo},
    {"ovt_integrationvalue", sql::kOvtIntegrationValue},
    {"ovt_integrationvaluerecord", sql::kOvtIntegrationValueRecord},
    {"ovt_uploadrecord", sql::kOvtUploadRecord},
    {"ovt_noticelist", sql::kOvtNoticeList},
};

constexpr NamedTable kWipedLibraryTables[] = {
    {"ovt_wordExBookCatalog", sql::kOvtWordExBookCatalog},
    {"ovt_listenLibCatalog", sql::kOvtListenLibCatalog},
    {"ovt_listenLibItem", sql::kOvtListenLibItem},
    {"ovt_lexiconLibCatalog", sql::kOvtLexiconLibCatalog},
    {"ovt_lexiconLibItem", sql::kOvtLexiconLibItem},
    {"ovt_grammarLibCatalog", sql::kOvtGrammarLibCatalog},
    {"ovt_grammarLibItem", sql::kOvtGrammarLibItem},
};

// Loads the user's row of table and, when there is one, sets what set sets and writes it.
// Answers true without a row, else the update's answer. Throws sql::Exception.
template <typename Set>
bool ResetUserRow(sql::Handle handle, const char* name, sql::TableDefinition definition, int userId,
                  Set set) {
  sql::Table table(handle, name, definition);
  table.open(" userId == " + std::to_string(userId));
  sql::Record* row = table.getTopRecord();
  if (row == nullptr) return true;
  set(*row);
  return table.updateRecord(row);
}

// Deletes the folder (a link is removed without touching its target) and makes it again,
// empty. A folder that was not there counts as deleted. False when something was left or the
// folder could not be made.
bool RecreateEmptyFolder(const std::string& folder) {
  std::error_code error;
  const bool present = std::filesystem::exists(std::filesystem::symlink_status(folder, error));
  if (present && DeleteTree(folder) != 0) return false;
  ::mkdir(folder.c_str(), 0777);
  return IsDirectory(folder);
}

}  // namespace

// --- Menu cache

bool RunningEngine::getMenuString(std::string& menu) {
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return false;
  try {
    sql::Table table(database.getHandle(), kInitializeInfo, sql::kOvtInitializeInfo);
    if (LoadInitializeInfo(table, "initItem == 'menuString'") == 0) return false;
    const sql::Value* value = table.getTopRecord()->getValue("initValue");
    menu = value != nullptr ? value->asString() : std::string();
    return true;
  } catch (const sql::Exception&) {
    return false;
  }
}

// --- Markers

bool RunningEngine::alreadyShowAnswerTips() { return AddMarker(*this, "showAnswerTips"); }

bool RunningEngine::isShowListentestTips() { return MarkerMissing(*this, "showListentestTips"); }

bool RunningEngine::alreadyShowListentestTips() { return AddMarker(*this, "showListentestTips"); }

bool RunningEngine::isShowTestHistoryTips() { return MarkerMissing(*this, "showTestHistoryTips"); }

bool RunningEngine::alreadyShowTestHistoryTips() { return AddMarker(*this, "showTestHistoryTips"); }

bool RunningEngine::isShowTestVoiceTips() { return MarkerMissing(*this, "showTestVoiceTips"); }

bool RunningEngine::alreadyShowTestVoiceTips() { return AddMarker(*this, "showTestVoiceTips"); }

bool RunningEngine::alreadyShowQytkOperationTip() {
  return AddMarker(*this, "showTestOperationTip");
}

bool RunningEngine::alreadyOnceExitTest(int testId, int paperId) {
  return AddMarker(*this,
                   "testOnceExit" + std::to_string(testId) + "paperId" + std::to_string(paperId));
}

bool RunningEngine::isShowTestingJump(int testId) {
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return false;
  try {
    return CountInitializeInfo(database.getHandle(), TestingJumpItem(testId)) > 0;
  } catch (const sql::Exception&) {
    return false;
  }
}

bool RunningEngine::alreadyTestingOnce(int testId) {
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return false;
  try {
    const std::string item = TestingJumpItem(testId);
    if (CountInitializeInfo(database.getHandle(), item) > 0) return true;
    return AddInitializeInfo(database.getHandle(), item, "true");
  } catch (const sql::Exception&) {
    return false;
  }
}

// --- Counters

int RunningEngine::addTrainSpecial(int unitId, int doneNum) {
  int answer = doneNum;
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return answer;
  try {
    const std::string item = "trainSpecial" + std::to_string(unitId);
    sql::Table table(database.getHandle(), kInitializeInfo, sql::kOvtInitializeInfo);
    if (LoadInitializeInfo(table, " initItem = '" + item + "' ") == 0) {
      AddInitializeInfo(database.getHandle(), item, std::to_string(doneNum));
      return answer;
    }
    sql::Record* row = table.getTopRecord();
    answer = SaturatedInt(int64_t{StoredCount(row->getValue("initValue"))} + doneNum);
    row->setString("initValue", std::to_string(answer));
    table.updateRecord(row);
  } catch (const sql::Exception&) {
  }
  return answer;
}

// --- Contests and scheduled tests

bool RunningEngine::hasActivity(int stageId) {
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return false;
  try {
    sql::Table contests(database.getHandle(), "ovt_activitylist", sql::kOvtActivityList);
    contests.open(" stageId == " + std::to_string(stageId));
    return contests.recordCount() != 0;
  } catch (const sql::Exception&) {
    return false;
  }
}

bool RunningEngine::updateAnswerStr(int testId, int paperId, const std::string& answerStrUtf8,
                                    const std::string& resultContentUtf8) {
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return false;
  try {
    sql::Table scores(database.getHandle(), "ovt_evaluationScore", sql::kOvtEvaluationScore);
    scores.open(" testId == " + std::to_string(testId) + " AND paperId == " +
                    std::to_string(paperId) + " AND answer IS NULL AND resultContent IS NULL ",
                " evalTime DESC ");
    // With two candidates there is no telling which paper the answer belongs to.
    if (scores.recordCount() != 1) return false;
    sql::Record* row = scores.getTopRecord();
    row->setBool("isUploaded", false);
    row->setString("answer", answerStrUtf8);
    row->setString("resultContent", resultContentUtf8);
    return scores.updateRecord(row);
  } catch (const sql::Exception&) {
    return false;
  }
}

bool RunningEngine::clearQytkreocrd() {
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return false;
  try {
    const sql::Handle handle = database.getHandle();
    if (CountInitializeInfo(handle, "clearQytkreocrd") > 0) return true;
    constexpr NamedTable kScheduledTests[] = {
        {"ovt_evaluation", sql::kOvtEvaluation},
        {"ovt_evaluationscore", sql::kOvtEvaluationScore},
        {"ovt_testtimeinfo", sql::kOvtTestTimeInfo},
    };
    TruncateTables(handle, kScheduledTests);
    // Empty stamps make the next synchronisation fetch the catalogue, papers and history anew.
    ResetUserRow(openSystemDatabase().getHandle(), "ovt_user", sql::kOvtUser, database.userId(),
                 [](sql::Record& row) {
                   for (const char* stamp :
                        {"testCatalogTimeStamp", "evaluationTimeStamp", "testHistoryTimeStamp"})
                     row.setString(stamp, "");
                 });
    return AddInitializeInfo(handle, "clearQytkreocrd", "true");
  } catch (const sql::Exception&) {
    return false;
  }
}

int RunningEngine::checkHasQytk() {
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return 0;
  try {
    sql::Table tests(database.getHandle(), "ovt_qytklist_view", sql::kOvtQytkListView);
    if (!tests.viewExists()) tests.createView(sql::kOvtQytkListViewSql);
    tests.openView(
        "testId NOT IN (select testId from ovt_evaluationScore where isDel == 0 and testId IS "
        "NOT NULL)",
        " testId DESC");
    // Now goes through the same 14-digit text as each window's ends, so all convert alike.
    int64_t now = localNow();
    ParseDateTime14(LocalDateTime14(now), now);
    int open = 0;
    for (int i = 0; i < tests.recordCount(); ++i) {
      const sql::Record& row = *tests.getRecord(i);
      const sql::Value* ftime = row.getValue("ftime");
      const sql::Value* etime = row.getValue("etime");
      int64_t from = 0;
      int64_t to = 0;
      if (ftime == nullptr || etime == nullptr ||
          !ParseDateTime14(Utf8ToAnsi(ftime->asString()), from) ||
          !ParseDateTime14(Utf8ToAnsi(etime->asString()), to)) {
        continue;
      }
      if (from <= now && now < to) ++open;
    }
    return open;
  } catch (const sql::Exception&) {
    return 0;
  }
}

// --- Wipe

bool RunningEngine::clearResourceAndRecord() {
  const UserDatabase database = openUserDatabase();
  if (!database.isOpen()) return false;
  // Without a program folder the folders would be looked for at the file system's root: refuse
  // before anything is deleted.
  if (programFolder_.empty()) return false;
  try {
    TruncateTables(database.getHandle(), kWipedUserTables);

    sql::Database& system = openSystemDatabase();
    sql::Table(system.getHandle(), "ovt_system_ext", sql::kOvtSystemExt).truncate();
    const bool userReset = ResetUserRow(
        system.getHandle(), "ovt_user", sql::kOvtUser, database.userId(), [](sql::Record& row) {
          row.setInteger("curBookId", 0);
          for (const char* stamp :
               {"bookCatalogTimeStamp", "partAbcCatalogTimeStamp", "testCatalogTimeStamp",
                "taskListTimeStamp", "taskRemarkTimeStamp", "resultListTimeStamp",
                "evaluationTimeStamp", "testHistoryTimeStamp"})
            row.setString(stamp, "");
        });
    if (!userReset) return false;
    const bool extReset = ResetUserRow(system.getHandle(), "ovt_user_ext", sql::kOvtUserExt,
                                       database.userId(), [](sql::Record& row) {
                                         row.setInteger("curBookExtId", 0);
                                         row.setInteger("curBookPhonicsId", 0);
                                         row.setString("filmTrackCatalogTimeStamp", "");
                                         row.setString("filmSharedTrackTimeStamp", "");
                                       });
    if (!extReset) return false;
    TruncateTables(system.getHandle(), kWipedLibraryTables);
  } catch (const sql::Exception&) {
    return false;
  }

  const bool packagesDeleted = RecreateEmptyFolder(programFolder_ + "/" + sql::kUnitZipDir);
  // Forgotten whatever the deletion left: a package must never read ready once its files may
  // be gone, while one forgotten too many is only downloaded again.
  changeUnitPackages([](UnitPackageMap& packages) { packages.clear(); });
  if (!packagesDeleted) return false;
  if (!RecreateEmptyFolder(programFolder_ + "/" + sql::kActivityImgDir)) return false;

  bookListSynced = false;
  listenLibChecked = false;
  lexiconLibChecked = false;
  grammarLibChecked = false;
  return true;
}

}  // namespace core
