#pragma once
// Statement: one use of a prepared statement on a Database's connection. The database keeps
// the statements of the texts used on its connection, so a text is compiled once and then only
// bound and stepped. A Statement holds the database's mutex from construction to destruction,
// so its bindings and steps never mix with another thread's. One thread, for a short while.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "db/database.h"

struct sqlite3_stmt;

namespace sql {

class Statement {
 public:
  // Takes the mutex of handle's database and the prepared statement of text (one statement):
  // the connection's kept one, compiled at its first use, or a fresh one while the kept one is
  // in use further up this thread. Throws sql::Exception "RecordSet::query: " + SQLite's text
  // when text does not compile, and "RecordSet::query: database is not open" when the handle's
  // connection is closed or replaced.
  Statement(const Handle& handle, const std::string& text);
  // Resets the statement and clears its bindings; never throws.
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters count from 1. A bound text is not copied unless copy is set: it must then stay
  // unchanged until the last step.
  void bindNull(int index);
  void bindInteger(int index, int64_t value);
  void bindText(int index, std::string_view text, bool copy = false);

  // Runs the statement to its next row: true when a row is ready, false when it is done.
  // Throws sql::Exception "RecordSet::query: " + SQLite's text when it fails.
  bool step();

  // The columns of the current row, counted from 0. columnCount answers how many there are;
  // columnText the value as text, as sqlite3_exec hands it to its callback (null for an SQL
  // NULL), valid until the next step; columnType answers SQLite's storage class
  // (SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL); columnBytes the
  // bytes of a text or blob, valid until the next step.
  int columnCount();
  const char* columnText(int column);
  int columnType(int column);
  int64_t columnInteger(int column);
  double columnDouble(int column);
  std::string_view columnBytes(int column);

  // The rowid of the last row the connection inserted.
  int64_t lastInsertId() const;

 private:
  Database* database_;
  std::unique_lock<std::recursive_mutex> lock_;
  sqlite3_stmt* statement_ = nullptr;
  // The database's entry when statement_ is the connection's kept one, handed back at the end;
  // null for a statement of this use only.
  Database::KeptStatement* kept_ = nullptr;
};

}  // namespace sql
