#include "db/statement.h"

#include <sqlite3.h>

#include "db/exception.h"

namespace sql {
namespace {

// The messages of the statements run from texts, so callers see one family of texts.
constexpr char kErrorPrefix[] = "RecordSet::query: ";

}  // namespace

Statement::Statement(const Handle& handle, const std::string& text) : database_(handle.database_) {
  if (database_ == nullptr) throw Exception(kErrorPrefix + std::string(Database::kNotOpenText));
  lock_ = std::unique_lock<std::recursive_mutex>(database_->mutex_);
  std::string error;
  Database::KeptStatement* kept = nullptr;
  statement_ = database_->takeStatement(handle, text, &kept, &error);
  if (statement_ == nullptr) throw Exception(kErrorPrefix + error);
  kept_ = kept;
}

// Bindings are cleared so that no kept statement points at a text that its binder has freed.
Statement::~Statement() {
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
  if (kept_ != nullptr) {
    kept_->inUse = false;
  } else {
    sqlite3_finalize(statement_);
  }
}

void Statement::bindNull(int index) { sqlite3_bind_null(statement_, index); }

void Statement::bindInteger(int index, int64_t value) {
  sqlite3_bind_int64(statement_, index, value);
}

// A text without bytes still has an address: a null one would bind an SQL NULL.
void Statement::bindText(int index, std::string_view text, bool copy) {
  sqlite3_bind_text64(statement_, index, text.data() != nullptr ? text.data() : "", text.size(),
                      copy ? SQLITE_TRANSIENT : SQLITE_STATIC, SQLITE_UTF8);
}

bool Statement::step() {
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  throw Exception(kErrorPrefix + std::string(sqlite3_errmsg(sqlite3_db_handle(statement_))));
}

int Statement::columnCount() { return sqlite3_column_count(statement_); }

const char* Statement::columnText(int column) {
  return reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
}

int Statement::columnType(int column) { return sqlite3_column_type(statement_, column); }

int64_t Statement::columnInteger(int column) { return sqlite3_column_int64(statement_, column); }

double Statement::columnDouble(int column) { return sqlite3_column_double(statement_, column); }

std::string_view Statement::columnBytes(int column) {
  const void* bytes = sqlite3_column_blob(statement_, column);
  const int size = sqlite3_column_bytes(statement_, column);
  if (bytes == nullptr) return {};
  return std::string_view(static_cast<const char*>(bytes), static_cast<size_t>(size));
}

int64_t Statement::lastInsertId() const {
  return sqlite3_last_insert_rowid(sqlite3_db_handle(statement_));
}

}  // namespace sql
