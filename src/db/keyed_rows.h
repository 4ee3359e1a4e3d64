#pragma once
// KeyedRows: which row of a table each value of a few of its columns (the key) finds, read
// from the table in one statement at the first look-up, so that a page of elements finds the
// rows of its elements without a statement and a scan of the table each. Everything written to
// the table while it is in use must go through it (inserted, updated). A short-lived object of
// one operation on one thread, beside the Table it reads; the Table must outlive it.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db/record.h"
#include "db/table.h"

namespace sql {

class Statement;

class KeyedRows {
 public:
  // One column of the key. nullMatchesZero: an SQL NULL in it matches the number 0, as the
  // where-text "(c == 0 OR c IS NULL)" does.
  struct Column {
    std::string name;
    bool nullMatchesZero = false;
  };

  // One value of a key: a number matches as "c == <number>" does; a text as "c == '<text>'"
  // does in a column of text or no affinity (byte for byte).
  // Not explicit: a key is written as the list of its values, {taskId} or {testId, paperId}.
  class Part {
   public:
    Part(int64_t number) : number_(number) {}
    Part(std::string text) : text_(std::move(text)), isText_(true) {}

   private:
    friend class KeyedRows;
    int64_t number_ = 0;
    std::string text_;
    bool isText_ = false;
  };
  using Key = std::vector<Part>;

  // Reads nothing yet.
  KeyedRows(Table& table, std::vector<Column> columns);
  KeyedRows(const KeyedRows&) = delete;
  KeyedRows& operator=(const KeyedRows&) = delete;

  Table& table() { return table_; }

  // The _ID of the row that "select * from T where c1 == v1 AND c2 == v2 ..." would load first
  // (of several, the lowest _ID); nullopt when no row matches. key holds one value per column.
  // Throws sql::Exception as that select would (a missing table or column).
  std::optional<int64_t> find(const Key& key);
  // Takes note that the table has just inserted the row id from record.
  void inserted(int64_t id, const Record& record);
  // Takes note that the row id, which find answered for key, was written from record.
  void updated(int64_t id, const Key& key, const Record& record);

 private:
  // Key values as bytes: a key and every stored row that its where-text matches give the
  // same bytes, short enough to stay inside a std::string for the usual keys. keyOf: of a
  // key; keyOfRow: of the row statement stands on, its key columns from column `first` on;
  // storedKey: of the stored row id (nullopt when there is none).
  std::string keyOf(const Key& key) const;
  std::string keyOfRow(Statement& row, int first) const;
  std::optional<std::string> storedKey(int64_t id);
  // Appends what column c stores once the value of record is bound to it; false, appending
  // nothing, where the value leaves doubt (the row is read then).
  bool appendWritten(std::string* bytes, size_t c, const Record& record) const;
  void appendPart(std::string* bytes, size_t c, const Part& part) const;
  void appendNumber(std::string* bytes, size_t c, int64_t number) const;
  void readTable();

  Table& table_;
  std::vector<Column> columns_;
  std::vector<Affinity> affinities_;  // of columns_, once the table is read
  bool read_ = false;
  std::unordered_map<std::string, int64_t> first_;  // key value to lowest _ID
};

}  // namespace sql
