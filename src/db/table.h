#pragma once
// Table: a named table or view with its definition, the rows it loaded last and every
// statement the program runs on it. A short-lived object of one operation on one thread;
// different Tables may run on one Database from several threads at once.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/database.h"
#include "db/field.h"
#include "db/field_set.h"
#include "db/record.h"
#include "db/record_set.h"

namespace sql {

class Statement;

// The affinity SQLite gives the values stored in a column, by the column's declared type.
enum class Affinity { kNone, kInteger, kText, kBlob, kReal, kNumeric };

// Texts passed as where (W), order (O), select (S) or column (C) are inserted verbatim; a
// value from outside the program goes into W only through SqlTextLiteral or as a number.
// Every statement that fails throws sql::Exception "RecordSet::query: " + SQLite's text.
// Loading statements replace the loaded rows; the others leave them as they are.
class Table {
 public:
  // Runs nothing; name is used verbatim in every statement.
  Table(Handle handle, std::string name, TableDefinition definition);
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const std::string& name() const { return name_; }
  // The fields new rows are built on (Record record(table.fields())).
  const FieldSet& fields() const { return records_.fields(); }
  int recordCount() const { return records_.count(); }
  // The loaded row at position (nullptr out of range), valid until the next loading statement.
  Record* getRecord(int position) { return records_.getRecord(position); }
  // Loaded row 0, or nullptr.
  Record* getTopRecord() { return records_.getRecord(0); }

  // Loads the rows of the complete select text S (all columns of this table, in order).
  bool query(const std::string& select);
  // "select * from T", then " where W" and " order by O" for the texts that are not empty.
  bool open(const std::string& where = "", const std::string& order = "");
  // Loads the row of T whose _ID is id, if any, as open("_ID == id") does, through a kept
  // statement with id bound.
  bool openRow(int64_t id);
  // The row id of T as an update needs it, without reading it: shaped as a loaded row (one
  // value per column of T, typed by its field) that holds its _ID and nothing else, so that
  // updateRecord writes only what is set on it afterwards.
  Record rowToUpdate(int64_t id);
  // "SELECT * FROM T", then " WHERE W" and " ORDER BY O" for the texts that are not empty.
  bool openView(const std::string& where = "", const std::string& order = "");
  // "delete from T"; drops the loaded rows.
  bool truncate();
  // "delete from T", then " where W" when W is not empty.
  bool deleteRecords(const std::string& where);
  // Writes what Record::toSqlInsert(T) writes, through a prepared statement with the values
  // bound (Value::bindTo) and kept for the next row; a record with a value that cannot be bound
  // alike runs the text itself. False, running nothing, for a null record.
  bool addRecord(const Record* record);
  // Writes what Record::toSqlUpdate(T) writes (the fields set since the record was read), bound
  // as addRecord binds. False, running nothing, for a null record; true without a statement
  // when no field was set. A record without a key value throws toSqlUpdate's sql::Exception,
  // running nothing.
  bool updateRecord(const Record* record);
  // The _ID that SQLite gave the row of this table's last successful addRecord; 0 before.
  int64_t lastInsertId() const { return last_insert_id_; }
  // The affinity of column T.C from its declared type in the database (read once per Table,
  // and again when the column was not there); kNone when T has no column C.
  Affinity columnAffinity(const std::string& column);
  // Whether sqlite_master lists a table named T.
  bool exists();
  // CREATE TABLE (getDefinitionSql) when exists() is false.
  bool create();
  // Whether the stored CREATE text of table T contains C (LIKE, so ASCII case-insensitive).
  bool hasColumn(const std::string& column);
  // "ALTER TABLE 'T' ADD " + the field's definition.
  void addColumn(const Field& field);
  // "CREATE VIEW T AS S".
  bool createView(const std::string& select);
  // Whether sqlite_master lists a view named T.
  bool viewExists();
  // Whether the stored CREATE text of view T contains C.
  bool viewHasColumn(const std::string& column);
  // "DROP VIEW T".
  bool dropView();
  // dropView() (which throws when there is no such view), then createView(S).
  bool recreateView(const std::string& select);
  // "CREATE TABLE T (" + the definition list + ")".
  std::string getDefinitionSql() const;

 private:
  friend class KeyedRows;

  // Runs text on a record set that borrows this table's fields, leaving the loaded rows.
  void runAside(const std::string& text);
  // Runs a COUNT query aside; true when it counted more than 0.
  bool countAbove0(const std::string& text);
  // addRecord and updateRecord with bound values; false, running nothing, when a value cannot
  // be bound as its literal would be written.
  bool insertBound(const Record& record);
  bool updateBound(const Record& record);
  // Binds value at index for field; numeric affinity is looked up only for a value that needs it.
  bool bind(Statement& statement, int index, const Value& value, const Field& field);

  Handle handle_;
  std::string name_;
  RecordSet records_;
  int64_t last_insert_id_ = 0;
  std::string insert_text_;  // with parameters, for records on records_.fields(); built once
  std::unordered_map<std::string, Affinity> affinities_;  // by column, once read
  // The update text of the fields last assigned (by position), kept for the next update.
  std::vector<size_t> update_fields_;
  std::string update_text_;
  std::vector<size_t> assigned_;  // the fields an update assigns, by position
};

}  // namespace sql
