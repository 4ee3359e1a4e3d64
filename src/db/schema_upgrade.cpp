#include "db/schema_upgrade.h"

#include <cassert>
#include <vector>

#include "db/exception.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/transaction.h"

namespace sql {
namespace {

// One table or view to ensure. A plain table is created when missing. A table with columns
// gains each of them (in this order) when it exists without it. A view (select given) is created
// when missing and re-created when its stored text lacks one of the columns.
struct SchemaStep {
  const char* name;
  TableDefinition definition;
  std::vector<const char*> columns;
  const char* select = nullptr;
};

const std::vector<SchemaStep>& SystemSteps() {
  static const std::vector<SchemaStep> steps = {
      {"ovt_system", kOvtSystem, {}},
      {"ovt_system_ext", kOvtSystemExt, {}},
      {"ovt_user", kOvtUser, {"evaluationTimeStamp", "testHistoryTimeStamp"}},
      {"ovt_user_ext", kOvtUserExt, {"curBookExerciseId", "bookExerciseTimeStamp"}},
      {"ovt_wordExBookCatalog", kOvtWordExBookCatalog, {}},
      {"ovt_listenLibCatalog", kOvtListenLibCatalog, {}},
      {"ovt_listenLibItem", kOvtListenLibItem, {}},
      {"ovt_lexiconLibCatalog", kOvtLexiconLibCatalog, {}},
      {"ovt_lexiconLibItem", kOvtLexiconLibItem, {}},
      {"ovt_grammarLibCatalog", kOvtGrammarLibCatalog, {}},
      {"ovt_grammarLibItem", kOvtGrammarLibItem, {}},
  };
  return steps;
}

// The tables the views name (ovt_testTimeInfo, ovt_evaluation, ovt_evaluationScore) come
// before the views, so a re-created view finds every column its text names.
const std::vector<SchemaStep>& UserSteps() {
  static const std::vector<SchemaStep> steps = {
      {"ovt_tasklist", kOvtTaskList, {}},
      {"ovt_taskremark", kOvtTaskRemark, {}},
      {"ovt_resultlist", kOvtResultList, {"isUploaded", "isUploadedWav"}},
      {"ovt_bookcatalog", kOvtBookCatalog, {}},
      {"ovt_bookexercise", kOvtBookExercise, {}},
      {"ovt_bookextcatalog", kOvtBookExtCatalog, {}},
      {"ovt_phonicscatalog", kOvtPhonicsCatalog, {}},
      {"ovt_phoneticcatalog", kOvtPhoneticCatalog, {}},
      {"ovt_partabccatalog", kOvtPartAbcCatalog, {}},
      {"ovt_testTimeInfo", kOvtTestTimeInfo, {"testType", "showResult"}},
      {"ovt_evaluation", kOvtEvaluation, {"testId"}},
      {"ovt_evaluationScore", kOvtEvaluationScore, {"testId", "answer", "resultContent"}},
      {"ovt_qytklist_view", kOvtQytkListView, {"testType", "showResult"}, kOvtQytkListViewSql},
      {"ovt_qytkhistory_view",
       kOvtQytkHistoryView,
       {"testType", "showResult", "evalScore"},
       kOvtQytkHistoryViewSql},
      {"ovt_initializeInfo", kOvtInitializeInfo, {}},
      {"ovt_filmtrackcatalog", kOvtFilmTrackCatalog, {}},
      {"ovt_filmsharedtrack", kOvtFilmSharedTrack, {}},
      {"ovt_testcatalog", kOvtTestCatalog, {}},
      {"ovt_playlist", kOvtPlayList, {}},
      {"ovt_playwavlist", kOvtPlayWavList, {}},
      {"ovt_activitylist", kOvtActivityList, {"belongType", "isJoined"}},
      // Only created when missing: an older ovt_activityhistorylist keeps its columns.
      {"ovt_activityhistorylist", kOvtActivityHistoryList, {}},
      {"ovt_activitystageinfo", kOvtActivityStageInfo, {}},
      {"ovt_integrationvalue", kOvtIntegrationValue, {}},
      {"ovt_integrationvaluerecord", kOvtIntegrationValueRecord, {}},
      {"ovt_noticelist", kOvtNoticeList, {}},
      {"ovt_uploadrecord", kOvtUploadRecord, {}},
  };
  return steps;
}

// Holds the changes of one step in one transaction, begun only once a change is due, so an
// up-to-date database sees nothing but the tests, and a failure part-way rolls the table or view
// back to how it was: never a table with half its new columns, never a dropped view without its
// replacement.
class StepChanges {
 public:
  explicit StepChanges(Database& database) : database_(database) {}

  void due() {
    if (!begun_) begun_ = transaction_.begin(database_);
  }
  void commit() {
    if (begun_) transaction_.commit(database_);
  }

 private:
  Database& database_;
  Transaction transaction_;
  bool begun_ = false;
};

void EnsureView(Database& database, Table& view, const SchemaStep& step) {
  if (!view.viewExists()) {
    view.createView(step.select);
    return;
  }
  StepChanges changes(database);
  for (const char* column : step.columns) {
    if (view.viewHasColumn(column)) continue;
    changes.due();
    view.recreateView(step.select);
  }
  changes.commit();
}

void EnsureTable(Database& database, Table& table, const SchemaStep& step) {
  // Plain tables: Table::create runs the one existence test itself.
  if (step.columns.empty() || !table.exists()) {
    table.create();
    return;
  }
  StepChanges changes(database);
  for (const char* column : step.columns) {
    if (table.hasColumn(column)) continue;
    // An added column keeps its definition's type but takes no flags: NOT NULL could not be
    // met by the rows already there.
    const Field* field = table.fields().getByName(column);
    assert(field != nullptr && "upgrade columns come from the table's definition");
    changes.due();
    table.addColumn(Field(field->name(), field->type()));
  }
  changes.commit();
}

enum class Outcome { kComplete, kPartial, kUnreadable };

Outcome RunSteps(Database& database, const std::vector<SchemaStep>& steps) {
  size_t done = 0;
  try {
    for (const SchemaStep& step : steps) {
      Table table(database.getHandle(), step.name, step.definition);
      if (step.select != nullptr) {
        EnsureView(database, table, step);
      } else {
        EnsureTable(database, table, step);
      }
      ++done;
    }
  } catch (const Exception&) {
    // The message is dropped: callers only learn that the schema is not complete.
    return done == 0 ? Outcome::kUnreadable : Outcome::kPartial;
  }
  return Outcome::kComplete;
}

bool OpenAndPrepare(Database& database, const std::string& utf8_path,
                    const std::vector<SchemaStep>& steps) {
  try {
    database.open(utf8_path);
  } catch (const Exception&) {
    return false;
  }
  switch (RunSteps(database, steps)) {
    case Outcome::kComplete:
      return true;
    case Outcome::kPartial:
      return false;
    case Outcome::kUnreadable:
      // SQLite opens any file and only finds out at the first statement that it is no
      // database. Nothing could be read or written, so the connection would only make every
      // caller fail later; closed, the next opener tries again.
      database.close();
      return false;
  }
  return false;
}

}  // namespace

bool PrepareSystemDatabase(Database& database) {
  return RunSteps(database, SystemSteps()) == Outcome::kComplete;
}

bool PrepareUserDatabase(Database& database) {
  return RunSteps(database, UserSteps()) == Outcome::kComplete;
}

bool OpenSystemDatabase(Database& database, const std::string& utf8_path) {
  return OpenAndPrepare(database, utf8_path, SystemSteps());
}

bool OpenUserDatabase(Database& database, const std::string& utf8_path) {
  return OpenAndPrepare(database, utf8_path, UserSteps());
}

}  // namespace sql
