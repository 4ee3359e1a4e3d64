#pragma once
// Reads the named values of a user database's ovt_initializeInfo table, for tests of the
// functions that keep settings flags, counters and the menu there. Test thread only.

#include <string>
#include <vector>

#include "db/database.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/value.h"

namespace testsupport {

// The initValue of every row whose initItem is item, in row order; as text ("" for null).
inline std::vector<std::string> InitializeInfoValues(sql::Handle database,
                                                     const std::string& item) {
  sql::Table table(database, "ovt_initializeInfo", sql::kOvtInitializeInfo);
  table.open("initItem == '" + item + "'");
  std::vector<std::string> values;
  for (int i = 0; i < table.recordCount(); ++i) {
    const sql::Value* value = table.getRecord(i)->getValue("initValue");
    values.push_back(value != nullptr ? value->asString() : std::string());
  }
  return values;
}

}  // namespace testsupport
