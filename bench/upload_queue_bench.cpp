// The upload queue's rebuild against Debian's sqlite3 program on the same work: 5,000 ready,
// sent results of 3 recordings each, every recording looked up among the live upload rows and
// given its new row, in one transaction. Ours: RunningEngine::loadResultWavList; the reference:
// `sqlite3 <copy of the database> ".read <script>"` of the two list queries and, per
// recording, the same SELECT and INSERT. No index is added: the tables are as the schema makes
// them. While ours runs, a second thread asks the queue (hasUploadJobs, which only takes the
// queue lock while the queue holds entries); the longest of those calls is reported as the
// queue-lock wait. Prints the ours/sqlite3 time ratio after the runs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "best_time_reporter.h"
#include "core/running_engine.h"
#include "core/user_database.h"
#include "db/record_set.h"
#include "run_program.h"
#include "temp_folder.h"

namespace {

constexpr int kResults = 5000;
constexpr int kEntriesPerResult = 3;
constexpr int kUserId = 7;
constexpr char kSqlite3[] = "/usr/bin/sqlite3";

using bench::Folder;

Folder& BenchFolder() {
  static Folder folder;
  return folder;
}

// The UUID of result i.
std::string ResultUuid(int i) {
  char text[37];
  std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012x", i, i);
  return text;
}

std::string EntryOf(int result, int entry) {
  return "e" + std::to_string(entry) + "@" + ResultUuid(result + 100000) + "@c@d@e";
}

std::string SendData(int result) {
  std::string text;
  for (int e = 0; e < kEntriesPerResult; ++e) text += (e > 0 ? ";" : "") + EntryOf(result, e);
  return text;
}

std::string UserDatabaseFile() { return BenchFolder().file(std::to_string(kUserId) + ".db"); }

core::RunningEngine& BenchEngine() {
  static core::RunningEngine* engine = [] {
    auto* made = new core::RunningEngine;
    made->configure(BenchFolder().path(), "http://127.0.0.1:9/", "http://127.0.0.1:9/ovt/",
                    "1.0.0");
    made->switchUser(kUserId);
    std::string text = "BEGIN;";
    for (int i = 0; i < kResults; ++i) {
      text +=
          "INSERT INTO ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
          "taskTime, isLocalOnly, isReady, state, fileNo, sendData, isUploadedWav) VALUES ('" +
          ResultUuid(i) + "', 7, 3, 1, 0, 90, '20240101000000', 0, 1, 0, 0, '" + SendData(i) +
          "', 1);";
    }
    sql::RecordSet(made->openUserDatabase().getHandle()).query(text + "COMMIT;");
    return made;
  }();
  return *engine;
}

void ClearUploadRows(core::RunningEngine& engine) {
  sql::RecordSet(engine.openUserDatabase().getHandle()).query("DELETE FROM ovt_uploadrecord");
}

void BM_LoadResultWavList(benchmark::State& state) {
  core::RunningEngine& engine = BenchEngine();
  engine.loadResultWavList();  // the queue holds entries while the rebuilds run
  double longestWait = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ClearUploadRows(engine);
    std::atomic<bool> rebuilding{true};
    std::thread asker([&] {
      while (rebuilding) {
        const auto start = std::chrono::steady_clock::now();
        engine.hasUploadJobs();
        const std::chrono::duration<double, std::milli> waited =
            std::chrono::steady_clock::now() - start;
        longestWait = std::max(longestWait, waited.count());
        // Asks as a walking page would, often, without taking a core from the rebuild.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    state.ResumeTiming();
    engine.loadResultWavList();
    state.PauseTiming();
    rebuilding = false;
    asker.join();
    state.ResumeTiming();
  }
  state.counters["lock_wait_max_ms"] = longestWait;
  state.SetItemsProcessed(state.iterations() * kResults * kEntriesPerResult);
}

void BM_Sqlite3Rebuild(benchmark::State& state) {
  core::RunningEngine& engine = BenchEngine();
  ClearUploadRows(engine);
  const std::string script = BenchFolder().file("rebuild.sql");
  {
    std::ofstream out(script, std::ios::binary);
    out << ".output /dev/null\nBEGIN;\n"
           "SELECT * FROM ovt_resultlist WHERE (objId <> 0  OR type in (91, 92, 93))  AND "
           "isReady == 1 AND isLocalOnly == 0;\n"
           "SELECT * FROM ovt_filmsharedtrack WHERE isReady == 1 AND isPublished == 1;\n";
    for (int i = 0; i < kResults; ++i) {
      for (int e = 0; e < kEntriesPerResult; ++e) {
        const std::string condition =
            "resultUuid = '" + ResultUuid(i) + "' AND wavItem = '" + EntryOf(i, e) + "'";
        out << "SELECT * FROM ovt_uploadrecord WHERE " << condition << " AND isDel == 0;\n"
            << "INSERT INTO ovt_uploadrecord (resultUuid, wavItem, uploadTotal, uploadNow, "
               "uploadSpeed, uploadStatus, isDel) VALUES ('"
            << ResultUuid(i) << "', '" << EntryOf(i, e) << "', 0, 0, 0, 0, 0);\n";
      }
    }
    out << "COMMIT;\n";
  }
  const std::string copy = BenchFolder().file("copy.db");
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(UserDatabaseFile(), copy,
                               std::filesystem::copy_options::overwrite_existing);
    state.ResumeTiming();
    if (!bench::RunProgram({kSqlite3, copy, ".read " + script})) {
      state.SkipWithError("sqlite3 failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * kResults * kEntriesPerResult);
}

BENCHMARK(BM_LoadResultWavList)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Sqlite3Rebuild)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::BestTimeReporter& reporter) {
    reporter.printRatio("loadResultWavList, 5000 results of 3 recordings", "ours/sqlite3",
                        "BM_LoadResultWavList", "BM_Sqlite3Rebuild", 3);
  });
}
