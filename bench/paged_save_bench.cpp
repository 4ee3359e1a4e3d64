// Two page savers on pages of n elements written into a table that holds n rows (half of the
// elements update a stored row, half insert a new one), one transaction, for n = 100 and
// 10,000. Ours: TaskListRequest::saveTaskList and PaperListRequest::savePaperList on a parsed
// reply. The references: RapidJSON's DOM parse of the same reply text (what a saver must at
// least do with its page), and, for 10,000 elements, `sqlite3 <db> ".read <script>"` of one
// UPDATE and one INSERT ... WHERE NOT EXISTS per element, matched by the same where-texts,
// between BEGIN and COMMIT. No index is added: the tables are as the schema makes them, so the
// sqlite3 script scans the table per element. Prints the ratios after the runs: ours/parse,
// ours/sqlite3, and how the saver's time grows with 100 times the elements.

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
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

// A page of n elements meets n stored rows (ids 0..n-1); its elements have the ids n/2..:
// half of them stored.
constexpr int kSmall = 100;
constexpr int kLarge = 10000;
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

std::string PageBody(const ListWork& work, int elements) {
  std::string body =
      R"({"result":true,"totalPage":1,"timestamp":"t",")" + std::string(work.member) + R"(":[)";
  for (int i = 0; i < elements; ++i) {
    if (i > 0) body += ",";
    body += work.element(elements / 2 + i);
  }
  return body + "]}";
}

// Empties the table and fills it with the rows stored for a page of `elements`, in one
// transaction.
void ResetTable(const sql::Handle& handle, const ListWork& work, int elements) {
  std::string text = std::string("BEGIN; DELETE FROM ") + work.table + ";";
  for (int id = 0; id < elements; ++id) text += work.storedRow(id);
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
void RunSaver(benchmark::State& state, const ListWork& work, bool (Request::*save)(),
              int elements) {
  core::RunningEngine& engine = BenchEngine();
  const std::string body = PageBody(work, elements);
  for (auto _ : state) {
    state.PauseTiming();
    ResetTable(engine.openUserDatabase().getHandle(), work, elements);
    PreparedPage<Request> page(engine, body);
    state.ResumeTiming();
    if (!(page.*save)()) state.SkipWithError("the saver failed");
  }
  state.SetItemsProcessed(state.iterations() * elements);
}

// RapidJSON's DOM parse of the reply the saver writes.
void RunParse(benchmark::State& state, const ListWork& work, int elements) {
  const std::string body = PageBody(work, elements);
  for (auto _ : state) {
    rapidjson::Document document;
    document.Parse(body.c_str(), body.size());
    if (document.HasParseError()) state.SkipWithError("the reply does not parse");
    benchmark::DoNotOptimize(document.IsObject());
  }
  state.SetItemsProcessed(state.iterations() * elements);
}

void RunSqlite3(benchmark::State& state, const ListWork& work, const char* name) {
  const std::string script = BenchFolder().file(std::string(name) + ".sql");
  {
    std::ofstream out(script, std::ios::binary);
    out << "BEGIN;\n";
    for (int i = 0; i < kLarge; ++i) out << work.upsert(kLarge / 2 + i);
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
      ResetTable(db.getHandle(), work, kLarge);
    }
    state.ResumeTiming();
    if (!bench::RunProgram({kSqlite3, database, ".read " + script})) {
      state.SkipWithError("sqlite3 failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * kLarge);
}

void BM_SaveTaskList(benchmark::State& state, int elements) {
  RunSaver<webapi::TaskListRequest>(state, kTasks, &webapi::TaskListRequest::saveTaskList,
                                    elements);
}
void BM_ParseTaskList(benchmark::State& state, int elements) { RunParse(state, kTasks, elements); }
void BM_Sqlite3TaskList(benchmark::State& state) { RunSqlite3(state, kTasks, "tasks"); }
void BM_SavePaperList(benchmark::State& state, int elements) {
  RunSaver<webapi::PaperListRequest>(state, kPapers, &webapi::PaperListRequest::savePaperList,
                                     elements);
}
void BM_ParsePaperList(benchmark::State& state, int elements) {
  RunParse(state, kPapers, elements);
}
void BM_Sqlite3PaperList(benchmark::State& state) { RunSqlite3(state, kPapers, "papers"); }

// A saver's pass is timed alone, the table refilled before it, and ends with the commit's sync
// to disk, whose time varies most on a busy machine: the best of many passes counts.
BENCHMARK_CAPTURE(BM_SaveTaskList, 100, kSmall)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15);
BENCHMARK_CAPTURE(BM_SaveTaskList, 10000, kLarge)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10);
BENCHMARK_CAPTURE(BM_ParseTaskList, 100, kSmall)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(BM_ParseTaskList, 10000, kLarge)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Sqlite3TaskList)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK_CAPTURE(BM_SavePaperList, 100, kSmall)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15);
BENCHMARK_CAPTURE(BM_SavePaperList, 10000, kLarge)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10);
BENCHMARK_CAPTURE(BM_ParsePaperList, 100, kSmall)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(BM_ParsePaperList, 10000, kLarge)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Sqlite3PaperList)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::BestTimeReporter& reporter) {
    for (const char* list : {"TaskList", "PaperList"}) {
      const std::string save = std::string("BM_Save") + list;
      const std::string parse = std::string("BM_Parse") + list;
      const std::string what = std::string("save") + list;
      reporter.printRatio((what + ", 10000 elements into 10000 rows").c_str(), "ours/parse",
                          save + "/10000", parse + "/10000", 20);
      reporter.printRatio((what + ", 10000 elements into 10000 rows").c_str(), "ours/sqlite3",
                          save + "/10000", std::string("BM_Sqlite3") + list, 3);
      reporter.printRatio((what + ", 100 times the elements").c_str(), "time 10000/100",
                          save + "/10000", save + "/100", 150);
    }
  });
}
