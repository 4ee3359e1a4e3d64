// The shared dubbing list (dubshare_list.tpl) against Debian's sqlite3 running the same two
// statements on a copy of the same user database: 1000 films in the catalogue and 100,000
// shared tracks, page 5 of 100 rows over all films. The page reads the whole catalogue (the film
// filter) and every live track (the count and the page's rows); the statements sqlite3 runs are
// those the page ran, recorded once. sqlite3's time includes starting the process and writing
// its rows to /dev/null. Prints the ours/sqlite3 time ratio after the runs (goal <= 2).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "best_time_reporter.h"
#include "core/running_engine.h"
#include "db/record_set.h"
#include "pages/base/page_context_test_controls.h"
#include "pages/render_page.h"
#include "run_program.h"
#include "temp_folder.h"
#include "tests/support/page_fixture.h"
#include "tests/support/sql_trace.h"

namespace {

constexpr int kFilms = 1000;
constexpr int kTracks = 100000;
constexpr int kUserId = 7;
constexpr char kSqlite3[] = "/usr/bin/sqlite3";
constexpr char kQuery[] = "pageNo=4&pageNum=100";

std::string SeedSql() {
  std::string sql = "BEGIN;\n";
  for (int film = 1; film <= kFilms; ++film) {
    const std::string id = std::to_string(film);
    sql += "INSERT INTO ovt_filmtrackcatalog (unitId, unitName, unitType, picurl, gradeName, "
           "zipFile, isDel) VALUES (" + id + ", '电影 Film " + id + "', 13, 'http://cdn.bench.test/" +
           id + ".jpg', '三年级', 'film/" + id + ".zip', 0);\n";
  }
  for (int track = 1; track <= kTracks; ++track) {
    const std::string film = std::to_string(1 + track % kFilms);
    sql += "INSERT INTO ovt_filmsharedtrack (unitId, userId, publicName, publicType, mp3File, "
           "fraction, taskTime, isPublished, isReady, isDel) VALUES (" + film + ", " +
           std::to_string(track % 50) + ", '配音者 " + std::to_string(track % 300) + "', " +
           std::to_string(track % 2) + ", 'http://cdn.bench.test/dub/" + std::to_string(track) +
           ".mp3', 80, '20240101000000', 1, 1, " + (track % 20 == 0 ? "1" : "0") + ");\n";
  }
  return sql + "COMMIT;\n";
}

struct Setup {
  bench::Folder folder;
  core::RunningEngine engine;
  std::string pagePath;
  std::string copy;
  std::string script;
  size_t statements = 0;

  Setup() {
    engine.configure(folder.path(), "http://api.bench.test/", "http://ovt.bench.test/", "1.0.0");
    pages::SetPageEngineForTesting(&engine);
    std::filesystem::create_directories(folder.file("webteacher"));
    pagePath = write("webteacher/dubshare_list.tpl",
                     testsupport::ProbeTemplate(
                         {"REF_UNITID", "PAGE_NO", "PAGE_NUM", "PAGE_NUMS", "RECORD_COUNT"},
                         {{"UNIT_INFO",
                           {"UNIT_TYPE", "UNIT_ID", "UNIT_NAME", "UNIT_NAME_PSEUDO", "UNIT_ID_PSEUDO",
                            "B64_UNIT_NAME_PSEUDO", "IS_ME_SHARE", "PUBLIC_TYPE", "PUBLIC_NAME",
                            "CSS_SHARE_BTN", "UNIT_HAS_PIC", "UNIT_IMG_LOCAL", "UNIT_IMG_WEB",
                            "UNIT_ZIPFILE", "DUBBING_MP3FILE", "UNIT_ZIP_STATUS"}},
                          {"OPTION_INFO", {"OP_UNIT_ID", "OP_UNIT_NAME"}}}));
    {
      // Only connections opened while the trace lives are recorded: the user database is
      // opened inside it, and opened afresh after it, so the timed renders run untraced.
      testsupport::SqlTrace trace;
      engine.switchUser(kUserId);
      sql::RecordSet(engine.openUserDatabase().getHandle()).query(SeedSql());
      copy = folder.file("copy.db");
      sql::RecordSet(engine.openUserDatabase().getHandle()).query("VACUUM INTO '" + copy + "'");
      trace.clear();
      pages::RenderPage(pagePath, kQuery);
      std::string text;
      for (const std::string& statement : trace.statements()) text += statement + ";\n";
      statements = trace.statements().size();
      script = write("share.sql", text);
    }
    engine.switchUser(kUserId);
  }
  ~Setup() { pages::SetPageEngineForTesting(nullptr); }

  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(folder.file(name), std::ios::binary) << text;
    return folder.file(name);
  }
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

void BM_DubShareListPage(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(pages::RenderPage(Shared().pagePath, kQuery));
}
void BM_Sqlite3DubShare(benchmark::State& state) {
  for (auto _ : state) {
    if (!bench::RunProgram({kSqlite3, Shared().copy, ".read " + Shared().script})) {
      state.SkipWithError("sqlite3 failed");
    }
  }
}

BENCHMARK(BM_DubShareListPage)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_Sqlite3DubShare)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

size_t CountOf(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The page must show a full page of rows and every film in the filter, and sqlite3 must run the
// script, before any time counts.
bool OutputsAreRight() {
  Setup& setup = Shared();
  const std::string page = pages::RenderPage(setup.pagePath, kQuery);
  const size_t rows = CountOf(page, "UNIT_INFO{");
  const size_t options = CountOf(page, "OPTION_INFO{");
  const bool script = bench::RunProgram({kSqlite3, setup.copy, ".read " + setup.script});
  std::printf("output check: %zu rows, %zu films (%zu bytes, %zu statements), sqlite3 script %s\n",
              rows, options, page.size(), setup.statements, script ? "ran" : "FAILED");
  return rows == 100 && options == kFilms && setup.statements == 2 && script;
}

}  // namespace

int main(int argc, char** argv) {
  if (!OutputsAreRight()) return 1;
  return bench::RunAndReport(argc, argv, [](const bench::BestTimeReporter& reporter) {
    reporter.printRatio("dubshare_list.tpl, 100,000 tracks of 1000 films, page of 100 rows",
                        "ours/sqlite3", "BM_DubShareListPage", "BM_Sqlite3DubShare", 2);
  });
}
