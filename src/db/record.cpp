/*
 * Holds one row as a vector of Values, reached by field name through a borrowed FieldSet that maps
 * each name to a position. Every setter goes through valueToSet, which marks the Value as set
 * before writing to it. toSqlInsert writes every present value, while toSqlUpdate writes only the
 * marked ones, keyed on the row's first key field. A row read from a table may be shorter or
 * longer than the set, so every positional access is checked against values_.size().
 */
#include "db/record.h"

#include <algorithm>

#include "db/exception.h"

namespace sql {

// One Value per field, so a record built here always covers the whole set.
Record::Record(const FieldSet& fields) : fields_(&fields), values_(fields.count()) {}

const Value* Record::getValue(const std::string& name) const {
  const Field* field = fields_->getByName(name);
  // The position is checked against the row length because a row read with fewer columns than
  // fields has no Value there.
  if (field == nullptr || field->index() < 0 ||
      static_cast<size_t>(field->index()) >= values_.size()) {
    return nullptr;
  }
  return &values_[field->index()];
}

const Value* Record::getKeyValue() const {
  for (int i = 0; i < fields_->count(); ++i) {
    // Only the first key field counts. For example, a key at position 0 in a row of zero columns
    // gives nullptr.
    if (fields_->getByIndex(i)->isKey()) {
      return static_cast<size_t>(i) < values_.size() ? &values_[i] : nullptr;
    }
  }
  return nullptr;
}

bool Record::isSet(const std::string& name) const {
  const Value* value = getValue(name);
  return value != nullptr && value->set_;
}

const Field& Record::fieldByName(const std::string& name) const {
  const Field* field = fields_->getByName(name);
  if (field == nullptr) throw Exception("Record::fieldByName: field '" + name + "' not found");
  return *field;
}

// An unknown name throws through fieldByName, but a position beyond the row returns nullptr, which
// the setters then ignore.
Value* Record::valueToSet(const std::string& name) {
  const Field& field = fieldByName(name);
  if (field.index() < 0 || static_cast<size_t>(field.index()) >= values_.size()) return nullptr;
  Value* value = &values_[field.index()];
  value->set_ = true;
  return value;
}

void Record::setNull(const std::string& name) {
  if (Value* value = valueToSet(name)) value->setNull();
}

void Record::setString(const std::string& name, const std::string& value) {
  if (Value* target = valueToSet(name)) target->setString(value);
}

void Record::setInteger(const std::string& name, int64_t value) {
  if (Value* target = valueToSet(name)) target->setInteger(value);
}

void Record::setDouble(const std::string& name, double value) {
  if (Value* target = valueToSet(name)) target->setDouble(value);
}

void Record::setBool(const std::string& name, bool value) {
  if (Value* target = valueToSet(name)) target->setBool(value);
}

std::string Record::toSqlValues() const {
  std::string list;
  // Covers only positions that have both a field and a value. With 5 fields and a row of 3
  // columns, 3 literals are written, and extra columns beyond the fields are skipped.
  const size_t present = std::min(values_.size(), static_cast<size_t>(fields_->count()));
  for (size_t i = 0; i < present; ++i) {
    if (i > 0) list += ", ";
    list += values_[i].toSql(fields_->getByIndex(static_cast<int>(i))->type());
  }
  return list;
}

std::string Record::toSqlInsert(const std::string& table) const {
  return "insert into " + table + " " + "(" + fields_->nameList() + ")" + " values " + "(" +
         toSqlValues() + ")";
}

// Only the fields set since the row was read are written: writing the others back would
// restore columns that another writer changed in the meantime. Without a key the statement
// would have no condition and overwrite every row of the table.
std::string Record::toSqlUpdate(const std::string& table) const {
  std::string assignments;
  const Value* key = nullptr;
  const size_t present = std::min(values_.size(), static_cast<size_t>(fields_->count()));
  for (size_t i = 0; i < present; ++i) {
    const Field* field = fields_->getByIndex(static_cast<int>(i));
    if (field->isKey()) {
      // Only the first key field becomes the condition; any later key field is neither written nor
      // used.
      if (key == nullptr) key = &values_[i];
      continue;
    }
    if (!values_[i].set_) continue;
    if (!assignments.empty()) assignments += ", ";
    assignments += field->name() + "=" + values_[i].toSql(field->type());
  }
  // This check comes before the key check, so a record with nothing set returns empty text even
  // when it has no key.
  if (assignments.empty()) return "";
  if (key == nullptr) throw Exception("Record::toSqlUpdate: no key value for '" + table + "'");
  return "update " + table + " set " + assignments +
         " where _ID = " + key->toSql(FieldType::kInteger);
}

}  // namespace sql
