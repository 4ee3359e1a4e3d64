#include "db/transaction.h"

#include <cassert>

#include "db/exception.h"
#include "db/record_set.h"

namespace sql {

Transaction::~Transaction() {
  if (database_ != nullptr) rollback();
}

// Should an open replace the connection between the handle and BEGIN, BEGIN fails on the
// stale handle rather than starting on a connection the caller never saw.
bool Transaction::begin(Database& database) { return begin(database.getHandle()); }

// The mutex is taken before BEGIN and kept until COMMIT or ROLLBACK: every statement takes it
// too, so no other thread's statement can fall inside this transaction.
bool Transaction::begin(const Handle& handle) {
  assert(database_ == nullptr && "one transaction per object at a time");
  Database* database = handle.database_;
  // A handle of no database fails as every statement on it does.
  if (database == nullptr) return RecordSet(handle).query("BEGIN TRANSACTION");
  database->mutex_.lock();
  try {
    RecordSet(handle).query("BEGIN TRANSACTION");
    handle_ = handle;
    database_ = database;
  } catch (...) {
    database->mutex_.unlock();
    throw;
  }
  return true;
}

bool Transaction::commit(Database& database) {
  if (database_ == nullptr) {
    // Nothing begun here: the statement fails as SQLite sees fit ("no transaction is active").
    return RecordSet(database.getHandle()).query("COMMIT TRANSACTION");
  }
  assert(database_ == &database && "commit on the database the transaction began on");
  return commit(handle_);
}

bool Transaction::commit(const Handle& handle) {
  if (database_ == nullptr) return RecordSet(handle).query("COMMIT TRANSACTION");
  assert(database_ == handle.database_ && "commit on the database the transaction began on");
  try {
    RecordSet(handle_).query("COMMIT TRANSACTION");
  } catch (const Exception&) {
    rollback();
    throw;
  }
  database_->mutex_.unlock();
  database_ = nullptr;
  return true;
}

// Runs on the connection the transaction began on: after a close (which ends the transaction
// in SQLite) the handle is stale and the ROLLBACK is skipped rather than sent to a new
// connection.
void Transaction::rollback() {
  try {
    RecordSet(handle_).query("ROLLBACK TRANSACTION");
  } catch (...) {
    // SQLite may already have ended the transaction itself (after some errors, or a close).
  }
  database_->mutex_.unlock();
  database_ = nullptr;
}

}  // namespace sql
