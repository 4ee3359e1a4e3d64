#pragma once
// The machine-wide values kept in the one row of ovt_system of the system database: the user
// who logged in last and the time stamp of the last check for changed unit packages. Texts are
// UTF-8 here; the caller converts from and to its own code page. Any thread: the statements run
// on the Database's shared connection.

#include <cstdint>
#include <string>

#include "db/database.h"

namespace sql {

// Stores the value in the first row of ovt_system, adding that row (its other value null) when
// the table has none. False, with nothing written, when the database is not open, ovt_system
// does not exist or a statement fails; the failure's message is dropped.
bool WriteLastLoginUserId(Database& database, int32_t user_id);
bool WriteZipLogTimeStamp(Database& database, const std::string& utf8_stamp);

// The zipLogTimeStamp of the first row of ovt_system. Empty when the database is not open,
// ovt_system does not exist or has no row, the value is null, or a statement fails.
std::string ReadZipLogTimeStamp(Database& database);

}  // namespace sql
