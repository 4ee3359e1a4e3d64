/*
 * Tests the ovt_system value functions on a freshly opened system database in a temporary
 * directory. Writes first create the one row and then change it in place, and reads give back
 * stored stamps unchanged, quotes and non-ASCII text included. Reads answer empty and writes false
 * when the row, the value, the table or the connection is missing, or when a statement fails.
 */
#include "db/system_values.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "db/record_set.h"
#include "db/schema.h"
#include "db/schema_upgrade.h"
#include "db/table.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_database.h"
#include "tests/support/temp_dir.h"

namespace sql {
namespace {

class SystemValuesTest : public ::testing::Test {
 protected:
  // Each test starts from an up-to-date schema, so ovt_system exists and has no row.
  void SetUp() override { ASSERT_TRUE(OpenSystemDatabase(database_, dir_.file("sys.db"))); }

  // The rows of ovt_system, each as "lastLoginUserId|zipLogTimeStamp" with "null" for NULL.
  std::string rows() {
    Table system(database_.getHandle(), "ovt_system", kOvtSystem);
    system.open();
    std::string all;
    for (int i = 0; i < system.recordCount(); ++i) {
      const Record* row = system.getRecord(i);
      auto text = [row](const char* name) {
        const Value* value = row->getValue(name);
        return value->isNull() ? std::string("null") : value->asString();
      };
      // Rows are joined with ';', so a second row would show as a second entry; an empty table
      // gives an empty text.
      all += (i > 0 ? ";" : "") + text("lastLoginUserId") + "|" + text("zipLogTimeStamp");
    }
    return all;
  }

  testsupport::TempDir dir_;
  Database database_;
};

TEST_F(SystemValuesTest, EmptyTableGetsItsOneRow) {
  EXPECT_EQ(rows(), "");
  EXPECT_TRUE(WriteLastLoginUserId(database_, 42));
  // The first write inserted the row; the stamp it did not set stays null.
  EXPECT_EQ(rows(), "42|null");
  EXPECT_TRUE(WriteZipLogTimeStamp(database_, "20240102030405"));
  EXPECT_EQ(rows(), "42|20240102030405");
  // A negative id is kept as given, and the single entry shows the row was updated rather than a
  // second one added.
  EXPECT_TRUE(WriteLastLoginUserId(database_, -1));
  EXPECT_EQ(rows(), "-1|20240102030405");
}

TEST_F(SystemValuesTest, StampWrittenFirstAlsoMakesTheRow) {
  EXPECT_TRUE(WriteZipLogTimeStamp(database_, "s1"));
  EXPECT_EQ(rows(), "null|s1");
  EXPECT_TRUE(WriteZipLogTimeStamp(database_, "s2"));
  EXPECT_EQ(rows(), "null|s2");
}

struct StampCase {
  std::string name;
  std::string stamp;
};

// Gives gtest the case's name for its messages instead of a dump of the struct's bytes.
void PrintTo(const StampCase& c, std::ostream* out) { *out << c.name; }

class ZipLogStampTest : public SystemValuesTest, public ::testing::WithParamInterface<StampCase> {};

TEST_P(ZipLogStampTest, ReadGivesBackWhatWasWritten) {
  // In the Quote case, reading the text back whole shows that its quotes did not end the literal
  // or run as SQL.
  ASSERT_TRUE(WriteZipLogTimeStamp(database_, GetParam().stamp));
  EXPECT_EQ(ReadZipLogTimeStamp(database_), GetParam().stamp);
  // The second write goes through the update of the row the first write created.
  ASSERT_TRUE(WriteZipLogTimeStamp(database_, "next " + GetParam().stamp));
  EXPECT_EQ(ReadZipLogTimeStamp(database_), "next " + GetParam().stamp);
}

INSTANTIATE_TEST_SUITE_P(Stamps, ZipLogStampTest,
                         ::testing::Values(StampCase{"Digits", "20240102030405"},
                                           StampCase{"Quote", "it's'); drop table ovt_user; --"},
                                           StampCase{"Chinese", "二〇二四年"}),
                         testsupport::CaseName<StampCase>);

using testsupport::Exec;

struct ReadCase {
  std::string name;
  std::function<void(Database&)> arrange;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class EmptyStampTest : public SystemValuesTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(EmptyStampTest, ReadAnswersEmpty) {
  // An ASSERT inside arrange returns only from the lambda, so the read below still runs.
  GetParam().arrange(database_);
  EXPECT_EQ(ReadZipLogTimeStamp(database_), "");
}

// The cases cover no row, a row whose stamp is null, no table, and a closed connection.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmptyStampTest,
    ::testing::Values(ReadCase{"NoRow", [](Database&) {}},
                      ReadCase{"NullStamp",
                               [](Database& db) { ASSERT_TRUE(WriteLastLoginUserId(db, 3)); }},
                      ReadCase{"NoTable", [](Database& db) { Exec(db, "DROP TABLE ovt_system"); }},
                      ReadCase{"Closed", [](Database& db) { db.close(); }}),
    testsupport::CaseName<ReadCase>);

TEST_F(SystemValuesTest, WritesFailWithoutTableOrConnection) {
  Exec(database_, "DROP TABLE ovt_system");
  EXPECT_FALSE(WriteLastLoginUserId(database_, 1));
  EXPECT_FALSE(WriteZipLogTimeStamp(database_, "s"));
  // The failed writes must not have created ovt_system again.
  EXPECT_FALSE(Table(database_.getHandle(), "ovt_system", kOvtSystem).exists());

  database_.close();
  EXPECT_FALSE(WriteLastLoginUserId(database_, 1));
  EXPECT_FALSE(WriteZipLogTimeStamp(database_, "s"));
}

TEST_F(SystemValuesTest, FailedStatementIsAnsweredFalse) {
  // A table of that name whose columns do not fit makes the write fail, not throw.
  Exec(database_, "DROP TABLE ovt_system");
  Exec(database_,
       "CREATE TABLE ovt_system (_ID INTEGER PRIMARY KEY, lastLoginUserId INTEGER NOT NULL)");
  // The table has no row and no zipLogTimeStamp column, so the insert of the new row cannot run.
  EXPECT_FALSE(WriteZipLogTimeStamp(database_, "s"));
  // No row was added, so the read finds no first row and answers empty.
  EXPECT_EQ(ReadZipLogTimeStamp(database_), "");
}

}  // namespace
}  // namespace sql
