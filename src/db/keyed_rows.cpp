#include "db/keyed_rows.h"

#include <sqlite3.h>

#include <cassert>
#include <charconv>
#include <cmath>
#include <string_view>

#include "db/statement.h"

namespace sql {
namespace {

// Each value is a kind letter and a text that says where it ends: a decimal number ended by
// ";", or a length, ":" and bytes.
void AppendInteger(std::string* bytes, int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  bytes->push_back('i');
  bytes->append(digits, static_cast<size_t>(end - digits));
  bytes->push_back(';');
}

void AppendBytes(std::string* bytes, char kind, std::string_view text) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, text.size()).ptr;
  bytes->push_back(kind);
  bytes->append(digits, static_cast<size_t>(end - digits));
  bytes->push_back(':');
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

void KeyedRows::inserted(int64_t id, const Record& record) {
  if (!read_) return;  // the table is read at the next look-up, this row with it
  std::string bytes;
  for (size_t c = 0; c < columns_.size(); ++c) {
    if (!appendWritten(&bytes, c, record)) {
      const std::optional<std::string> stored = storedKey(id);
      if (!stored) return;
      bytes = *stored;
      break;
    }
  }
  auto [entry, added] = first_.emplace(std::move(bytes), id);
  if (!added && id < entry->second) entry->second = id;
}

// A row that keeps its key changes nothing here. One whose key changed may have been the first
// of its old key, which some later row now is: the table is read again at the next look-up.
void KeyedRows::updated(int64_t id, const Key& key, const Record& record) {
  if (!read_) return;
  bool keySet = false;
  for (const Column& column : columns_) keySet = keySet || record.isSet(column.name);
  if (!keySet) return;
  std::string bytes;
  for (size_t c = 0; c < columns_.size(); ++c) {
    if (!record.isSet(columns_[c].name)) {
      appendPart(&bytes, c, key[c]);  // the stored value, which the key matched
    } else if (!appendWritten(&bytes, c, record)) {
      const std::optional<std::string> stored = storedKey(id);
      bytes = stored ? *stored : std::string();
      break;
    }
  }
  if (bytes == keyOf(key)) return;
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

// A whole number bound to a column of integer or numeric affinity is stored as that integer;
// a text bound to a column of text affinity as that text; null as null. Anything else (a text
// that affinity may turn into a number, a number that it may turn into a text) is read back.
bool KeyedRows::appendWritten(std::string* bytes, size_t c, const Record& record) const {
  const Value* value = record.getValue(columns_[c].name);
  if (value == nullptr) return false;
  const FieldType type = record.fieldByName(columns_[c].name).type();
  if (value->isNull()) {
    if (columns_[c].nullMatchesZero) {
      appendNumber(bytes, c, 0);
    } else {
      bytes->push_back('n');
    }
    return true;
  }
  if (affinities_[c] == Affinity::kText && type == FieldType::kText &&
      value->type() != FieldType::kTime) {
    AppendBytes(bytes, 't', value->asString());
    return true;
  }
  if (affinities_[c] == Affinity::kInteger || affinities_[c] == Affinity::kNumeric) {
    const std::optional<int64_t> whole = value->wholeNumber(type);
    if (!whole) return false;
    AppendInteger(bytes, *whole);
    return true;
  }
  return false;
}

void KeyedRows::appendPart(std::string* bytes, size_t c, const Part& part) const {
  if (part.isText_) {
    // A text compared with a column of numeric affinity would first be read as a number.
    assert(affinities_[c] == Affinity::kText || affinities_[c] == Affinity::kBlob);
    AppendBytes(bytes, 't', part.text_);
  } else {
    appendNumber(bytes, c, part.number_);
  }
}

// A number compared with a column of text affinity is compared as its decimal text.
void KeyedRows::appendNumber(std::string* bytes, size_t c, int64_t number) const {
  if (affinities_[c] == Affinity::kText) {
    AppendBytes(bytes, 't', std::to_string(number));
  } else {
    AppendInteger(bytes, number);
  }
}

std::string KeyedRows::keyOf(const Key& key) const {
  std::string bytes;
  for (size_t c = 0; c < columns_.size(); ++c) appendPart(&bytes, c, key[c]);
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
