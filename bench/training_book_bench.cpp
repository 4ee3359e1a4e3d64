// The training book page (main_training.tpl) against Debian's sqlite3 running the same
// statements on a copy of the same user database: a book of 40 lessons over 20,000 rows of
// ovt_integrationvaluerecord (and one ovt_integrationvalue row per lesson and action type). The
// page asks for the points of each lesson, which scans the point records without an index; the
// statements sqlite3 runs are those the page ran on the user database, recorded once (the page's
// one-row read of the current book in the system database is not in the script). sqlite3's
// time includes starting the process and writing its rows to /dev/null. Prints the
// ours/sqlite3 time ratio after the runs (goal <= 2).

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

constexpr int kLessons = 40;
constexpr int kPointRecords = 20000;
constexpr int kBookId = 5;
constexpr char kSqlite3[] = "/usr/bin/sqlite3";

// Lesson ids 101 to 140, each with two units.
std::string LessonList() {
  std::string list = "[";
  for (int i = 1; i <= kLessons; ++i) {
    const std::string id = std::to_string(100 + i);
    list += std::string(i == 1 ? "" : ",") + "{\"lessonId\":" + id + ",\"lessonNo\":\"Unit " +
            std::to_string(i) + "\",\"lessonName\":\"第" + std::to_string(i) +
            "课 Lesson\",\"unitList\":[{\"unitId\":" + id +
            "1,\"unitType\":0,\"unitName\":\"a\","
            "\"content\":\"c\",\"picurl\":\"\",\"zipFile\":\"u/" +
            id + "1.zip\"},{\"unitId\":" + id +
            "2,\"unitType\":1,\"unitName\":\"b\",\"content\":\"c\",\"picurl\":\"\","
            "\"zipFile\":\"u/" +
            id + "2.zip\"}]}";
  }
  return list + "]";
}

// The point records spread over the book's lessons and as many other relations, both action
// types, a third of them uploaded.
std::string SeedSql() {
  std::string sql = "BEGIN;\n";
  sql += "INSERT INTO ovt_bookcatalog (bookId, bookName, picurl, lessonList, isDel) VALUES (" +
         std::to_string(kBookId) + ", '课本', '', '" + LessonList() + "', 0);\n";
  for (int i = 1; i <= kLessons; ++i) {
    for (int action = 1; action <= 2; ++action) {
      sql +=
          "INSERT INTO ovt_integrationvalue (actionType, actionValue, relationId, isDel) "
          "VALUES (" +
          std::to_string(action) + ", " + std::to_string(i) + ".5, " + std::to_string(100 + i) +
          ", 0);\n";
    }
  }
  for (int r = 0; r < kPointRecords; ++r) {
    sql +=
        "INSERT INTO ovt_integrationvaluerecord (actionType, relationId, level, fraction, "
        "isUploaded, isDel) VALUES (" +
        std::to_string(1 + r % 2) + ", " + std::to_string(101 + r % (2 * kLessons)) + ", " +
        std::to_string(1 + r % 3 % 2) + ", 80, " + (r % 3 == 0 ? "1" : "0") + ", 0);\n";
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
    pagePath = write("webteacher/main_training.tpl",
                     testsupport::ProbeTemplate(
                         {"BOOK_ID", "BOOK_NAME"},
                         {{"LESSON_INFO",
                           {"CHOOSE_ACTIVED_1", "LESSON_ID_1", "LESSON_NO_1", "LESSON_NAME_1",
                            "INTEGRATION_VALUE1", "CHOOSE_ACTIVED_2", "LESSON_ID_2", "LESSON_NO_2",
                            "LESSON_NAME_2", "INTEGRATION_VALUE2", "HAS_SIBLING_ITEM"}}}));
    // The system database is opened before the trace, so only the user database's statements
    // are recorded.
    sql::RecordSet(engine.openSystemDatabase().getHandle())
        .query("INSERT INTO ovt_user (userId, username, curBookId) VALUES (7, 'u', " +
               std::to_string(kBookId) + ");");
    {
      // The user database is opened inside the trace, and afresh after it, so the timed renders
      // run untraced.
      testsupport::SqlTrace trace;
      engine.switchUser(7);
      sql::RecordSet(engine.openUserDatabase().getHandle()).query(SeedSql());
      copy = folder.file("copy.db");
      sql::RecordSet(engine.openUserDatabase().getHandle()).query("VACUUM INTO '" + copy + "'");
      trace.clear();
      pages::RenderPage(pagePath, "bookType=0&mode=1");
      std::string text;
      for (const std::string& statement : trace.statements()) text += statement + ";\n";
      statements = trace.statements().size();
      script = write("book.sql", text);
    }
    engine.switchUser(7);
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

void BM_BookPage(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(pages::RenderPage(Shared().pagePath, "bookType=0&mode=1"));
  }
}
void BM_Sqlite3BookPage(benchmark::State& state) {
  for (auto _ : state) {
    if (!bench::RunProgram(
            {kSqlite3, Shared().copy, ".output /dev/null", ".read " + Shared().script})) {
      state.SkipWithError("sqlite3 failed");
    }
  }
}

BENCHMARK(BM_BookPage)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10);
BENCHMARK(BM_Sqlite3BookPage)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10);

// The page must list every lesson with its points, and sqlite3 must run the script, before any
// time counts.
bool OutputIsRight() {
  Setup& setup = Shared();
  const std::string page = pages::RenderPage(setup.pagePath, "bookType=0&mode=1");
  size_t rows = 0;
  for (size_t at = page.find("LESSON_INFO{"); at != std::string::npos;
       at = page.find("LESSON_INFO{", at + 1)) {
    ++rows;
  }
  const bool points = page.find("INTEGRATION_VALUE1=[0]") == std::string::npos &&
                      page.find("INTEGRATION_VALUE2=[0]") == std::string::npos;
  const bool ran =
      bench::RunProgram({kSqlite3, setup.copy, ".output /dev/null", ".read " + setup.script});
  std::printf("output check: %zu lesson rows (%zu bytes, %zu statements), points %s, sqlite3 %s\n",
              rows, page.size(), setup.statements, points ? "shown" : "MISSING",
              ran ? "ran" : "FAILED");
  return rows == kLessons / 2 && points && ran;
}

}  // namespace

int main(int argc, char** argv) {
  if (!OutputIsRight()) return 1;
  return bench::RunAndReport(argc, argv, [](const bench::BestTimeReporter& reporter) {
    reporter.printRatio("main_training.tpl, 40 lessons over 20000 point records", "ours/sqlite3",
                        "BM_BookPage", "BM_Sqlite3BookPage", 2);
  });
}
