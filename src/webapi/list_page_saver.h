#pragma once
// What the savers of the paged lists share: one page written in one transaction of the current
// user's database, one element's row inserted or updated, and a list member kept as JSON text.
// Each saver reads its elements with ElementReader (the skip rule) and writes the complete
// ones. Runs on the caller's thread (the FILE thread for the synchronisation handlers).

#include <rapidjson/document.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/running_engine.h"
#include "db/database.h"
#include "db/keyed_rows.h"
#include "db/record.h"
#include "db/table.h"

namespace webapi {

// Writes one page: begins a transaction on the current user's database; when clearTable is
// given, deletes every row of that table inside it, so a page that fails keeps the rows the
// table held before; runs write on the connection's handle; commits. Answers true once the
// page is committed. False, with nothing of the page kept, when the user database is not open
// or a statement throws sql::Exception (the transaction is rolled back, so the next writer
// begins cleanly).
bool SaveListPage(core::RunningEngine& engine, const char* clearTable,
                  const std::function<void(const sql::Handle&)>& write);

// Writes the row of one element into table: loads the rows that where selects; when there is
// none, a new row filled by set(row, true) is added; otherwise the first one is filled by
// set(row, false) and written back, unless insertOnly, which leaves it as it is. set writes the
// columns of an insert when its second argument is true and those of an update otherwise.
// Throws sql::Exception as the table's statements do. Each call reads the whole table (no
// column but _ID has an index): a page of elements uses the form below.
template <typename Set>
void WriteRow(sql::Table& table, const std::string& where, bool insertOnly, Set set) {
  table.open(where);
  if (table.recordCount() == 0) {
    sql::Record row(table.fields());
    set(row, true);
    table.addRecord(&row);
  } else if (!insertOnly) {
    sql::Record* row = table.getTopRecord();
    set(*row, false);
    table.updateRecord(row);
  }
}

// The same for the where-text "c1 == v1 AND c2 == v2 ..." on the key columns of rows, with key
// holding v1, v2...: the row is found among rows, read from the table once for the page, so a
// page costs one pass over the table however many elements it has. The row to update is not
// read: set(row, false) gets a row that holds only its _ID and writes the columns to update.
// Everything the page writes to that table goes through rows.
template <typename Set>
void WriteRow(sql::KeyedRows& rows, const sql::KeyedRows::Key& key, bool insertOnly, Set set) {
  sql::Table& table = rows.table();
  const std::optional<int64_t> id = rows.find(key);
  if (!id) {
    sql::Record row(table.fields());
    set(row, true);
    table.addRecord(&row);
    rows.inserted(table.lastInsertId(), row);
  } else if (!insertOnly) {
    sql::Record row = table.rowToUpdate(*id);
    set(row, false);
    table.updateRecord(&row);
    rows.updated(*id, key, row);
  }
}

// value written out as compact JSON (no whitespace), with every text of it, member names
// included, converted from the ANSI code page to UTF-8 before it is written, so that no
// double-byte character is ever split by an escape. The empty text for a value nested deeper
// than kMaxJsonDepth.
std::string CompactJsonUtf8(const rapidjson::Value& value);

}  // namespace webapi
