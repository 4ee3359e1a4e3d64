// The item saver of the library item files against Debian's sqlite3 program on the same work:
// a 10,000-item file mirrored into an item table that already holds those 10,000 rows, half of
// the items changed on the server (new content and audio paths). Ours: LibXmlRequest::loadReply
// and saveListenLibItems on the file as received; the reference: `sqlite3 <db> ".read
// <script>"` of the statements the mirror needs for this input between BEGIN and COMMIT: the
// library's rows selected, one UPDATE of the server columns per stored row by its _ID (what the
// saver writes for a matched item), no INSERT and no DELETE because every item is stored and
// every stored row is listed. No index is added: the table is as the schema makes it. Prints
// the ours/sqlite3 time ratio after the runs.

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
#include "db/record_set.h"
#include "db/schema.h"
#include "db/table.h"
#include "run_program.h"
#include "temp_folder.h"
#include "webapi/lib_xml_request.h"

namespace {

constexpr int kItems = 10000;
constexpr int kItemsPerBook = 100;
constexpr int kLibId = 5;
constexpr char kItemTable[] = "ovt_listenLibItem";
constexpr char kSqlite3[] = "/usr/bin/sqlite3";

using bench::Folder;

Folder& BenchFolder() {
  static Folder folder;
  return folder;
}

int BookOf(int item) { return item / kItemsPerBook + 1; }
std::string ItemIdOf(int item) { return "item" + std::to_string(item); }
// The server's paths: the odd items changed since the rows were stored.
std::string ContentOf(int item, bool server) {
  return "ListenLib/5/" + std::to_string(item) + (server && item % 2 == 1 ? "b" : "a") + ".xml";
}
std::string AudioOf(int item, bool server) {
  return "ListenLib/5/" + std::to_string(item) + (server && item % 2 == 1 ? "b" : "a") + ".mp3";
}

std::string ItemFile() {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><xml><libId>5</libId>";
  for (int book = 0; book < kItems / kItemsPerBook; ++book) {
    xml += "<book><bookId>" + std::to_string(book + 1) + "</bookId><bookName>Book " +
           std::to_string(book + 1) + "</bookName><list>";
    for (int item = book * kItemsPerBook; item < (book + 1) * kItemsPerBook; ++item) {
      xml += "<item><itemId>" + ItemIdOf(item) + "</itemId><itemCnt>" + ContentOf(item, true) +
             "</itemCnt><itemMp3>" + AudioOf(item, true) + "</itemMp3><itemTags>@listen@" +
             std::to_string(item % 7) + "@</itemTags></item>";
    }
    xml += "</list></book>";
  }
  return xml + "</xml>";
}

// Empties the table and stores every item as downloaded before the server's change, _ID item+1.
void ResetTable(const sql::Handle& handle) {
  std::string text = std::string("BEGIN; DELETE FROM ") + kItemTable + ";";
  for (int item = 0; item < kItems; ++item) {
    text += std::string("INSERT INTO ") + kItemTable +
            " (_ID, libId, bookId, bookName, itemId, itemCnt, itemMp3, itemCnt_old, itemMp3_old, "
            "hitCount, itemTags) VALUES (" +
            std::to_string(item + 1) + ", 5, " + std::to_string(BookOf(item)) + ", 'Book " +
            std::to_string(BookOf(item)) + "', '" + ItemIdOf(item) + "', '" +
            ContentOf(item, false) + "', '" + AudioOf(item, false) + "', '" +
            ContentOf(item, false) + "', '" + AudioOf(item, false) + "', 2, 'listen@" +
            std::to_string(item % 7) + "');";
  }
  sql::RecordSet(handle).query(text + "COMMIT;");
}

// A request whose reply is set directly instead of being fetched.
class PreparedItemFile : public webapi::LibXmlRequest {
 public:
  PreparedItemFile(core::RunningEngine& engine, const std::string& xml)
      : LibXmlRequest("http://127.0.0.1:9/", engine) {
    setParams(kLibId, "ListenLib/5/lib5.xml");
    storeReply(xml, true);
  }
};

core::RunningEngine& BenchEngine() {
  static core::RunningEngine* engine = [] {
    auto* made = new core::RunningEngine;
    made->configure(BenchFolder().path(), "http://127.0.0.1:9/", "http://127.0.0.1:9/ovt/",
                    "1.0.0");
    return made;
  }();
  return *engine;
}

void BM_SaveListenLibItems(benchmark::State& state) {
  core::RunningEngine& engine = BenchEngine();
  const std::string xml = ItemFile();
  for (auto _ : state) {
    state.PauseTiming();
    ResetTable(engine.openSystemDatabase().getHandle());
    PreparedItemFile request(engine, xml);
    state.ResumeTiming();
    if (!request.loadReply() || !request.saveListenLibItems(false)) {
      state.SkipWithError("the saver failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_Sqlite3ListenLibItems(benchmark::State& state) {
  const std::string script = BenchFolder().file("items.sql");
  {
    std::ofstream out(script, std::ios::binary);
    out << "BEGIN;\nSELECT count(*) FROM " << kItemTable << " WHERE libId == " << kLibId << ";\n";
    for (int item = 0; item < kItems; ++item) {
      out << "UPDATE " << kItemTable << " SET bookName = 'Book " << BookOf(item) << "', itemCnt = '"
          << ContentOf(item, true) << "', itemMp3 = '" << AudioOf(item, true)
          << "', itemTags = 'listen@" << item % 7 << "' WHERE _ID == " << item + 1 << ";\n";
    }
    out << "COMMIT;\n";
  }
  const std::string database = BenchFolder().file("items.db");
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(database);
    {
      sql::Database db;
      db.open(database);
      sql::Table(db.getHandle(), kItemTable, sql::kOvtListenLibItem).create();
      ResetTable(db.getHandle());
    }
    state.ResumeTiming();
    if (!bench::RunProgram({kSqlite3, database, ".read " + script})) {
      state.SkipWithError("sqlite3 failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

BENCHMARK(BM_SaveListenLibItems)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Sqlite3ListenLibItems)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::BestTimeReporter& reporter) {
    reporter.printRatio("saveListenLibItems, 10000 items into their 10000 rows, half changed",
                        "ours/sqlite3", "BM_SaveListenLibItems", "BM_Sqlite3ListenLibItems", 3);
  });
}
