/*
 * Reads and writes single values in the first row of ovt_system. Each write opens the table, then
 * either fills a fresh row when there is none or changes the first row through the setter lambda,
 * and stores it. Any sql::Exception becomes a false or empty answer.
 */
#include "db/system_values.h"

#include "db/exception.h"
#include "db/schema.h"
#include "db/table.h"

namespace sql {
namespace {

constexpr char kSystemTable[] = "ovt_system";

// Sets one value of the first row of ovt_system through set(record), inserting the row when
// there is none yet.
template <typename SetValue>
bool WriteSystemValue(Database& database, SetValue set) {
  if (!database.isOpen()) return false;
  try {
    Table system(database.getHandle(), kSystemTable, kOvtSystem);
    // exists is tested before open, so a missing table answers false without a select on it.
    if (!system.exists()) return false;
    system.open();
    // An empty table gets a new row on the table's fields, with only the setter's value assigned.
    if (system.recordCount() < 1) {
      Record row(system.fields());
      set(row);
      return system.addRecord(&row);
    }
    Record* row = system.getRecord(0);
    set(*row);
    return system.updateRecord(row);
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

bool WriteLastLoginUserId(Database& database, int32_t user_id) {
  return WriteSystemValue(database,
                          [user_id](Record& row) { row.setInteger("lastLoginUserId", user_id); });
}

bool WriteZipLogTimeStamp(Database& database, const std::string& utf8_stamp) {
  return WriteSystemValue(
      database, [&utf8_stamp](Record& row) { row.setString("zipLogTimeStamp", utf8_stamp); });
}

std::string ReadZipLogTimeStamp(Database& database) {
  if (!database.isOpen()) return "";
  try {
    Table system(database.getHandle(), kSystemTable, kOvtSystem);
    if (!system.exists()) return "";
    system.open();
    const Record* row = system.getTopRecord();
    const Value* stamp = row != nullptr ? row->getValue("zipLogTimeStamp") : nullptr;
    return stamp != nullptr && !stamp->isNull() ? stamp->asString() : "";
  } catch (const Exception&) {
    return "";
  }
}

}  // namespace sql
