#include "db/table.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <utility>

#include "db/sql_text.h"
#include "db/statement.h"
#include "db/value.h"

namespace sql {
namespace {

// SQLite's rules, in their order, on the declared type of a column.
Affinity AffinityOfType(std::string type) {
  // Upper-cased first so the substring tests ignore case: 'varchar(20)' becomes VARCHAR(20), holds
  // CHAR, and gets text affinity.
  for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto has = [&](const char* part) { return type.find(part) != std::string::npos; };
  // INT is tested before the other rules, so 'BIGINT' and even 'FLOATING POINT', which holds INT,
  // get integer affinity.
  if (has("INT")) return Affinity::kInteger;
  if (has("CHAR") || has("CLOB") || has("TEXT")) return Affinity::kText;
  // An empty declared type, as for a column declared without a type, gets blob affinity.
  if (has("BLOB") || type.empty()) return Affinity::kBlob;
  if (has("REAL") || has("FLOA") || has("DOUB")) return Affinity::kReal;
  return Affinity::kNumeric;
}

// "insert into T (a, b) values (?, ?)": the shape of Record::toSqlInsert with parameters.
std::string InsertText(const std::string& table, const FieldSet& fields) {
  std::string text = "insert into " + table + " (" + fields.nameList() + ") values (";
  // Example: three fields give 'values (?, ?, ?)'.
  for (int i = 0; i < fields.count(); ++i) text += i == 0 ? "?" : ", ?";
  return text + ")";
}

}  // namespace

Table::Table(Handle handle, std::string name, TableDefinition definition)
    : handle_(handle), name_(std::move(name)), records_(handle, definition) {}

bool Table::query(const std::string& select) { return records_.query(select); }

bool Table::open(const std::string& where, const std::string& order) {
  std::string text = "select * from " + name_;
  if (!where.empty()) text += " where " + where;
  if (!order.empty()) text += " order by " + order;
  return records_.query(text);
}

bool Table::openRow(int64_t id) {
  // The id is bound, not pasted into the text; a failing step throws from Statement, so the answer
  // is always true.
  Statement select(handle_, "select * from " + name_ + " where _ID == ?");
  select.bindInteger(1, id);
  records_.load(select);
  return true;
}

Record Table::rowToUpdate(int64_t id) {
  if (affinities_.empty()) columnAffinity("_ID");  // reads the table's columns
  const FieldSet& fields = records_.fields();
  Record row(fields, static_cast<int>(affinities_.size()));
  const size_t named = std::min(row.values_.size(), static_cast<size_t>(fields.count()));
  const std::string key = std::to_string(id);
  // Only values that have a field are set: the key field gets the id as text, and every other
  // field gets a null text.
  for (size_t i = 0; i < named; ++i) {
    const Field& field = *fields.getByIndex(static_cast<int>(i));
    row.values_[i].setValue(field.isKey() ? key.c_str() : nullptr, field.type());
  }
  return row;
}

bool Table::openView(const std::string& where, const std::string& order) {
  std::string text = "SELECT * FROM " + name_;
  if (!where.empty()) text += " WHERE " + where;
  if (!order.empty()) text += " ORDER BY " + order;
  return records_.query(text);
}

bool Table::truncate() { return records_.query("delete from " + name_); }

bool Table::deleteRecords(const std::string& where) {
  std::string text = "delete from " + name_;
  if (!where.empty()) text += " where " + where;
  runAside(text);
  return true;
}

bool Table::addRecord(const Record* record) {
  if (record == nullptr) return false;
  // The bound insert is tried first; when it declines (too few values, or a value it cannot bind),
  // the record's own insert text runs instead.
  if (insertBound(*record)) return true;
  // The text runs aside; the rowid is read under the same hold of the database's mutex, so
  // that no other thread's insert comes between.
  std::unique_lock<std::recursive_mutex> hold;
  if (handle_.database_ != nullptr) {
    hold = std::unique_lock<std::recursive_mutex>(handle_.database_->mutex_);
  }
  runAside(record->toSqlInsert(name_));
  last_insert_id_ = sqlite3_last_insert_rowid(handle_.database_->connection_);
  return true;
}

bool Table::updateRecord(const Record* record) {
  if (record == nullptr) return false;
  if (updateBound(*record)) return true;
  std::string text = record->toSqlUpdate(name_);
  // An empty update text means the record has nothing to write.
  if (!text.empty()) runAside(text);
  return true;
}

Affinity Table::columnAffinity(const std::string& column) {
  auto found = affinities_.find(column);
  if (found != affinities_.end()) return found->second;
  // Read again when the column is not known: it may have been added since.
  affinities_.clear();
  Statement columns(handle_, "pragma table_info(" + SqlTextLiteral(name_) + ")");
  while (columns.step()) {
    // Column 1 of table_info is the column's name, column 2 its declared type.
    affinities_.emplace(columns.columnBytes(1),
                        AffinityOfType(std::string(columns.columnBytes(2))));
  }
  found = affinities_.find(column);
  return found == affinities_.end() ? Affinity::kNone : found->second;
}

bool Table::bind(Statement& statement, int index, const Value& value, const Field& field) {
  return value.bindTo(statement, index, field.type(), [&] {
    const Affinity affinity = columnAffinity(field.name());
    return affinity == Affinity::kInteger || affinity == Affinity::kReal ||
           affinity == Affinity::kNumeric;
  });
}

bool Table::insertBound(const Record& record) {
  const FieldSet& fields = record.fields();
  const size_t count = static_cast<size_t>(fields.count());
  if (record.values_.size() < count) return false;  // the text fails as it ought to
  std::string fresh;
  // Records are nearly always built on this table's own fields, whose text is kept.
  if (&fields == &records_.fields()) {
    // Built once per Table and reused for each later insert on the table's own fields; a Statement
    // on the same text reuses the connection's kept prepared statement.
    if (insert_text_.empty()) insert_text_ = InsertText(name_, fields);
  } else {
    fresh = InsertText(name_, fields);
  }
  Statement insert(handle_, fresh.empty() ? insert_text_ : fresh);
  for (size_t i = 0; i < count; ++i) {
    const Field& field = *fields.getByIndex(static_cast<int>(i));
    if (!bind(insert, static_cast<int>(i) + 1, record.values_[i], field)) return false;
  }
  // step throws on failure, so last_insert_id_ is only read after a successful insert.
  insert.step();
  last_insert_id_ = insert.lastInsertId();
  return true;
}

// The same fields, order and key as Record::toSqlUpdate.
bool Table::updateBound(const Record& record) {
  const FieldSet& fields = record.fields();
  const size_t present = std::min(record.values_.size(), static_cast<size_t>(fields.count()));
  std::vector<size_t>& assigned = assigned_;  // kept: no allocation per row
  assigned.clear();
  const Value* key = nullptr;
  for (size_t i = 0; i < present; ++i) {
    const Field& field = *fields.getByIndex(static_cast<int>(i));
    if (field.isKey()) {
      // Only the first key value is used; later key fields are skipped.
      if (key == nullptr) key = &record.values_[i];
      continue;
    }
    // Only values marked set_ are written, so an update touches just the columns the caller
    // assigned.
    if (record.values_[i].set_) assigned.push_back(i);
  }
  if (assigned.empty()) return true;  // nothing to write
  if (key == nullptr) return false;   // the text throws
  // A page updates the same columns row after row: the text is built again only when they
  // change (or the record has other fields).
  std::string fresh;
  // Example: rows that each set name and age reuse 'update T set name=?, age=? where _ID = ?'; a
  // row that sets only age builds and keeps a new text.
  if (&fields != &records_.fields() || assigned != update_fields_) {
    fresh = "update " + name_ + " set ";
    for (size_t k = 0; k < assigned.size(); ++k) {
      if (k > 0) fresh += ", ";
      fresh += fields.getByIndex(static_cast<int>(assigned[k]))->name() + "=?";
    }
    fresh += " where _ID = ?";
    // A text built for another field set stays in fresh and is not kept.
    if (&fields == &records_.fields()) {
      update_fields_ = assigned;
      update_text_ = std::move(fresh);
      fresh.clear();
    }
  }
  Statement update(handle_, fresh.empty() ? update_text_ : fresh);
  int index = 1;
  for (size_t i : assigned) {
    if (!bind(update, index++, record.values_[i], *fields.getByIndex(static_cast<int>(i)))) {
      return false;
    }
  }
  // A key is bound only as a whole number, null or a text: those compare with _ID exactly as
  // their literals do.
  if (!key->bindTo(update, index, FieldType::kInteger, [] { return false; })) return false;
  update.step();
  return true;
}

bool Table::exists() {
  // Counts the matching sqlite_master rows, with name_ pasted between the quotes as given.
  return countAbove0("select count(*) from sqlite_master where type = 'table' and name = '" +
                     name_ + "'");
}

bool Table::create() {
  // The existence test runs here, so on an existing table create changes nothing and still answers
  // true.
  if (!exists()) records_.query(getDefinitionSql());
  return true;
}

bool Table::hasColumn(const std::string& column) {
  // True when the column name appears anywhere in the table's stored CREATE text; SQLite appends
  // each column added by ALTER TABLE ADD to that text, so added columns are found too.
  return countAbove0("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '" +
                     name_ + "' AND sql like '%" + column + "%'");
}

void Table::addColumn(const Field& field) {
  runAside("ALTER TABLE '" + name_ + "' ADD " + field.getDefinition());
}

bool Table::createView(const std::string& select) {
  runAside("CREATE VIEW " + name_ + " AS " + select);
  return true;
}

bool Table::viewExists() {
  return countAbove0("SELECT COUNT(*) FROM sqlite_master WHERE type = 'view' AND name = '" + name_ +
                     "'");
}

bool Table::viewHasColumn(const std::string& column) {
  return countAbove0("SELECT COUNT(*) FROM sqlite_master WHERE type = 'view' AND name = '" + name_ +
                     "' AND sql like '%" + column + "%'");
}

bool Table::dropView() {
  runAside("DROP VIEW " + name_);
  return true;
}

bool Table::recreateView(const std::string& select) {
  // Drop and create are two statements; EnsureView runs them inside one transaction, so a failed
  // create leaves the old view.
  dropView();
  return createView(select);
}

std::string Table::getDefinitionSql() const {
  return "CREATE TABLE " + name_ + " (" + records_.fields().definitionList() + ")";
}

void Table::runAside(const std::string& text) {
  // A separate RecordSet runs the text, so the rows records_ already holds stay as they are.
  RecordSet aside(handle_, records_.fields(), RecordSet::Borrowed());
  aside.query(text);
}

bool Table::countAbove0(const std::string& text) {
  RecordSet aside(handle_, records_.fields(), RecordSet::Borrowed());
  aside.query(text);
  const Value* count = aside.firstValue();
  // No first value, as when the count gives no row, answers false.
  return count != nullptr && count->asInteger() > 0;
}

}  // namespace sql
