// The listening library's item natives against Debian's sqlite3 running the same SELECT on the
// same system database into /dev/null: getNeedDownloadLstItemsInfo (the items whose content
// is not current, as JSON) and getLstlibItemsCountForUser (the catalogue, then the count of the
// current items of the user's downloaded libraries) over 50,000 items in 50 libraries.
// sqlite3's time includes starting the process. Prints ours/sqlite3 time ratios after the runs.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "best_time_reporter.h"
#include "core/grades.h"
#include "core/running_engine.h"
#include "db/record.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/transaction.h"
#include "temp_folder.h"

extern char** environ;

namespace {

constexpr int kItems = 50000;
constexpr int kLibraries = 50;
constexpr char kSqlite3[] = "/usr/bin/sqlite3";

// The texts sqlite3 runs: the same statements the natives run.
constexpr char kItemsSelect[] =
    "select * from ovt_listenLibItem where ifnull(itemCnt_old, '') = '' OR ifnull(itemCnt, '') "
    "<> itemCnt_old";
constexpr char kCatalogSelect[] = "select * from ovt_listenLibCatalog";

using bench::Folder;

// Libraries alternate between downloaded and not, and between the grades g10-g12 and g1-g3;
// every third item has content that is not current.
void Fill(sql::Database& database) {
  sql::Transaction transaction;
  transaction.begin(database);
  sql::Table catalog(database.getHandle(), "ovt_listenLibCatalog", sql::kOvtListenLibCatalog);
  for (int lib = 1; lib <= kLibraries; ++lib) {
    sql::Record row(catalog.fields());
    row.setInteger("libId", lib);
    row.setString("libName", "library " + std::to_string(lib));
    row.setString("gradRange", lib % 4 < 2 ? "g10,g11,g12" : "g1,g2,g3");
    row.setInteger("schemeId", 1);
    row.setString("libXml", "lib/" + std::to_string(lib) + "/list.xml");
    row.setString("libZip", "lib/" + std::to_string(lib) + ".zip");
    row.setString("libXml_old", lib % 2 == 0 ? "list.xml" : "");
    catalog.addRecord(&row);
  }
  sql::Table items(database.getHandle(), "ovt_listenLibItem", sql::kOvtListenLibItem);
  for (int i = 0; i < kItems; ++i) {
    const std::string content =
        "lib/" + std::to_string(i % kLibraries + 1) + "/item" + std::to_string(i) + ".xml";
    sql::Record row(items.fields());
    row.setInteger("libId", i % kLibraries + 1);
    row.setInteger("bookId", i / 100);
    row.setString("itemId", "item" + std::to_string(i));
    row.setString("itemCnt", content);
    row.setString("itemCnt_old", i % 3 == 0 ? std::string() : content);
    items.addRecord(&row);
  }
  transaction.commit(database);
}

struct Setup {
  Setup() {
    engine.configure(folder.path(), "http://api.example/", "", "");
    engine.setOssInfo("id", "secret", "bucket", "http://res.example/r/");
    engine.setCurUserGradeName(core::GradeName(11));
    sql::Database& database = engine.openSystemDatabase();
    if (!database.isOpen()) std::abort();
    Fill(database);
    // The count's statement as the native builds it, for the libraries of grade g11 that are
    // downloaded.
    std::string libIds;
    for (int lib = 1; lib <= kLibraries; ++lib) {
      if (lib % 4 >= 2 || lib % 2 != 0) continue;
      if (!libIds.empty()) libIds += ",";
      libIds += std::to_string(lib);
    }
    countSelect = "select count(*) from ovt_listenLibItem where libId in(" + libIds +
                  ") AND itemCnt = itemCnt_old";
    databaseFile = folder.path() + "/sys.db";
  }

  Folder folder;  // first: outlives the engine's database file
  core::RunningEngine engine;
  std::string countSelect;
  std::string databaseFile;
};

Setup& TheSetup() {
  static Setup* setup = new Setup;
  return *setup;
}

// Runs sqlite3 on the system database with the statements, output to /dev/null.
void RunSqlite3(const std::vector<std::string>& statements) {
  std::vector<std::string> argv = {kSqlite3, TheSetup().databaseFile};
  argv.insert(argv.end(), statements.begin(), statements.end());
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, kSqlite3, &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", kSqlite3);
    std::abort();
  }
}

void BM_ItemsInfoOurs(benchmark::State& state) {
  core::RunningEngine& engine = TheSetup().engine;
  size_t size = 0;
  for (auto _ : state) size = engine.getNeedDownloadLstItemsInfo().size();
  if (size < 3) state.SkipWithError("empty answer");
}

void BM_ItemsInfoSqlite3(benchmark::State& state) {
  TheSetup();
  for (auto _ : state) RunSqlite3({kItemsSelect});
}

void BM_ItemsCountOurs(benchmark::State& state) {
  core::RunningEngine& engine = TheSetup().engine;
  int count = 0;
  for (auto _ : state) count = engine.getLstlibItemsCountForUser();
  if (count == 0) state.SkipWithError("nothing counted");
}

void BM_ItemsCountSqlite3(benchmark::State& state) {
  const std::string countSelect = TheSetup().countSelect;
  for (auto _ : state) RunSqlite3({kCatalogSelect, countSelect});
}

BENCHMARK(BM_ItemsInfoOurs)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);
BENCHMARK(BM_ItemsInfoSqlite3)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);
BENCHMARK(BM_ItemsCountOurs)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);
BENCHMARK(BM_ItemsCountSqlite3)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::BestTimeReporter& reporter) {
    reporter.printRatio("getNeedDownloadLstItemsInfo over 50000 items", "ours/sqlite3",
                        "BM_ItemsInfoOurs", "BM_ItemsInfoSqlite3", 3);
    reporter.printRatio("getLstlibItemsCountForUser over 50000 items", "ours/sqlite3",
                        "BM_ItemsCountOurs", "BM_ItemsCountSqlite3", 3);
  });
}
