// The sql wrapper against the raw SQLite C API on the same 100,000 rows of five columns:
// inserts inside one transaction (wrapper: Record + Table::addRecord, which binds the values to
// the connection's kept statement; raw: one prepared statement with bound values; and, as the
// floor of running complete texts, sqlite3_exec of the texts Record::toSqlInsert builds,
// built beforehand), and reading every row back (wrapper: Table::open through
// RecordSet::query; raw: sqlite3_exec copying each row's texts). Prints wrapper/raw time
// ratios after the runs.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "best_time_reporter.h"
#include "db/database.h"
#include "db/table.h"
#include "db/transaction.h"
#include "temp_folder.h"

namespace {

// The row count every benchmark inserts, checks and reports as items; the ratio labels in main
// spell out 100000 by hand, so changing this also means changing those texts.
constexpr int kRows = 100000;

// The five named fields between the kKey and kEnd entries are the columns InsertRaw binds as
// parameters 1 to 5, in this order, so the two lists must change together.
const sql::Field kBench[] = {
    sql::Field(sql::FieldUse::kKey),
    sql::Field("unitId", sql::FieldType::kInteger, sql::kNotNull),
    sql::Field("resultUuid", sql::FieldType::kText, sql::kNotNull),
    sql::Field("fraction", sql::FieldType::kReal),
    sql::Field("isReady", sql::FieldType::kBoolean),
    sql::Field("taskTime", sql::FieldType::kText),
    sql::Field(sql::FieldUse::kEnd),
};

struct Row {
  int64_t unit_id;
  std::string uuid;
  double fraction;
  bool ready;
  std::string time;
};

// Built once, on first call, and shared by both insert paths and InsertTexts, so every run writes
// identical values; for i = 13 the row is unit 91, uuid suffix 100000000013, fraction 3.25, not
// ready, time "20240214000013".
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = [] {
    std::vector<Row> made;
    made.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
      char time[16];
      // The widest result is 4 + 2 + 2 + 6 = 14 characters, so it fits the 16-byte buffer with its
      // terminator.
      std::snprintf(time, sizeof time, "2024%02d%02d%06d", i % 12 + 1, i % 28 + 1, i % 240000);
      // Adding i to a 12-digit base keeps every uuid distinct and of equal length.
      made.push_back({i * 7, "c0ffee00-0000-4000-8000-" + std::to_string(100000000000 + i),
                      i * 0.25, i % 2 == 0, time});
    }
    return made;
  }();
  return rows;
}

using bench::Folder;

// One folder for every database file of the process, created on first use.
Folder& BenchFolder() {
  static Folder folder;
  return folder;
}

// A fresh database file with the empty bench table.
void FreshDatabase(sql::Database& database, const std::string& path) {
  // Closing first releases the previous file so it can be removed; each iteration then starts from
  // an empty table instead of adding to the last one.
  database.close();
  std::filesystem::remove(path);
  database.open(path);
  sql::Table(database.getHandle(), "bench", kBench).create();
}

// All 100000 adds share one Table and one transaction, so the timing includes a single commit,
// like the raw paths.
void InsertWrapper(sql::Database& database) {
  sql::Table table(database.getHandle(), "bench", kBench);
  sql::Transaction transaction;
  transaction.begin(database);
  for (const Row& row : Rows()) {
    sql::Record record(table.fields());
    record.setInteger("unitId", row.unit_id);
    record.setString("resultUuid", row.uuid);
    record.setDouble("fraction", row.fraction);
    record.setBool("isReady", row.ready);
    record.setString("taskTime", row.time);
    table.addRecord(&record);
  }
  transaction.commit(database);
}

void InsertRaw(sqlite3* db) {
  sqlite3_exec(db, "BEGIN TRANSACTION", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "insert into bench (_ID, unitId, resultUuid, fraction, isReady, taskTime) "
                     "values (null, ?, ?, ?, ?, ?)",
                     -1, &insert, nullptr);
  // SQLITE_STATIC is sound here only because Rows() is static, so the bound texts outlive each
  // step.
  for (const Row& row : Rows()) {
    sqlite3_bind_int64(insert, 1, row.unit_id);
    sqlite3_bind_text(insert, 2, row.uuid.c_str(), static_cast<int>(row.uuid.size()),
                      SQLITE_STATIC);
    sqlite3_bind_double(insert, 3, row.fraction);
    sqlite3_bind_int(insert, 4, row.ready ? 1 : 0);
    sqlite3_bind_text(insert, 5, row.time.c_str(), static_cast<int>(row.time.size()),
                      SQLITE_STATIC);
    // Only the step is checked; a failing row aborts so that a broken insert cannot pass as a fast
    // run.
    if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
    // The reset lets the same statement run again; all five values are bound anew for the next
    // row.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT TRANSACTION", nullptr, nullptr, nullptr);
}

// The wrapper's own statement texts, built before timing.
const std::vector<std::string>& InsertTexts() {
  // Building every text before timing leaves InsertRawExec measuring only SQLite's parsing and
  // execution of complete texts.
  static const std::vector<std::string> texts = [] {
    sql::FieldSet fields(kBench);
    std::vector<std::string> made;
    made.reserve(kRows);
    for (const Row& row : Rows()) {
      sql::Record record(fields);
      record.setInteger("unitId", row.unit_id);
      record.setString("resultUuid", row.uuid);
      record.setDouble("fraction", row.fraction);
      record.setBool("isReady", row.ready);
      record.setString("taskTime", row.time);
      made.push_back(record.toSqlInsert("bench"));
    }
    return made;
  }();
  return texts;
}

void InsertRawExec(sqlite3* db) {
  sqlite3_exec(db, "BEGIN TRANSACTION", nullptr, nullptr, nullptr);
  for (const std::string& text : InsertTexts()) {
    // Any failing text aborts for the same reason as in InsertRaw.
    if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  }
  sqlite3_exec(db, "COMMIT TRANSACTION", nullptr, nullptr, nullptr);
}

void BM_InsertWrapper(benchmark::State& state) {
  sql::Database database;
  const std::string path = BenchFolder().file("insert_wrapper.db");
  // Recreating the file is paused, so each timed pass is one InsertWrapper call on an empty table.
  for (auto _ : state) {
    state.PauseTiming();
    FreshDatabase(database, path);
    state.ResumeTiming();
    InsertWrapper(database);
  }
  // Items are rows, so the reported rate is rows per second.
  state.SetItemsProcessed(state.iterations() * kRows);
}

void RunRawInserts(benchmark::State& state, const char* file, void (*insert)(sqlite3*)) {
  sql::Database database;
  const std::string path = BenchFolder().file(file);
  // The wrapper only creates the table and is closed again, so the raw handle works on that file
  // alone; opening and closing it stay outside the timing.
  for (auto _ : state) {
    state.PauseTiming();
    FreshDatabase(database, path);
    database.close();
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE this open needs the file that FreshDatabase just made.
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    state.ResumeTiming();
    insert(db);
    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_InsertRaw(benchmark::State& state) { RunRawInserts(state, "insert_raw.db", &InsertRaw); }

void BM_InsertRawExec(benchmark::State& state) {
  // Fills the static texts before the first timed iteration.
  InsertTexts();
  RunRawInserts(state, "insert_exec.db", &InsertRawExec);
}

// The filled database both read benchmarks share.
sql::Database& FilledDatabase() {
  // Allocated once and never deleted, so the filled file stays open for the whole process; the
  // first read benchmark to run pays for the fill, outside its timed loop.
  static sql::Database* database = [] {
    auto* made = new sql::Database;
    FreshDatabase(*made, BenchFolder().file("read.db"));
    InsertWrapper(*made);
    return made;
  }();
  return *database;
}

void BM_ReadWrapper(benchmark::State& state) {
  sql::Database& database = FilledDatabase();
  for (auto _ : state) {
    // A new Table per iteration, so every pass times the full query through open.
    sql::Table table(database.getHandle(), "bench", kBench);
    table.open();
    if (table.recordCount() != kRows) std::abort();
    // DoNotOptimize keeps the final fetch from being discarded.
    benchmark::DoNotOptimize(table.getRecord(kRows - 1));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The same work by hand: every row's column texts copied out (an SQL NULL as an empty text).
int CopyRow(void* context, int columns, char** texts, char**) {
  auto* rows = static_cast<std::vector<std::vector<std::string>>*>(context);
  // Starts the row as `columns` empty strings, so an SQL NULL simply leaves its entry empty.
  std::vector<std::string>& row = rows->emplace_back(columns);
  for (int i = 0; i < columns; ++i) {
    if (texts[i] != nullptr) row[i] = texts[i];
  }
  // Returning non-zero would make sqlite3_exec stop early; zero asks for every row.
  return 0;
}

void BM_ReadRaw(benchmark::State& state) {
  // Called for its effect: read.db exists and holds all rows before the raw handle opens it.
  FilledDatabase();
  sqlite3* db = nullptr;
  sqlite3_open_v2(BenchFolder().file("read.db").c_str(), &db,
                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
  for (auto _ : state) {
    // A new vector per iteration, so the timing includes allocating the copies, as the wrapper's
    // read does.
    std::vector<std::vector<std::string>> rows;
    sqlite3_exec(db, "select * from bench", &CopyRow, &rows, nullptr);
    // Too few rows aborts instead of reporting a short read as fast.
    if (rows.size() != kRows) std::abort();
    benchmark::DoNotOptimize(rows.back().data());
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRows);
}

// Several short repetitions each; the ratios use the best one, which is the least disturbed
// by other work on the machine.
BENCHMARK(BM_InsertWrapper)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);
BENCHMARK(BM_InsertRaw)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);
BENCHMARK(BM_InsertRawExec)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);
// The read benchmarks run three iterations per repetition, the insert benchmarks two.
BENCHMARK(BM_ReadWrapper)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(BM_ReadRaw)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  // The callback receives the reporter after all runs; the benchmark names passed to it must match
  // the functions registered above.
  return bench::RunAndReport(argc, argv, [](const bench::BestTimeReporter& reporter) {
    reporter.printRatio("insert 100000 rows in one transaction (raw: prepared statement)",
                        "wrapper/raw", "BM_InsertWrapper", "BM_InsertRaw", 1.5);
    reporter.printRatio("insert 100000 rows in one transaction (raw: exec of the same texts)",
                        "wrapper/raw", "BM_InsertWrapper", "BM_InsertRawExec", 3);
    reporter.printRatio("read 100000 rows", "wrapper/raw", "BM_ReadWrapper", "BM_ReadRaw", 2);
  });
}
