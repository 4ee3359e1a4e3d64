/*
 * Manages one SQLite connection behind a recursive mutex, so a thread that already holds it may
 * lock it again. open replaces any earlier connection and advances a serial, so handles taken
 * before it go stale. execute and takeStatement refuse work unless a connection exists, the
 * handle's serial is current and the last open succeeded. takeStatement keeps prepared statements
 * by text, up to a limit, and marks them in use; closeLocked finalizes them before closing.
 */
#include "db/database.h"

#include <sqlite3.h>

#include <cassert>

#include "db/exception.h"

namespace sql {

Database::~Database() { close(); }

bool Database::open(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // A reopen first finalizes the kept statements, closes the old connection and resets the state
  // to not open.
  closeLocked();
  sqlite3* connection = nullptr;
  // One connection is shared by every thread, so SQLite itself must serialise it too.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  int result = sqlite3_open_v2(path.c_str(), &connection, flags, nullptr);
  connection_ = connection;
  // Counted on every open, even a failing one. A handle taken at serial 1 fails after any later
  // open (serial 2).
  ++serial_;
  // SQLITE_OK is 0, so isOpen() becomes true only here on success.
  last_result_.store(result);
  if (result == SQLITE_OK) return true;
  // A failed open may still hand out a connection; it is kept only to be closed later.
  last_error_ = connection != nullptr ? sqlite3_errmsg(connection) : sqlite3_errstr(result);
  throw Exception("Database::open: " + last_error_);
}

void Database::close() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  closeLocked();
}

// The kept statements are finalized first: SQLite does not close a connection that still has
// statements.
void Database::closeLocked() {
  // After an open that failed without a connection, nothing is reset, so lastError() keeps
  // reporting that failure.
  if (connection_ == nullptr) return;
  for (auto& [text, kept] : statements_) {
    assert(!kept.inUse && "no Statement outlives the connection it was taken from");
    sqlite3_finalize(kept.statement);
  }
  statements_.clear();
  sqlite3_close(connection_);
  connection_ = nullptr;
  last_error_.clear();
  last_result_.store(1);
}

std::string Database::lastError() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return last_error_;
}

Handle Database::getHandle() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Before the first open serial_ is 0. The first open makes it 1, so a handle taken earlier never
  // becomes usable.
  return Handle(this, serial_);
}

int Database::execute(const Handle& handle, const std::string& text, RowCallback callback,
                      void* context, std::string* error) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (connection_ == nullptr || handle.serial_ != serial_ || last_result_.load() != 0) {
    *error = kNotOpenText;
    return SQLITE_MISUSE;
  }
  char* message = nullptr;
  int result = sqlite3_exec(connection_, text.c_str(), callback, context, &message);
  if (result != SQLITE_OK) {
    // SQLite may give no message or an empty one; the code text then stands in, so error is never
    // empty.
    if (message != nullptr && *message != '\0') {
      *error = message;
    } else {
      *error = sqlite3_errstr(result);
    }
  }
  sqlite3_free(message);
  return result;
}

// Takes no lock itself; callers must already hold mutex_.
sqlite3_stmt* Database::takeStatement(const Handle& handle, const std::string& text,
                                      KeptStatement** kept, std::string* error) {
  *kept = nullptr;
  if (connection_ == nullptr || handle.serial_ != serial_ || last_result_.load() != 0) {
    *error = kNotOpenText;
    return nullptr;
  }
  auto found = statements_.find(text);
  if (found != statements_.end() && !found->second.inUse) {
    found->second.inUse = true;
    *kept = &found->second;
    return found->second.statement;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(connection_, text.c_str(), static_cast<int>(text.size()), &statement,
                         nullptr) != SQLITE_OK) {
    *error = sqlite3_errmsg(connection_);
    sqlite3_finalize(statement);
    return nullptr;
  }
  // Kept only when no statement of this text is kept and there is room. A text whose kept
  // statement is in use gets a fresh one with *kept left null.
  if (found == statements_.end() && statements_.size() < kMaxKeptStatements) {
    KeptStatement& added = statements_[text];
    added.statement = statement;
    added.inUse = true;
    *kept = &added;
  }
  return statement;
}

}  // namespace sql
