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
#include "core/user_database.h"
#include "db/database.h"
#include "db/exception.h"
#include "db/field.h"
#include "db/record_set.h"
#include "db/system_values.h"
#include "db/transaction.h"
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

// The file the connection of the handle has open.
std::string OpenFile(sql::Handle db) {
  sql::RecordSet set(db, kFileColumn);
  set.query("SELECT file FROM pragma_database_list WHERE name = 'main'");
  return set.firstValue() != nullptr ? set.firstValue()->asString() : "";
}

// The number of tables and views of the program's schema in the database.
int64_t SchemaObjects(sql::Handle db) {
  sql::RecordSet set(db, kCountColumn);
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
    const UserDatabase db = at.engine.openUserDatabase();
    ASSERT_EQ(db.isOpen(), c.opens);
    EXPECT_EQ(at.engine.userDatabase().isOpen(), c.opens);
    if (!c.opens) {
      EXPECT_EQ(db.userId(), -1);
      EXPECT_TRUE(FilesIn(at.dir.path()).empty());
      continue;
    }
    EXPECT_EQ(db.userId(), c.userId);
    const std::string name = std::to_string(c.userId) + ".db";
    EXPECT_EQ(FilesIn(at.dir.path()), std::set<std::string>{name});
    EXPECT_EQ(OpenFile(db.getHandle()), at.dir.file(name));
    EXPECT_EQ(SchemaObjects(db.getHandle()), 27);  // 25 tables, 2 views
  }
}

TEST_F(EngineDatabaseTest, SystemDatabaseIsSysDbWithItsTables) {
  sql::Database& db = engine.openSystemDatabase();
  EXPECT_EQ(&db, &engine.systemDatabase());
  ASSERT_TRUE(db.isOpen());
  EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"sys.db"});
  EXPECT_EQ(OpenFile(db.getHandle()), dir.file("sys.db"));
  EXPECT_EQ(SchemaObjects(db.getHandle()), 11);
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
  EXPECT_EQ(OpenFile(engine.openUserDatabase().getHandle()), dir.file("5.db"));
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
    // The handle of the database's connection, or a handle of none when it is not open.
    auto open = [&]() -> sql::Handle {
      if (c.userId > 0) return at.engine.openUserDatabase().getHandle();
      sql::Database& db = at.engine.openSystemDatabase();
      return db.isOpen() ? db.getHandle() : sql::Handle();
    };
    auto isOpen = [&] {
      return c.userId > 0 ? at.engine.openUserDatabase().isOpen()
                          : at.engine.openSystemDatabase().isOpen();
    };
    const std::string path = at.dir.write(c.file, bytes);

    EXPECT_FALSE(isOpen());
    EXPECT_FALSE(isOpen());
    if (c.userId == 0) {
      at.engine.setLastLoginUserId(1);
      at.engine.setZipLogTimeStamp("20240601120000");
      EXPECT_EQ(at.engine.getZipLogTimeStamp(), "");
    }
    EXPECT_EQ(FileBytes(path), bytes);
    EXPECT_EQ(FilesIn(at.dir.path()), std::set<std::string>{c.file});

    // Once the file is gone the next call creates a sound one.
    std::filesystem::remove(path);
    ASSERT_TRUE(isOpen());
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
        const UserDatabase db = engine.openUserDatabase();
        const std::string file = OpenFile(db.getHandle());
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

// Rows the tests write under a handle: the user id the handle was answered with, kept in the
// user's own ovt_initializeInfo.
constexpr char kWriterItem[] = "writer";

void WriteOwnUserId(const UserDatabase& db) {
  sql::RecordSet(db.getHandle())
      .query("INSERT INTO ovt_initializeInfo (initItem, initValue) VALUES ('" +
             std::string(kWriterItem) + "', '" + std::to_string(db.userId()) + "')");
}

// The user ids written into the file at path, read with a connection of its own.
std::vector<std::string> WrittenUserIds(const std::string& path) {
  sql::Database db;
  db.open(path);
  const sql::Field column[] = {sql::Field("initValue", sql::FieldType::kText),
                               sql::Field(sql::FieldUse::kEnd)};
  sql::RecordSet set(db.getHandle(), column);
  set.query("SELECT initValue FROM ovt_initializeInfo WHERE initItem = '" +
            std::string(kWriterItem) + "'");
  std::vector<std::string> ids;
  for (int i = 0; i < set.count(); ++i)
    ids.push_back(set.getRecord(i)->getValue("initValue")->asString());
  return ids;
}

// Writers keep writing, each in a transaction, through the user database they are answered
// while one thread switches users, as natives and handlers do during a login. Every row must
// land in the file of the user its handle was answered for; a handle of a closed connection
// fails cleanly.
TEST_F(EngineDatabaseTest, ConcurrentWritersAgainstSwitchUserWriteOnlyTheirUsersFile) {
  constexpr int kWriters = 4;
  constexpr int kRounds = 30;
  constexpr int kUsers = 3;

  std::atomic<bool> done{false};
  std::atomic<int> written{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&] {
      while (!done.load()) {
        const UserDatabase db = engine.openUserDatabase();
        if (!db.isOpen()) continue;
        try {
          sql::Transaction transaction;
          transaction.begin(db.getHandle());
          WriteOwnUserId(db);
          transaction.commit(db.getHandle());
          ++written;
        } catch (const sql::Exception&) {
          // closed under the writer: its default path
        }
      }
    });
  }
  for (int round = 0; round < kRounds; ++round) {
    const int userId = 1 + round % kUsers;
    engine.switchUser(userId);
    const UserDatabase db = engine.openUserDatabase();
    EXPECT_EQ(db.userId(), userId) << "round " << round;
    EXPECT_EQ(OpenFile(db.getHandle()), dir.file(std::to_string(userId) + ".db"))
        << "round " << round;
  }
  done = true;
  for (std::thread& writer : writers) writer.join();
  engine.switchUser(0);  // closes the last user's file

  EXPECT_GT(written.load(), 0);
  for (int userId = 1; userId <= kUsers; ++userId) {
    SCOPED_TRACE(userId);
    const std::vector<std::string> ids = WrittenUserIds(dir.file(std::to_string(userId) + ".db"));
    EXPECT_EQ(ids, std::vector<std::string>(ids.size(), std::to_string(userId)));
  }
}

// A switch waits for a transaction of the old user. Until that transaction ends the old user
// is the current one, for the id and the database alike; afterwards the next caller gets the
// new user's file, and the old user's handle fails instead of reaching it.
TEST_F(EngineDatabaseTest, ConcurrentSwitchUserWaitsForTheOldUsersTransaction) {
  engine.switchUser(1);
  const UserDatabase first = engine.openUserDatabase();
  ASSERT_EQ(first.userId(), 1);

  JobGate commit;
  std::thread holder([&] {
    sql::Transaction transaction;
    transaction.begin(first.getHandle());
    WriteOwnUserId(first);
    commit.pass();
    transaction.commit(first.getHandle());
  });
  commit.waitEntered(1);  // the holder is inside its transaction

  JobGate switching;
  std::thread switcher([&] {
    switching.pass();
    engine.switchUser(2);
  });
  switching.waitEntered(1);
  switching.open();
  // The switcher is on its way into the close, which cannot end before the commit: whenever
  // it gets there, the current user and the database handed out stay user 1. (No statement
  // here: the holder's transaction has the connection.)
  UserDatabase during;
  for (int i = 0; i < 2000; ++i) {
    during = engine.openUserDatabase();
    ASSERT_EQ(during.userId(), 1) << "look " << i;
    ASSERT_EQ(engine.getCurUserId(), 1) << "look " << i;
    std::this_thread::yield();
  }
  commit.open();
  holder.join();
  switcher.join();

  const UserDatabase second = engine.openUserDatabase();
  EXPECT_EQ(second.userId(), 2);
  EXPECT_EQ(engine.getCurUserId(), 2);
  EXPECT_EQ(OpenFile(second.getHandle()), dir.file("2.db"));
  // The handles taken for user 1 fail now, for statements and transactions alike.
  EXPECT_THROW(WriteOwnUserId(first), sql::Exception);
  EXPECT_THROW(WriteOwnUserId(during), sql::Exception);
  sql::Transaction late;
  EXPECT_THROW(late.begin(first.getHandle()), sql::Exception);
  engine.switchUser(0);
  EXPECT_EQ(WrittenUserIds(dir.file("1.db")), std::vector<std::string>{"1"});
  EXPECT_EQ(WrittenUserIds(dir.file("2.db")), std::vector<std::string>{});
}

}  // namespace
}  // namespace core
