// The engine's openers of the system and user databases and the values it keeps in ovt_system,
// on a temporary program folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/running_engine.h"
#include "db/exception.h"
#include "db/field.h"
#include "db/record_set.h"
#include "db/system_values.h"
#include "tests/support/job_gate.h"
#include "tests/support/sql_trace.h"
#include "tests/support/temp_dir.h"

namespace core {
namespace {

using testsupport::JobGate;
using testsupport::SqlTrace;
using testsupport::TempDir;

const sql::Field kFileColumn[] = {sql::Field("file", sql::FieldType::kText),
                                  sql::Field(sql::FieldUse::kEnd)};
const sql::Field kCountColumn[] = {sql::Field("count", sql::FieldType::kInteger),
                                   sql::Field(sql::FieldUse::kEnd)};

// The file the database's connection has open.
std::string OpenFile(sql::Database& db) {
  sql::RecordSet set(db.getHandle(), kFileColumn);
  set.query("SELECT file FROM pragma_database_list WHERE name = 'main'");
  return set.firstValue() != nullptr ? set.firstValue()->asString() : "";
}

// The number of tables and views of the program's schema in the database.
int64_t SchemaObjects(sql::Database& db) {
  sql::RecordSet set(db.getHandle(), kCountColumn);
  set.query("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'ovt_%'");
  return set.firstValue()->asInteger();
}

std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string RandomBytes(size_t size) {
  std::mt19937 random(20240607);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xff);
  return bytes;
}

// An engine whose program folder is a fresh temporary folder, removed after the engine.
struct EngineInFolder {
  EngineInFolder() { engine.configure(dir.path(), "", "", ""); }
  TempDir dir;
  RunningEngine engine;
};

class EngineDatabaseTest : public ::testing::Test, protected EngineInFolder {};

TEST_F(EngineDatabaseTest, UserIdNamesTheFileAndNoUserOpensNothing) {
  struct Case {
    int userId;  // -1: no switch at all
    bool opens;
  };
  for (const Case& c : {Case{-1, false}, Case{0, false}, Case{-7, false}, Case{123, true},
                        Case{2147483647, true}}) {
    SCOPED_TRACE(c.userId);
    EngineInFolder at;
    if (c.userId != -1) at.engine.switchUser(c.userId);
    sql::Database& db = at.engine.openUserDatabase();
    EXPECT_EQ(&db, &at.engine.userDatabase());
    ASSERT_EQ(db.isOpen(), c.opens);
    if (!c.opens) {
      EXPECT_TRUE(FilesIn(at.dir.path()).empty());
      continue;
    }
    const std::string name = std::to_string(c.userId) + ".db";
    EXPECT_EQ(FilesIn(at.dir.path()), std::set<std::string>{name});
    EXPECT_EQ(OpenFile(db), at.dir.file(name));
    EXPECT_EQ(SchemaObjects(db), 27);  // 25 tables, 2 views
  }
}

TEST_F(EngineDatabaseTest, SystemDatabaseIsSysDbWithItsTables) {
  sql::Database& db = engine.openSystemDatabase();
  EXPECT_EQ(&db, &engine.systemDatabase());
  ASSERT_TRUE(db.isOpen());
  EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"sys.db"});
  EXPECT_EQ(OpenFile(db), dir.file("sys.db"));
  EXPECT_EQ(SchemaObjects(db), 11);
}

TEST_F(EngineDatabaseTest, OpenDatabasesAreAnsweredWithoutAStatement) {
  SqlTrace trace;
  engine.switchUser(4);
  ASSERT_TRUE(engine.openSystemDatabase().isOpen());
  ASSERT_TRUE(engine.openUserDatabase().isOpen());
  trace.clear();
  EXPECT_TRUE(engine.openSystemDatabase().isOpen());
  EXPECT_TRUE(engine.openUserDatabase().isOpen());
  EXPECT_EQ(trace.statements(), std::vector<std::string>{});

  // A switch, even to the same user, makes the next call open and check the file again.
  engine.switchUser(4);
  EXPECT_FALSE(engine.userDatabase().isOpen());
  EXPECT_TRUE(engine.openUserDatabase().isOpen());
  EXPECT_FALSE(trace.statements().empty());
  engine.switchUser(5);
  EXPECT_EQ(OpenFile(engine.openUserDatabase()), dir.file("5.db"));
  EXPECT_TRUE(engine.systemDatabase().isOpen()) << "a switch leaves the system database open";
}

TEST_F(EngineDatabaseTest, SystemValuesGoThroughUtf8AndShareTheOneRow) {
  struct Case {
    const char* name;
    std::string ansi;
    std::string utf8;  // as stored
  };
  const std::vector<Case> cases = {
      {"Digits", "20240601120000", "20240601120000"},
      {"Chinese", "\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87"},
      {"Quote", "it's", "it's"},
  };
  EXPECT_EQ(engine.getZipLogTimeStamp(), "") << "an empty ovt_system";
  engine.setLastLoginUserId(42);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.setZipLogTimeStamp(c.ansi);
    EXPECT_EQ(engine.getZipLogTimeStamp(), c.ansi);
    EXPECT_EQ(sql::ReadZipLogTimeStamp(engine.systemDatabase()), c.utf8);
  }
  engine.setLastLoginUserId(43);

  const sql::Field columns[] = {sql::Field("lastLoginUserId", sql::FieldType::kInteger),
                                sql::Field("zipLogTimeStamp", sql::FieldType::kText),
                                sql::Field(sql::FieldUse::kEnd)};
  sql::RecordSet rows(engine.systemDatabase().getHandle(), columns);
  rows.query("SELECT lastLoginUserId, zipLogTimeStamp FROM ovt_system");
  ASSERT_EQ(rows.count(), 1);
  EXPECT_EQ(rows.getRecord(0)->getValue("lastLoginUserId")->asInteger(), 43);
  EXPECT_EQ(rows.getRecord(0)->getValue("zipLogTimeStamp")->asString(), "it's");
}

TEST_F(EngineDatabaseTest, FileThatIsNoDatabaseFailsCleanlyAndIsTriedAgain) {
  struct Case {
    const char* file;
    int userId;  // 0: the system database
  };
  const std::string bytes = RandomBytes(4096);
  for (const Case& c : {Case{"sys.db", 0}, Case{"9.db", 9}}) {
    SCOPED_TRACE(c.file);
    EngineInFolder at;
    at.engine.switchUser(c.userId);
    auto open = [&]() -> sql::Database& {
      return c.userId > 0 ? at.engine.openUserDatabase() : at.engine.openSystemDatabase();
    };
    const std::string path = at.dir.write(c.file, bytes);

    EXPECT_FALSE(open().isOpen());
    EXPECT_FALSE(open().isOpen());
    if (c.userId == 0) {
      at.engine.setLastLoginUserId(1);
      at.engine.setZipLogTimeStamp("20240601120000");
      EXPECT_EQ(at.engine.getZipLogTimeStamp(), "");
    }
    EXPECT_EQ(FileBytes(path), bytes);
    EXPECT_EQ(FilesIn(at.dir.path()), std::set<std::string>{c.file});

    // Once the file is gone the next call creates a sound one.
    std::filesystem::remove(path);
    ASSERT_TRUE(open().isOpen());
    EXPECT_EQ(OpenFile(open()), path);
  }
}

// Statements the opener never runs: the readers' own.
const char kReadLastTable[] = "SELECT COUNT(*) FROM ovt_uploadrecord";

bool IsReaderStatement(const std::string& statement) {
  return statement == kReadLastTable || statement.find("pragma_database_list") != std::string::npos;
}

TEST_F(EngineDatabaseTest, ConcurrentOpenersRightAfterSwitchUserOpenTheFileOnce) {
  constexpr int kThreads = 8;
  SqlTrace trace;

  // What one open of a new file runs, on its own.
  std::vector<std::string> oneOpen;
  {
    EngineInFolder alone;
    alone.engine.switchUser(6);
    trace.clear();
    ASSERT_TRUE(alone.engine.openUserDatabase().isOpen());
    oneOpen = trace.statements();
    ASSERT_FALSE(oneOpen.empty());
  }

  engine.switchUser(5);
  ASSERT_TRUE(engine.openUserDatabase().isOpen());
  JobGate gate;
  std::mutex seenLock;
  std::vector<std::string> seenFiles;  // guarded by seenLock
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      gate.pass();
      try {
        sql::Database& db = engine.openUserDatabase();
        const std::string file = OpenFile(db);
        sql::RecordSet(db.getHandle()).query(kReadLastTable);  // the schema is complete
        std::lock_guard<std::mutex> lock(seenLock);
        seenFiles.push_back(file);
      } catch (const sql::Exception& e) {
        ADD_FAILURE() << e.what();
        ++failures;
      }
    });
  }
  gate.waitEntered(kThreads);
  engine.switchUser(6);
  trace.clear();
  gate.open();
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(seenFiles, std::vector<std::string>(kThreads, dir.file("6.db")));
  // Exactly one open ran, and every reader came after it.
  const std::vector<std::string> statements = trace.statements();
  std::vector<std::string> opener;
  std::copy_if(statements.begin(), statements.end(), std::back_inserter(opener),
               [](const std::string& s) { return !IsReaderStatement(s); });
  EXPECT_EQ(opener, oneOpen);
  const auto firstReader = std::find_if(statements.begin(), statements.end(), IsReaderStatement);
  EXPECT_EQ(static_cast<size_t>(firstReader - statements.begin()), oneOpen.size());
}

// Readers keep asking for the user database while one thread switches users, as page
// natives do during a login. Whatever they are answered is a current user's file or a clean
// error; the switching thread always finds its own user's file.
TEST_F(EngineDatabaseTest, ConcurrentOpenersAgainstSwitchUser) {
  constexpr int kReaders = 4;
  constexpr int kRounds = 30;
  const std::set<std::string> userFiles = {dir.file("1.db"), dir.file("2.db"), dir.file("3.db")};

  std::atomic<bool> done{false};
  std::mutex badLock;
  std::vector<std::string> bad;  // guarded by badLock
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&] {
      while (!done.load()) {
        sql::Database& db = engine.openUserDatabase();
        try {
          const std::string file = OpenFile(db);
          if (userFiles.count(file) == 0) {
            std::lock_guard<std::mutex> lock(badLock);
            bad.push_back(file);
          }
        } catch (const sql::Exception&) {
          // closed or switched under the reader: its default path
        }
      }
    });
  }
  for (int round = 0; round < kRounds; ++round) {
    const int userId = 1 + round % 3;
    engine.switchUser(userId);
    EXPECT_EQ(OpenFile(engine.openUserDatabase()), dir.file(std::to_string(userId) + ".db"))
        << "round " << round;
  }
  done = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(bad, std::vector<std::string>{});
}

}  // namespace
}  // namespace core
