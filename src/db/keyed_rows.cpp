#include "db/keyed_rows.h"

#include <sqlite3.h>

#include <cassert>
#include <cmath>
#include <string_view>

#include "db/statement.h"

namespace sql {
namespace {

void AppendInteger(std::string* bytes, int64_t value) {
  bytes->push_back('i');
  bytes->append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The length goes first, so that the values of two columns never run into each other.
void AppendBytes(std::string* bytes, char kind, std::string_view text) {
  bytes->push_back(kind);
  const uint64_t size = text.size();
  bytes->append(reinterpret_cast<const char*>(&size), sizeof size);
  bytes->append(text.data(), text.size());
}

std::string ColumnList(const std::vector<KeyedRows::Column>& columns) {
  std::string list;
  for (const KeyedRows::Column& column : columns) list += ", " + column.name;
  return list;
}

}  // namespace

KeyedRows::KeyedRows(Table& table, std::vector<Column> columns)
    : table_(table), columns_(std::move(columns)) {
  assert(!columns_.empty());
}

std::optional<int64_t> KeyedRows::find(const Key& key) {
  assert(key.size() == columns_.size());
  if (!read_) readTable();
  auto found = first_.find(keyOf(key));
  if (found == first_.end()) return std::nullopt;
  return found->second;
}

void KeyedRows::inserted(int64_t id) {
  if (!read_) return;  // the table is read at the next look-up, this row with it
  const std::optional<std::string> key = storedKey(id);
  if (!key) return;
  auto [entry, added] = first_.emplace(*key, id);
  if (!added && id < entry->second) entry->second = id;
}

// A row that keeps its key changes nothing here. One whose key changed may have been the first
// of its old key, which some later row now is: the table is read again at the next look-up.
void KeyedRows::updated(int64_t id, const Key& key, const Record& record) {
  if (!read_) return;
  bool keySet = false;
  for (const Column& column : columns_) keySet = keySet || record.isSet(column.name);
  if (!keySet) return;
  const std::optional<std::string> stored = storedKey(id);
  if (stored && *stored == keyOf(key)) return;
  read_ = false;
  first_.clear();
}

// In _ID order, so that the first row of a key is the one a full scan meets first.
void KeyedRows::readTable() {
  first_.clear();
  affinities_.clear();
  for (const Column& column : columns_) affinities_.push_back(table_.columnAffinity(column.name));
  Statement rows(table_.handle_,
                 "select _ID" + ColumnList(columns_) + " from " + table_.name() + " order by _ID");
  while (rows.step()) first_.emplace(keyOfRow(rows, 1), rows.columnInteger(0));
  read_ = true;
}

std::optional<std::string> KeyedRows::storedKey(int64_t id) {
  std::string text = "select" + ColumnList(columns_).substr(1);
  Statement row(table_.handle_, text + " from " + table_.name() + " where _ID == ?");
  row.bindInteger(1, id);
  if (!row.step()) return std::nullopt;
  return keyOfRow(row, 0);
}

// A number compared with a column of text affinity is compared as its decimal text.
void KeyedRows::appendNumber(std::string* bytes, size_t column, int64_t number) const {
  if (affinities_[column] == Affinity::kText) {
    AppendBytes(bytes, 't', std::to_string(number));
  } else {
    AppendInteger(bytes, number);
  }
}

std::string KeyedRows::keyOf(const Key& key) const {
  std::string bytes;
  for (size_t c = 0; c < columns_.size(); ++c) {
    const Part& part = key[c];
    if (part.isText_) {
      // A text compared with a column of numeric affinity would first be read as a number.
      assert(affinities_[c] == Affinity::kText || affinities_[c] == Affinity::kBlob);
      AppendBytes(&bytes, 't', part.text_);
    } else {
      appendNumber(&bytes, c, part.number_);
    }
  }
  return bytes;
}

// A number matches an integer of its value and a real of the same value; a text matches a text
// of the same bytes; NULL matches nothing (or 0 where it stands for 0); a blob nothing asked.
std::string KeyedRows::keyOfRow(Statement& row, int first) const {
  std::string bytes;
  for (size_t c = 0; c < columns_.size(); ++c) {
    const int column = first + static_cast<int>(c);
    switch (row.columnType(column)) {
      case SQLITE_INTEGER:
        AppendInteger(&bytes, row.columnInteger(column));
        break;
      case SQLITE_FLOAT: {
        const double value = row.columnDouble(column);
        if (value >= -9223372036854775808.0 && value < 9223372036854775808.0 &&
            value == std::trunc(value)) {
          AppendInteger(&bytes, static_cast<int64_t>(value));
        } else {
          AppendBytes(&bytes, 'r',
                      std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
        }
        break;
      }
      case SQLITE_TEXT:
        AppendBytes(&bytes, 't', row.columnBytes(column));
        break;
      case SQLITE_BLOB:
        AppendBytes(&bytes, 'b', row.columnBytes(column));
        break;
      default:
        if (columns_[c].nullMatchesZero) {
          appendNumber(&bytes, c, 0);
        } else {
          bytes.push_back('n');
        }
        break;
    }
  }
  return bytes;
}

}  // namespace sql
