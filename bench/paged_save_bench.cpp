// Two page savers against Debian's sqlite3 program on the same work: 10,000 elements written
// into a table that holds 10,000 rows (half of the elements update a stored row, half insert a
// new one), one transaction. Ours: TaskListRequest::saveTaskList and
// PaperListRequest::savePaperList on a parsed reply; the reference: `sqlite3 <db> ".read
// <script>"` of one UPDATE and one INSERT ... WHERE NOT EXISTS per element, matched by the same
// where-texts, between BEGIN and COMMIT. No index is added: the tables are as the schema makes
// them. Prints ours/sqlite3 time ratios after the runs.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "best_time_reporter.h"
#include "core/running_engine.h"
#include "core/user_database.h"
#include "db/record_set.h"
#include "db/schema.h"
#include "db/table.h"
#include "run_program.h"
#include "temp_folder.h"
#include "webapi/paper_list_request.h"
#include "webapi/task_list_request.h"

namespace {

constexpr int kStoredRows = 10000;
constexpr int kElements = 10000;
constexpr int kFirstElementId = kStoredRows / 2;  // ids kFirstElementId.. : half stored
constexpr int kUserId = 7;
constexpr char kSqlite3[] = "/usr/bin/sqlite3";

using bench::Folder;

Folder& BenchFolder() {
  static Folder folder;
  return folder;
}

// One list the bench writes: its table, the stored rows, the page and the reference script.
struct ListWork {
  const char* table;
  const sql::Field* definition;
  const char* member;
  std::string (*element)(int id);    // one element of the reply (UTF-8 JSON)
  std::string (*storedRow)(int id);  // INSERT of one stored row
  std::string (*upsert)(int id);     // UPDATE and INSERT ... WHERE NOT EXISTS of one element
};

std::string TaskElement(int id) {
  return R"({"taskId":)" + std::to_string(id) +
         R"(,"ftime":"20240101080000","etime":"20240108080000","remark":"read aloud",)"
         R"("sendDat":"20240101","unitList":[{"unitId":)" +
         std::to_string(id) + R"(,"unitType":1}]})";
}
std::string TaskStoredRow(int id) {
  return "INSERT INTO ovt_tasklist (taskId, ftime, etime, remark, sendDat, unitList, isSubmit) "
         "VALUES (" +
         std::to_string(id) +
         ", '20230101080000', '20230108080000', 'old', "
         "'20230101', '[]', 0);";
}
std::string TaskUpsert(int id) {
  const std::string n = std::to_string(id);
  const std::string units = R"('[{"unitId":)" + n + R"(,"unitType":1}]')";
  return "UPDATE ovt_tasklist SET ftime = '20240101080000', etime = '20240108080000', remark = "
         "'read aloud', sendDat = '20240101', unitList = " +
         units + " WHERE taskId == " + n +
         ";\nINSERT INTO ovt_tasklist (taskId, ftime, etime, remark, sendDat, unitList, isSubmit) "
         "SELECT " +
         n + ", '20240101080000', '20240108080000', 'read aloud', '20240101', " + units +
         ", 0 WHERE NOT EXISTS (SELECT 1 FROM ovt_tasklist WHERE taskId == " + n + ");\n";
}

std::string PaperElement(int id) {
  return R"({"paperId":)" + std::to_string(id) +
         R"(,"paperName":"Unit test","content":"listening","gradeName":"grade","zipFile":"p/)" +
         std::to_string(id) + R"(.zip"})";
}
std::string PaperStoredRow(int id) {
  return "INSERT INTO ovt_evaluation (paperId, unitType, paperName, content, gradeName, "
         "zipFile, isDel, testId) VALUES (" +
         std::to_string(id) + ", 91, 'old', '', 'grade', 'old.zip', 0, 0);";
}
std::string PaperUpsert(int id) {
  const std::string n = std::to_string(id);
  const std::string where = " (testId == 0 OR testId IS NULL) AND paperId == " + n;
  const std::string zip = "'p/" + n + ".zip'";
  return "UPDATE ovt_evaluation SET unitType = 91, paperName = 'Unit test', content = "
         "'listening', gradeName = 'grade', zipFile = " +
         zip + ", isDel = 0, testId = 0 WHERE" + where +
         ";\nINSERT INTO ovt_evaluation (paperId, unitType, paperName, content, "
         "gradeName, zipFile, isDel, testId) SELECT " +
         n +
         ", 91, 'Unit test', 'listening', "
         "'grade', " +
         zip + ", 0, 0 WHERE NOT EXISTS (SELECT 1 FROM ovt_evaluation WHERE" + where + ");\n";
}

const ListWork kTasks{"ovt_tasklist", sql::kOvtTaskList, "taskList",
                      &TaskElement,   &TaskStoredRow,    &TaskUpsert};
const ListWork kPapers{"ovt_evaluation", sql::kOvtEvaluation, "paperList",
                       &PaperElement,    &PaperStoredRow,     &PaperUpsert};

std::string PageBody(const ListWork& work) {
  std::string body =
      R"({"result":true,"totalPage":1,"timestamp":"t",")" + std::string(work.member) + R"(":[)";
  for (int i = 0; i < kElements; ++i) {
    if (i > 0) body += ",";
    body += work.element(kFirstElementId + i);
  }
  return body + "]}";
}

// Empties the table and fills it with the stored rows, in one transaction.
void ResetTable(const sql::Handle& handle, const ListWork& work) {
  std::string text = std::string("BEGIN; DELETE FROM ") + work.table + ";";
  for (int id = 0; id < kStoredRows; ++id) text += work.storedRow(id);
  sql::RecordSet(handle).query(text + "COMMIT;");
}

// A request whose reply is set directly instead of being fetched.
template <typename Request>
class PreparedPage : public Request {
 public:
  PreparedPage(core::RunningEngine& engine, const std::string& body)
      : Request("http://127.0.0.1:9/", engine) {
    this->storeReply(body, false);
  }
};

core::RunningEngine& BenchEngine() {
  static core::RunningEngine* engine = [] {
    auto* made = new core::RunningEngine;
    made->configure(BenchFolder().path(), "http://127.0.0.1:9/", "http://127.0.0.1:9/ovt/",
                    "1.0.0");
    sql::RecordSet(made->openSystemDatabase().getHandle())
        .query("insert into ovt_user (userId, username) values (" + std::to_string(kUserId) +
               ", 'bench'); insert into ovt_user_ext (userId) values (" + std::to_string(kUserId) +
               ")");
    made->switchUser(kUserId);
    return made;
  }();
  return *engine;
}

template <typename Request>
void RunSaver(benchmark::State& state, const ListWork& work, bool (Request::*save)()) {
  core::RunningEngine& engine = BenchEngine();
  const std::string body = PageBody(work);
  for (auto _ : state) {
    state.PauseTiming();
    ResetTable(engine.openUserDatabase().getHandle(), work);
    PreparedPage<Request> page(engine, body);
    state.ResumeTiming();
    if (!(page.*save)()) state.SkipWithError("the saver failed");
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}

void RunSqlite3(benchmark::State& state, const ListWork& work, const char* name) {
  const std::string script = BenchFolder().file(std::string(name) + ".sql");
  {
    std::ofstream out(script, std::ios::binary);
    out << "BEGIN;\n";
    for (int i = 0; i < kElements; ++i) out << work.upsert(kFirstElementId + i);
    out << "COMMIT;\n";
  }
  const std::string database = BenchFolder().file(std::string(name) + ".db");
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(database);
    {
      sql::Database db;
      db.open(database);
      sql::Table(db.getHandle(), work.table, work.definition).create();
      ResetTable(db.getHandle(), work);
    }
    state.ResumeTiming();
    if (!bench::RunProgram({kSqlite3, database, ".read " + script})) {
      state.SkipWithError("sqlite3 failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}

void BM_SaveTaskList(benchmark::State& state) {
  RunSaver<webapi::TaskListRequest>(state, kTasks, &webapi::TaskListRequest::saveTaskList);
}
void BM_Sqlite3TaskList(benchmark::State& state) { RunSqlite3(state, kTasks, "tasks"); }
void BM_SavePaperList(benchmark::State& state) {
  RunSaver<webapi::PaperListRequest>(state, kPapers, &webapi::PaperListRequest::savePaperList);
}
void BM_Sqlite3PaperList(benchmark::State& state) { RunSqlite3(state, kPapers, "papers"); }

BENCHMARK(BM_SaveTaskList)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Sqlite3TaskList)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_SavePaperList)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Sqlite3PaperList)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::BestTimeReporter& reporter) {
    reporter.printRatio("saveTaskList, 10000 elements into 10000 rows", "ours/sqlite3",
                        "BM_SaveTaskList", "BM_Sqlite3TaskList", 3);
    reporter.printRatio("savePaperList, 10000 elements into 10000 rows", "ours/sqlite3",
                        "BM_SavePaperList", "BM_Sqlite3PaperList", 3);
  });
}
