#pragma once
// A database file in its own temporary folder, open for the object's lifetime: the test's
// sql::Database, closed and removed with the folder by the destructor.

#include <string>

#include "db/database.h"
#include "db/record_set.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

class TempDatabase {
 public:
  TempDatabase() : path_(dir_.file("test.db")) { database_.open(path_); }

  sql::Database& database() { return database_; }
  sql::Handle handle() { return database_.getHandle(); }
  const std::string& path() const { return path_; }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;  // first: outlives the database file it holds
  std::string path_;
  sql::Database database_;
};

// Runs a complete SQL text on the database's connection; throws sql::Exception on failure.
inline void Exec(sql::Database& database, const std::string& text) {
  sql::RecordSet(database.getHandle()).query(text);
}

}  // namespace testsupport
