#pragma once
// Transaction: BEGIN ... COMMIT on a Database's shared connection. From begin to commit the
// transaction holds the database's mutex, so statements of other threads wait instead of
// becoming part of it; a transaction that is not committed (its owner threw, or COMMIT
// failed) is rolled back when it ends, so the connection is never left inside it.
// One object is used by one thread, from begin to commit or destruction.

#include "db/database.h"

namespace sql {

class Transaction {
 public:
  Transaction() = default;
  // Rolls back a transaction begun and not committed; never throws.
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // Runs "BEGIN TRANSACTION" on database's current connection. Answers true, or throws
  // sql::Exception (also when a transaction of this thread is already open on the connection).
  bool begin(Database& database);
  // The same on the connection handle was taken from: throws sql::Exception when that
  // connection is closed or replaced, so a transaction never begins on another connection.
  bool begin(const Handle& handle);
  // Runs "COMMIT TRANSACTION" on the connection the transaction began on. Answers true, or
  // throws sql::Exception after rolling the transaction back. database (or handle) names the
  // database the transaction began on.
  bool commit(Database& database);
  bool commit(const Handle& handle);

 private:
  void rollback();

  Database* database_ = nullptr;  // set from a successful begin to commit or rollback
  Handle handle_;                 // the connection the transaction was begun on
};

}  // namespace sql
