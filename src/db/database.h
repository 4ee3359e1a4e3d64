#pragma once
// Database: owns the one SQLite connection to one database file, shared by every thread.
// Every statement on it and every transaction holds the database's recursive mutex, so a
// transaction of one thread is never joined or broken by statements of another, and a close
// waits for the statement or transaction in progress. Not copied or moved; the Handles taken
// from it must not outlive it.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace sql {

class Database;

// What Tables, RecordSets and Transactions run their statements on: the database and the
// connection it held when the handle was taken. Once that connection is closed (or replaced
// by another open) every statement on the handle fails with sql::Exception instead of reaching
// a closed or different connection. A default handle belongs to no database.
class Handle {
 public:
  Handle() = default;

 private:
  friend class Database;
  friend class RecordSet;
  friend class Statement;
  friend class Table;
  friend class Transaction;

  Handle(Database* database, uint64_t serial) : database_(database), serial_(serial) {}

  Database* database_ = nullptr;
  uint64_t serial_ = 0;  // the database's open count when the handle was taken
};

class Database {
 public:
  // Not open: no connection, empty error text.
  Database() = default;
  // Closes the connection as close() does.
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens (creating when missing) the database file at the UTF-8 path, read-write, in
  // serialized threading mode; closes a connection held before. The folder must exist.
  // Answers true, or throws sql::Exception "Database::open: " + SQLite's message; then
  // isOpen() is false and lastError() holds SQLite's message.
  bool open(const std::string& path);
  // Closes the connection, if any; afterwards isOpen() is false. Waits for a statement or
  // transaction that another thread is running.
  void close();
  // True exactly when the last open succeeded and no close followed. Never waits.
  bool isOpen() const { return last_result_.load() == 0; }
  // SQLite's message of the last failed open; empty otherwise.
  std::string lastError() const;
  // The handle of the current connection (a handle of none before the first open).
  Handle getHandle();

 private:
  friend class RecordSet;
  friend class Statement;
  friend class Table;
  friend class Transaction;

  // A prepared statement kept for its text until the connection closes.
  struct KeptStatement {
    sqlite3_stmt* statement = nullptr;
    bool inUse = false;  // taken by a Statement
  };
  // Texts beyond this many are compiled for one use each: the program runs few distinct texts
  // with parameters, so more would only be texts with values in them.
  static constexpr size_t kMaxKeptStatements = 64;

  using RowCallback = int (*)(void*, int, char**, char**);
  static constexpr const char* kNotOpenText = "database is not open";

  // Runs the complete SQL text on the connection of handle under the mutex. Answers SQLite's
  // result code; on failure error holds SQLite's text (never empty).
  int execute(const Handle& handle, const std::string& text, RowCallback callback, void* context,
              std::string* error);
  void closeLocked();
  // Under mutex_: the prepared statement of text on handle's connection. The kept one, marked
  // in use, with *kept set (and compiled now when it is new); a fresh one, *kept false, when
  // the kept one is in use or there is no room to keep another. nullptr, with error set, when
  // the handle is stale or text does not compile.
  sqlite3_stmt* takeStatement(const Handle& handle, const std::string& text, KeptStatement** kept,
                              std::string* error);

  mutable std::recursive_mutex mutex_;
  sqlite3* connection_ = nullptr;  // guarded by mutex_
  // guarded by mutex_; counts opens, so a handle can tell whether its connection is current
  uint64_t serial_ = 0;
  std::string last_error_;  // guarded by mutex_
  // guarded by mutex_; finalized before the connection closes
  std::unordered_map<std::string, KeptStatement> statements_;
  // 1 not open, 0 open, otherwise SQLite's code of the failed open; written under mutex_.
  std::atomic<int> last_result_{1};
};

}  // namespace sql
