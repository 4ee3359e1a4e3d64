#pragma once
// Opening the system and user databases and bringing their schema up to date in place: missing
// tables and views are created, missing columns appended, outdated views re-created. The caller
// keeps other threads away from the Database until these return; they run their statements on
// it from the calling thread.

#include <string>

#include "db/database.h"

namespace sql {

// Ensures the 11 tables of the system database on an open database, in order: ovt_system,
// ovt_system_ext, ovt_user (evaluationTimeStamp, testHistoryTimeStamp appended when missing),
// ovt_user_ext (curBookExerciseId, bookExerciseTimeStamp appended when missing), then the
// word-exercise catalogue and the three item libraries' catalogue and item tables.
// An up-to-date database gets 11 existence tests and 4 column tests and nothing else.
// True when every step ran. False when a statement failed: the steps stop there and those
// before it stay done; the changes of one table commit together, so each table is either as it
// was or complete, and running this again later finishes the work.
bool PrepareSystemDatabase(Database& database);

// The same for the 25 tables and 2 views of a user database, in their order; ovt_resultlist,
// ovt_testTimeInfo, ovt_evaluation, ovt_evaluationScore and ovt_activitylist gain their later
// columns, and the two views are re-created (with the tables they name already complete) when
// their stored text lacks one of their later columns. An up-to-date database gets 25 table
// tests, 10 column tests, 2 view tests and 5 view-column tests and nothing else.
bool PrepareUserDatabase(Database& database);

// Opens the file at utf8_path into database (created when missing; a connection held before is
// closed) and prepares it as the functions above do. True when the database is open and up to
// date. False otherwise:
//   - the open failed: database is not open;
//   - not even the first step could run (the file is no SQLite database, or cannot be read):
//     database is closed again, the file is left as it was;
//   - a later step failed: database stays open with the steps before it done.
bool OpenSystemDatabase(Database& database, const std::string& utf8_path);
bool OpenUserDatabase(Database& database, const std::string& utf8_path);

}  // namespace sql
