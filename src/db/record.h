#pragma once
// Record: one row, its Values addressed by field name. It borrows the FieldSet of the Table or
// RecordSet it belongs to and must not outlive it. It remembers which fields were set since it
// was built or read, so an update writes only those. Used by one thread at a time.

#include <cstdint>
#include <string>
#include <vector>

#include "db/field_set.h"
#include "db/value.h"

namespace sql {

class Record {
 public:
  // One null Value per field of fields, none of them set.
  explicit Record(const FieldSet& fields);
  Record(const FieldSet&& fields) = delete;  // the set must outlive the record

  const FieldSet& fields() const { return *fields_; }
  // The Value of the field of that name, or nullptr when no field has the name or the row
  // holds no value at its position (a row read from a table with fewer columns). Never throws.
  const Value* getValue(const std::string& name) const;
  // The Value at the position of the first key field, or nullptr.
  const Value* getKeyValue() const;

  // Setters: the Value operation of the same name on the field of that name, marking the field
  // as set. Throw sql::Exception "Record::fieldByName: field '<name>' not found" for a name
  // that is no field; do nothing when the row holds no value at the field's position.
  void setNull(const std::string& name);
  void setString(const std::string& name, const std::string& value);
  void setInteger(const std::string& name, int64_t value);
  void setDouble(const std::string& name, double value);
  void setBool(const std::string& name, bool value);

  // Whether the field of that name was set since the record was built or read; false for a
  // name that is no field.
  bool isSet(const std::string& name) const;

  // The field of that name; throws sql::Exception as the setters do.
  const Field& fieldByName(const std::string& name) const;

  // The SQL literals of all present values in field order, joined by ", ".
  std::string toSqlValues() const;
  // "insert into <table> (<all names>) values (<toSqlValues>)"; a null key lets SQLite
  // assign the row id.
  std::string toSqlInsert(const std::string& table) const;
  // "update <table> set a=1, b='x' where _ID = 7": the fields other than the key that were
  // set since the record was built or read, in field order, then the condition on the key.
  // Empty text when no field was set (nothing to write). Throws sql::Exception
  // "Record::toSqlUpdate: no key value for '<table>'" when fields were set but the field set
  // has no key field or the row holds no value at its position.
  std::string toSqlUpdate(const std::string& table) const;

 private:
  friend class RecordSet;
  friend class Table;

  // A row as read: one null value per column (not per field).
  Record(const FieldSet& fields, int columns) : fields_(&fields), values_(columns) {}

  // The value at the field's position, marked as set, or nullptr when the row is shorter.
  Value* valueToSet(const std::string& name);

  const FieldSet* fields_;
  std::vector<Value> values_;
};

}  // namespace sql
