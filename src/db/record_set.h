#pragma once
// RecordSet: runs one complete SQL text at a time on a connection and keeps the rows it
// returned, matched to its FieldSet by column position. Rows belong to the set and live until
// its next statement or its destruction. Used by one thread at a time.

#include <deque>
#include <string>

#include "db/database.h"
#include "db/field_set.h"
#include "db/record.h"

namespace sql {

class Statement;

class RecordSet {
 public:
  // With an empty FieldSet: every column of a row stays unnamed.
  explicit RecordSet(Handle handle);
  // With a copy of fields.
  RecordSet(Handle handle, const FieldSet& fields);
  // With a FieldSet built from definition.
  RecordSet(Handle handle, TableDefinition definition);
  RecordSet(const RecordSet&) = delete;
  RecordSet& operator=(const RecordSet&) = delete;

  // Drops the rows of the previous statement and runs text (all of it) on the connection.
  // Answers true; on failure throws sql::Exception "RecordSet::query: " + SQLite's text (the
  // rows returned before the failure stay).
  bool query(const std::string& text);

  int count() const { return static_cast<int>(records_.size()); }
  // The row at position, or nullptr out of range.
  Record* getRecord(int position);
  const FieldSet& fields() const { return *fields_; }
  // The first Value of the first row; nullptr when the last statement failed or returned no
  // row (the count of a COUNT query, read as an integer field).
  const Value* firstValue() const;

 private:
  friend class Table;

  struct Borrowed {};
  // Borrows fields, which must outlive the set (the Table's own set, for its side statements).
  RecordSet(Handle handle, const FieldSet& fields, Borrowed);

  // Drops the rows of the previous statement and keeps the rows statement steps to, as query
  // keeps those of a text. Throws as Statement::step does (the rows read before stay).
  void load(Statement& statement);
  // Adds one row of columns texts (a null text for an SQL NULL).
  void addRow(int columns, const char* const* texts);
  static int onRow(void* context, int columns, char** texts, char** names);

  Handle handle_;
  std::string error_;  // SQLite's text of the last failed statement
  int result_ = 1;     // 1 before and during a statement, then SQLite's result code
  FieldSet own_fields_;
  const FieldSet* fields_;      // &own_fields_ or borrowed
  std::deque<Record> records_;  // a deque: rows are never moved while a statement adds more
};

}  // namespace sql
