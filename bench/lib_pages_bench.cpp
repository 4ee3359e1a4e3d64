// The grammar item list (grammarlib_list_ifm.tpl) against Debian's sqlite3 running the page's
// own SELECT on a copy of the same system database: 50,000 items in 50 libraries, half of the
// libraries serving the user's grade, a tag filter that keeps two of the scheme's four paths,
// page 1 and page 500. The page also reads the catalogue and the ten items' files; sqlite3 runs
// only the item SELECT the page ran (recorded once), its time including starting the process,
// its rows written to /dev/null. Prints the ours/sqlite3 time ratios after the runs (goal <= 2).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "best_time_reporter.h"
#include "core/codecs.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "db/record_set.h"
#include "pages/base/page_context_test_controls.h"
#include "pages/render_page.h"
#include "run_program.h"
#include "temp_folder.h"
#include "tests/support/page_fixture.h"
#include "tests/support/sql_trace.h"

namespace {

constexpr int kItems = 50000;
constexpr int kLibraries = 50;
constexpr int kItemFiles = 10;  // item files per library, shared by its items
constexpr char kSqlite3[] = "/usr/bin/sqlite3";
constexpr const char* kTags[] = {"Verbs", "Verbs@Modal", "Nouns", "VerbsX"};

std::string Base64(const std::string& bytes) {
  std::vector<char> out(
      static_cast<size_t>(core::Base64EncodedLength(static_cast<int>(bytes.size()))));
  core::Base64Encode(out.data(), bytes.data(), static_cast<int>(bytes.size()));
  std::string text = out.data();
  while (!text.empty() && text.back() == '=') text.pop_back();  // the query split refuses "="
  return text;
}

std::string Query(int page) {
  return "page=" + std::to_string(page) + "&filterHasUsed=0&tagName=" + Base64("Verbs");
}

// Odd libraries serve 高二 (g11); every tenth item's content is not current.
std::string SeedSql() {
  std::string sql = "BEGIN;\n";
  const std::string scheme =
      R"([{"name":"Verbs"},{"name":"Verbs@Modal"},{"name":"Nouns"},{"name":"VerbsX"}])";
  for (int lib = 1; lib <= kLibraries; ++lib) {
    sql +=
        "INSERT INTO ovt_grammarLibCatalog (libId, schemeId, gradRange, libXml_old, tagScheme) "
        "VALUES (" +
        std::to_string(lib) + ", 1, '" + (lib % 2 ? "g10,g11,g12" : "g1,g2") + "', 'lib.xml', '" +
        scheme + "');\n";
  }
  for (int item = 1; item <= kItems; ++item) {
    const int lib = 1 + item % kLibraries;
    const std::string cnt =
        "GrammarLib/" + std::to_string(lib) + "/1/" + std::to_string(item % kItemFiles) + ".xml";
    sql +=
        "INSERT INTO ovt_grammarLibItem (libId, bookId, itemId, itemCnt, itemCnt_old, itemTags, "
        "hitCount) VALUES (" +
        std::to_string(lib) + ", 1, '" + std::to_string(item) + "', '" + cnt + "', '" +
        (item % 10 == 0 ? "" : cnt) + "', '" + kTags[item % 4] + "', " + std::to_string(item % 3) +
        ");\n";
  }
  return sql + "COMMIT;\n";
}

struct Setup {
  bench::Folder folder;
  core::RunningEngine engine;
  std::string pagePath;
  std::string copy;
  std::string firstPageSql;
  std::string lastPageSql;

  Setup() {
    engine.configure(folder.path(), "http://api.bench.test/", "http://ovt.bench.test/", "1.0.0");
    engine.setCurUserGradeName(core::Utf8ToAnsi("高二"));
    pages::SetPageEngineForTesting(&engine);
    pagePath = write("webteacher/grammarlib_list_ifm.tpl",
                     testsupport::ProbeTemplate(
                         {"CUR_PAGENO", "FILTER_USEDITEM", "FILTER_TAGNAME", "CLS_PB", "CLS_PN"},
                         {{"LIBITEM_INFO", {"DATA_ITEMID", "LIBITEM_CONTENT"}}}));
    for (int lib = 1; lib <= kLibraries; ++lib) {
      for (int file = 0; file < kItemFiles; ++file) {
        write(
            "unit_zip_dl/GrammarLib/" + std::to_string(lib) + "/1/" + std::to_string(file) + ".xml",
            "<xml><content>Choose the right form.\\nShe ___ to school.</content><options>"
            "<option><text>go</text><value>A</value></option>"
            "<option><text>goes</text><value>B</value></option>"
            "<option><text>going</text><value>C</value></option></options></xml>");
      }
    }
    {
      // Only connections opened while the trace lives are recorded; once it is gone the system
      // database's connection records nothing more.
      testsupport::SqlTrace trace;
      sql::RecordSet(engine.openSystemDatabase().getHandle()).query(SeedSql());
      copy = folder.file("copy.db");
      sql::RecordSet(engine.openSystemDatabase().getHandle()).query("VACUUM INTO '" + copy + "'");
      firstPageSql = itemSelect(trace, 1);
      lastPageSql = itemSelect(trace, 500);
    }
  }
  ~Setup() { pages::SetPageEngineForTesting(nullptr); }

  // The item SELECT the page runs for page.
  std::string itemSelect(testsupport::SqlTrace& trace, int page) {
    trace.clear();
    pages::RenderPage(pagePath, Query(page));
    for (const std::string& statement : trace.statements()) {
      if (statement.rfind("select * from ovt_grammarLibItem", 0) == 0) return statement + ";";
    }
    return std::string();
  }

  std::string write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(folder.file(name)).parent_path());
    std::ofstream(folder.file(name), std::ios::binary) << text;
    return folder.file(name);
  }
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

void RenderItemList(benchmark::State& state, int page) {
  const std::string query = Query(page);
  for (auto _ : state) benchmark::DoNotOptimize(pages::RenderPage(Shared().pagePath, query));
}
void RunSqlite3(benchmark::State& state, const std::string& select) {
  for (auto _ : state) {
    if (!bench::RunProgram({kSqlite3, Shared().copy, select}))
      state.SkipWithError("sqlite3 failed");
  }
}

// One function per page: the reporter keeps best times by function name.
void BM_ItemListPage1(benchmark::State& state) { RenderItemList(state, 1); }
void BM_ItemListPage500(benchmark::State& state) { RenderItemList(state, 500); }
void BM_Sqlite3ItemSelect1(benchmark::State& state) { RunSqlite3(state, Shared().firstPageSql); }
void BM_Sqlite3ItemSelect500(benchmark::State& state) { RunSqlite3(state, Shared().lastPageSql); }

BENCHMARK(BM_ItemListPage1)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Sqlite3ItemSelect1)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ItemListPage500)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Sqlite3ItemSelect500)->Unit(benchmark::kMillisecond)->Repetitions(5);

size_t CountOf(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// Both pages must show ten items with their markup and a next page, and sqlite3 must run both
// statements, before any time counts.
bool OutputsAreRight() {
  Setup& setup = Shared();
  bool right = !setup.firstPageSql.empty() && !setup.lastPageSql.empty();
  for (int page : {1, 500}) {
    const std::string html = pages::RenderPage(setup.pagePath, Query(page));
    const size_t rows = CountOf(html, "LIBITEM_INFO{");
    const size_t markup = CountOf(html, "itemOption");
    const bool next = html.find("CLS_PN=[p_cls_enable]") != std::string::npos;
    std::printf("output check, page %d: %zu rows, %zu options, next page %s\n", page, rows, markup,
                next ? "yes" : "NO");
    right = right && rows == 10 && markup == 30 && next;
  }
  for (const std::string* select : {&setup.firstPageSql, &setup.lastPageSql}) {
    const bool ran = bench::RunProgram({kSqlite3, setup.copy, *select});
    std::printf("sqlite3 %s: %s\n", ran ? "ran" : "FAILED", select->c_str());
    right = right && ran;
  }
  return right;
}

}  // namespace

int main(int argc, char** argv) {
  if (!OutputsAreRight()) return 1;
  return bench::RunAndReport(argc, argv, [](const bench::BestTimeReporter& reporter) {
    reporter.printRatio("grammarlib_list_ifm.tpl, 50,000 items, page 1", "ours/sqlite3",
                        "BM_ItemListPage1", "BM_Sqlite3ItemSelect1", 2);
    reporter.printRatio("grammarlib_list_ifm.tpl, 50,000 items, page 500", "ours/sqlite3",
                        "BM_ItemListPage500", "BM_Sqlite3ItemSelect500", 2);
  });
}
