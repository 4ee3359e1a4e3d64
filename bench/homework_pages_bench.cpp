// The homework history pages against Debian's sqlite3 running the same statements on a copy of
// the same user database: the tree-grid history list (historyhomework_list.tpl) and the loop
// list of finished and overdue tasks (overduehomework_list.tpl) over 1000 tasks, each with five
// units, a remark and 10 results. Each page runs one remark query and one result query per task
// on tables without an index on the task id; the statements sqlite3 runs are those the page ran,
// recorded once. sqlite3's time includes starting the process and writing its rows to
// /dev/null. Prints ours/sqlite3 time ratios after the runs (goal <= 2).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "best_time_reporter.h"
#include "core/running_engine.h"
#include "core/user_database.h"
#include "db/record_set.h"
#include "pages/base/page_context_test_controls.h"
#include "pages/render_page.h"
#include "run_program.h"
#include "temp_folder.h"
#include "tests/support/page_fixture.h"
#include "tests/support/sql_trace.h"

namespace {

constexpr int kTasks = 1000;
constexpr int kResultsPerTask = 10;
constexpr char kSqlite3[] = "/usr/bin/sqlite3";
constexpr char kNow[] = "20240310120000";

// Five units: both actions of a type-0 unit, one action of a type-1 unit and three single ones.
std::string UnitList(int task) {
  std::string list = "[";
  const int types[] = {0, 1, 4, 5, 6};
  for (int i = 0; i < 5; ++i) {
    list += std::string(i == 0 ? "" : ",") + "{\"unitId\":" + std::to_string(task * 10 + i) +
            ",\"unitType\":" + std::to_string(types[i]) +
            ",\"actionType\":" + std::to_string(types[i] == 1 ? 1 : 0) + ",\"unitName\":\"第" +
            std::to_string(i + 1) + "单元 Unit\",\"content\":\"Read lesson " +
            std::to_string(i + 1) + " aloud\",\"lessonNo\":\"L" + std::to_string(i) +
            "\",\"picurl\":\"\",\"zipFile\":\"unit/" + std::to_string(task * 10 + i) + ".zip\"}";
  }
  return list + "]";
}

// Half the tasks finished, half overdue; every result belongs to a unit of its task.
std::string SeedSql() {
  std::string sql = "BEGIN;\n";
  for (int task = 1; task <= kTasks; ++task) {
    const std::string id = std::to_string(task);
    sql += "INSERT INTO ovt_tasklist (taskId, ftime, etime, unitList, isSubmit) VALUES (" + id +
           ", '20240201080000', '2024030" + std::to_string(1 + task % 9) + "180000', '" +
           UnitList(task) + "', " + (task % 2 == 0 ? "1" : "0") + ");\n";
    sql += "INSERT INTO ovt_taskremark (taskId, content) VALUES (" + id + ", 'Remark <" + id +
           "> 请注意发音');\n";
    for (int r = 0; r < kResultsPerTask; ++r) {
      const int unit = r % 5;
      const int types[] = {0, 1, 4, 5, 6};
      sql +=
          "INSERT INTO ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
          "taskTime, isLocalOnly, isReady, state, fileNo) VALUES ('u-" +
          id + "-" + std::to_string(r) + "', " + id + ", " + std::to_string(task * 10 + unit) +
          ", " + std::to_string(types[unit]) + ", " + std::to_string(unit == 0 ? 1 + r / 5 : 0) +
          ", " + std::to_string(60 + (task + r) % 40) + ".5, '20240305100000', 0, 1, 0, 0);\n";
    }
  }
  return sql + "COMMIT;\n";
}

struct Setup {
  bench::Folder folder;
  core::RunningEngine engine;
  std::string historyPath;
  std::string overduePath;
  std::string copy;
  std::string historyScript;
  std::string overdueScript;
  size_t historyStatements = 0;
  size_t overdueStatements = 0;

  Setup() {
    engine.configure(folder.path(), "http://api.bench.test/", "http://ovt.bench.test/", "1.0.0");
    int64_t now = 0;
    core::ParseDateTime14(kNow, now);
    engine.setLocalNow(now);
    pages::SetPageEngineForTesting(&engine);
    std::filesystem::create_directories(folder.file("webteacher"));
    historyPath =
        write("webteacher/historyhomework_list.tpl", testsupport::ProbeTemplate({"GRID_DATAS"}));
    overduePath =
        write("webteacher/overduehomework_list.tpl",
              testsupport::ProbeTemplate(
                  {}, {{"HOMEWORK_INFO",
                        {"HW_TASK_ID", "HW_ID", "HW_F_TIME", "HW_E_TIME", "HW_SIZE", "HW_CONTENT",
                         "HW_COMMENT", "HW_REWORD", "HW_ITEM_HAS_SUB", "HW_SUM_SCORE"}}}));
    {
      // Only connections opened while the trace lives are recorded: the user database is
      // opened inside it, and opened afresh after it, so the timed renders run untraced.
      testsupport::SqlTrace trace;
      engine.switchUser(7);
      sql::RecordSet(engine.openUserDatabase().getHandle()).query(SeedSql());
      copy = folder.file("copy.db");
      sql::RecordSet(engine.openUserDatabase().getHandle()).query("VACUUM INTO '" + copy + "'");
      historyScript = record(trace, historyPath, "history.sql", historyStatements);
      overdueScript = record(trace, overduePath, "overdue.sql", overdueStatements);
    }
    engine.switchUser(7);
  }
  ~Setup() { pages::SetPageEngineForTesting(nullptr); }

  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(folder.file(name), std::ios::binary) << text;
    return folder.file(name);
  }

  // The statements one render of the page runs, as a script for sqlite3.
  std::string record(testsupport::SqlTrace& trace, const std::string& page, const std::string& name,
                     size_t& count) {
    trace.clear();
    pages::RenderPage(page, "");
    std::string script;
    for (const std::string& statement : trace.statements()) script += statement + ";\n";
    count = trace.statements().size();
    return write(name, script);
  }
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

void RenderBench(benchmark::State& state, const std::string& page) {
  for (auto _ : state) benchmark::DoNotOptimize(pages::RenderPage(page, ""));
}
void Sqlite3Bench(benchmark::State& state, const std::string& script) {
  for (auto _ : state) {
    if (!bench::RunProgram({kSqlite3, Shared().copy, ".read " + script})) {
      state.SkipWithError("sqlite3 failed");
    }
  }
}

void BM_HistoryPage(benchmark::State& state) { RenderBench(state, Shared().historyPath); }
void BM_Sqlite3History(benchmark::State& state) { Sqlite3Bench(state, Shared().historyScript); }
void BM_OverduePage(benchmark::State& state) { RenderBench(state, Shared().overduePath); }
void BM_Sqlite3Overdue(benchmark::State& state) { Sqlite3Bench(state, Shared().overdueScript); }

BENCHMARK(BM_HistoryPage)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_Sqlite3History)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_OverduePage)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_Sqlite3Overdue)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// Both pages must list every task, and sqlite3 must run each script, before any time counts.
bool OutputsAreRight() {
  Setup& setup = Shared();
  const std::string history = pages::RenderPage(setup.historyPath, "");
  const std::string overdue = pages::RenderPage(setup.overduePath, "");
  size_t tasks = 0;
  for (size_t at = history.find("\"indent\":0"); at != std::string::npos;
       at = history.find("\"indent\":0", at + 1)) {
    ++tasks;
  }
  size_t rows = 0;
  for (size_t at = overdue.find("HOMEWORK_INFO{"); at != std::string::npos;
       at = overdue.find("HOMEWORK_INFO{", at + 1)) {
    ++rows;
  }
  const bool scored = history.find("\"unitScore\":\"") != std::string::npos &&
                      history.find("\"taskScore\":\"-\"") == std::string::npos;
  const bool scripts = bench::RunProgram({kSqlite3, setup.copy, ".read " + setup.historyScript}) &&
                       bench::RunProgram({kSqlite3, setup.copy, ".read " + setup.overdueScript});
  std::printf(
      "output check: history grid %zu tasks (%zu bytes, %zu statements), overdue loop %zu rows "
      "(%zu bytes, %zu statements), sqlite3 scripts %s\n",
      tasks, history.size(), setup.historyStatements, rows, overdue.size(), setup.overdueStatements,
      scripts ? "ran" : "FAILED");
  return tasks == kTasks && rows == kTasks && scored && scripts;
}

}  // namespace

int main(int argc, char** argv) {
  if (!OutputsAreRight()) return 1;
  return bench::RunAndReport(argc, argv, [](const bench::BestTimeReporter& reporter) {
    reporter.printRatio("historyhomework_list.tpl, 1000 tasks with 10 results each", "ours/sqlite3",
                        "BM_HistoryPage", "BM_Sqlite3History", 2);
    reporter.printRatio("overduehomework_list.tpl, 1000 tasks with 10 results each", "ours/sqlite3",
                        "BM_OverduePage", "BM_Sqlite3Overdue", 2);
  });
}
