/*
 * Tests Table against a temporary database that the fixture opens, in which SetUp creates table
 * "results" from kResults. Each test builds short-lived Tables on db_.handle(), writes through
 * addRecord, updateRecord or raw query text, and checks the outcome through a second Table, a
 * RecordSet or the CREATE text stored in sqlite_master. The tests cover table creation, positional
 * typing of loaded rows, where and order texts, thrown errors, deletes, column tests, views,
 * counts, values that look like SQL, and updates that write only the columns set, including from
 * two threads at once.
 */
#include "db/table.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "db/exception.h"
#include "db/record_set.h"
#include "db/sql_text.h"
#include "tests/support/sql_error.h"
#include "tests/support/temp_database.h"

namespace sql {
namespace {

// One key field and two columns; the key is written as "_ID INTEGER PRIMARY KEY" in the
// definition.
const Field kSystem[] = {
    Field(FieldUse::kKey),
    Field("lastLoginUserId", FieldType::kInteger),
    Field("zipLogTimeStamp", FieldType::kText),
    Field(FieldUse::kEnd),
};

// kNotNull adds NOT NULL to a column's definition, as the stored CREATE text below shows; the
// boolean column is declared INTEGER.
const Field kResults[] = {
    Field(FieldUse::kKey),
    Field("resultUuid", FieldType::kText, kNotNull),
    Field("objId", FieldType::kInteger, kNotNull),
    Field("fraction", FieldType::kReal, kNotNull),
    Field("isReady", FieldType::kBoolean, kNotNull),
    Field("sendData", FieldType::kText),
    Field(FieldUse::kEnd),
};

class TableTest : public ::testing::Test {
 protected:
  // Adds a result row and answers its _ID.
  int64_t addResult(const std::string& uuid, int64_t obj_id, double fraction = 0.0) {
    // Every NOT NULL column is set, otherwise the insert would fail.
    Table results(db_.handle(), "results", kResults);
    Record record(results.fields());
    record.setString("resultUuid", uuid);
    record.setInteger("objId", obj_id);
    record.setDouble("fraction", fraction);
    record.setBool("isReady", false);
    results.addRecord(&record);
    // Reads the row back by its uuid to learn its _ID, so the uuids in one test must differ;
    // otherwise whichever matching row comes first is returned.
    results.open("resultUuid = " + SqlTextLiteral(uuid));
    return results.getTopRecord()->getKeyValue()->asInteger();
  }

  // The stored CREATE text of a table or view.
  std::string storedSql(const std::string& name) {
    const Field sql_column[] = {Field("sql", FieldType::kText), Field(FieldUse::kEnd)};
    RecordSet rows(db_.handle(), sql_column);
    rows.query("select sql from sqlite_master where name = " + SqlTextLiteral(name));
    // Empty when nothing is named so, for example a table that does not exist.
    return rows.count() == 1 ? rows.getRecord(0)->getValue("sql")->asString() : "";
  }

  void SetUp() override {
    ASSERT_TRUE(db_.database().isOpen());
    Table results(db_.handle(), "results", kResults);
    results.query("PRAGMA synchronous = OFF");  // speed only
    // Every test starts with an empty "results" table.
    results.create();
  }

  testsupport::TempDatabase db_;
};

TEST_F(TableTest, CreateRunsTheDefinition) {
  Table system(db_.handle(), "ovt_system", kSystem);
  EXPECT_EQ(system.getDefinitionSql(),
            "CREATE TABLE ovt_system (_ID INTEGER PRIMARY KEY, lastLoginUserId INTEGER, "
            "zipLogTimeStamp TEXT)");
  EXPECT_FALSE(system.exists());
  EXPECT_TRUE(system.create());
  EXPECT_TRUE(system.exists());
  EXPECT_EQ(storedSql("ovt_system"), system.getDefinitionSql());
}

TEST_F(TableTest, CreateLeavesAnExistingTableAsItIs) {
  // A Table without a definition, used here only to run raw text.
  Table other(db_.handle(), "ovt_system", nullptr);
  other.query("CREATE TABLE ovt_system (_ID INTEGER PRIMARY KEY)");
  Table system(db_.handle(), "ovt_system", kSystem);
  // True although nothing ran: the existing table keeps its own definition.
  EXPECT_TRUE(system.create());
  EXPECT_EQ(storedSql("ovt_system"), "CREATE TABLE ovt_system (_ID INTEGER PRIMARY KEY)");
}

TEST_F(TableTest, RowsComeBackTypedByPosition) {
  Table results(db_.handle(), "results", kResults);
  Record record(results.fields());
  record.setString("resultUuid", "u-1");
  record.setInteger("objId", -5);
  record.setDouble("fraction", 87.25);
  record.setBool("isReady", true);
  ASSERT_TRUE(results.addRecord(&record));

  ASSERT_TRUE(results.open());
  ASSERT_EQ(results.recordCount(), 1);
  Record* row = results.getTopRecord();
  // The first row of an empty table gets _ID 1.
  EXPECT_EQ(row->getKeyValue()->asInteger(), 1);  // assigned by SQLite
  EXPECT_EQ(row->getValue("resultUuid")->asString(), "u-1");
  EXPECT_EQ(row->getValue("objId")->asInteger(), -5);
  EXPECT_EQ(row->getValue("fraction")->asDouble(), 87.25);
  EXPECT_TRUE(row->getValue("isReady")->asBool());
  // The type comes from the field at that position, not from the stored INTEGER.
  EXPECT_EQ(row->getValue("isReady")->type(), FieldType::kBoolean);

  // An unset column comes back as a null value, typed by its field, that reads as "" and 0.
  const Value* send_data = row->getValue("sendData");
  ASSERT_NE(send_data, nullptr);
  EXPECT_TRUE(send_data->isNull());
  EXPECT_EQ(send_data->type(), FieldType::kText);
  EXPECT_EQ(send_data->asString(), "");
  EXPECT_EQ(send_data->asInteger(), 0);
  EXPECT_EQ(results.getRecord(1), nullptr);
  EXPECT_EQ(results.getRecord(-1), nullptr);
}

TEST_F(TableTest, OpenWithConditionAndOrder) {
  // Rows a, b and c get _IDs 1 to 3 with objId 3, 1 and 2.
  addResult("a", 3);
  addResult("b", 1);
  addResult("c", 2);
  Table results(db_.handle(), "results", kResults);

  struct Case {
    std::string where, order;
    std::vector<std::string> uuids;
  };
  // Without an order text the rows come back in _ID order; the leading blank in " objId DESC"
  // shows that the order text is used verbatim; objId < 3 keeps b(1) and c(2), which DESC returns
  // as c then b.
  const Case cases[] = {
      {"", "", {"a", "b", "c"}},
      {"objId > 1", "", {"a", "c"}},
      {"", "objId", {"b", "c", "a"}},
      {"objId < 3", " objId DESC", {"c", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where + "|" + c.order);
    ASSERT_TRUE(results.open(c.where, c.order));
    std::vector<std::string> uuids;
    for (int i = 0; i < results.recordCount(); ++i) {
      uuids.push_back(results.getRecord(i)->getValue("resultUuid")->asString());
    }
    EXPECT_EQ(uuids, c.uuids);
  }
}

// Columns are matched to fields by position: the third column b ('x') lands in zipLogTimeStamp,
// and the extra column has no field to be read by.
TEST_F(TableTest, RowsWiderOrNarrowerThanTheDefinition) {
  Table wide(db_.handle(), "wide", kSystem);
  wide.query("CREATE TABLE wide (_ID INTEGER PRIMARY KEY, a INTEGER, b TEXT, extra TEXT)");
  wide.query("INSERT INTO wide VALUES (1, 5, 'x', 'more')");
  wide.open();
  ASSERT_EQ(wide.recordCount(), 1);
  EXPECT_EQ(wide.getTopRecord()->getValue("zipLogTimeStamp")->asString(), "x");
  EXPECT_EQ(wide.getTopRecord()->getValue("extra"), nullptr);

  Table narrow(db_.handle(), "narrow", kSystem);
  narrow.query("CREATE TABLE narrow (_ID INTEGER PRIMARY KEY, a INTEGER)");
  narrow.query("INSERT INTO narrow VALUES (1, 5)");
  narrow.open();
  // The only non-key column, a=5, fills lastLoginUserId; the last field gets no value at all.
  Record* row = narrow.getTopRecord();
  EXPECT_EQ(row->getValue("lastLoginUserId")->asInteger(), 5);
  EXPECT_EQ(row->getValue("zipLogTimeStamp"), nullptr);
  row->setString("zipLogTimeStamp", "ignored");  // no value there: nothing changes
  EXPECT_EQ(row->getValue("zipLogTimeStamp"), nullptr);
}

TEST_F(TableTest, FailingStatementsThrowSqliteText) {
  addResult("a", 1);
  Table results(db_.handle(), "results", kResults);
  results.open();
  ASSERT_EQ(results.recordCount(), 1);
  // A failed query throws and also drops the rows loaded earlier.
  EXPECT_EQ(testsupport::SqlErrorOf([&] { results.query("select * from nope"); }),
            "RecordSet::query: no such table: nope");
  EXPECT_EQ(results.recordCount(), 0);  // the rows loaded before are gone

  // A Table on a missing table throws on each kind of statement.
  Table missing(db_.handle(), "nope", kResults);
  EXPECT_THROW(missing.open(), Exception);
  EXPECT_THROW(missing.deleteRecords("objId = 1"), Exception);
  Record record(missing.fields());
  EXPECT_THROW(missing.addRecord(&record), Exception);
}

TEST_F(TableTest, NoRecordRunsNothing) {
  Table missing(db_.handle(), "nope", kResults);
  // A null record is refused before any statement runs, so the missing table raises nothing.
  EXPECT_FALSE(missing.addRecord(nullptr));
  EXPECT_FALSE(missing.updateRecord(nullptr));
}

// An update without a key value would have no condition and overwrite every row.
TEST_F(TableTest, UpdateOfAKeylessTableThrowsAndWritesNoRow) {
  // No kKey field; the two-value insert below shows the table has just these two columns.
  const Field noKey[] = {
      Field("name", FieldType::kText),
      Field("count", FieldType::kInteger),
      Field(FieldUse::kEnd),
  };
  Table plain(db_.handle(), "plain", noKey);
  plain.create();
  plain.query("insert into plain values ('a', 1), ('b', 2)");
  plain.open();
  ASSERT_EQ(plain.recordCount(), 2);
  plain.getTopRecord()->setInteger("count", 9);
  EXPECT_EQ(testsupport::SqlErrorOf([&] { plain.updateRecord(plain.getTopRecord()); }),
            "Record::toSqlUpdate: no key value for 'plain'");

  // No row holds count 9, so nothing was written.
  plain.open("count = 9");
  EXPECT_EQ(plain.recordCount(), 0);
}

TEST_F(TableTest, TruncateAndDeleteRecords) {
  addResult("a", 1);
  addResult("b", 2);
  addResult("c", 2);
  Table results(db_.handle(), "results", kResults);
  results.open();
  ASSERT_EQ(results.recordCount(), 3);

  // Two rows have objId 2; the other Table sees the one row that is left.
  EXPECT_TRUE(results.deleteRecords("objId = 2"));
  EXPECT_EQ(results.recordCount(), 3);  // loaded rows stay
  Table check(db_.handle(), "results", kResults);
  check.open();
  EXPECT_EQ(check.recordCount(), 1);

  // Unlike deleteRecords, truncate also drops the loaded rows.
  EXPECT_TRUE(results.truncate());
  EXPECT_EQ(results.recordCount(), 0);
  check.open();
  EXPECT_EQ(check.recordCount(), 0);
}

TEST_F(TableTest, ColumnsAreTestedBySubstringAndAddedLast) {
  Table results(db_.handle(), "results", kResults);
  const struct {
    const char* column;
    bool found;
  } before[] = {{"sendData", true}, {"senddata", true}, {"send", true}, {"isUploaded", false}};
  for (const auto& c : before) EXPECT_EQ(results.hasColumn(c.column), c.found) << c.column;

  // The new column is appended to the end of the stored CREATE text.
  results.addColumn(Field("isUploadedWav", FieldType::kInteger));
  EXPECT_EQ(storedSql("results"),
            "CREATE TABLE results (_ID INTEGER PRIMARY KEY, resultUuid TEXT NOT NULL, objId "
            "INTEGER NOT NULL, fraction REAL NOT NULL, isReady INTEGER NOT NULL, sendData TEXT, "
            "isUploadedWav INTEGER)");
  EXPECT_TRUE(results.hasColumn("isUploaded"));  // a substring of isUploadedWav
  // False for a table that does not exist.
  EXPECT_FALSE(Table(db_.handle(), "nope", kResults).hasColumn("sendData"));
  // Adding a column that already exists throws.
  EXPECT_THROW(results.addColumn(Field("sendData", FieldType::kText)), Exception);
}

TEST_F(TableTest, Views) {
  const std::string ready = "SELECT * FROM results WHERE isReady == 1";
  Table view(db_.handle(), "ready_view", kResults);
  EXPECT_FALSE(view.viewExists());
  // The view does not exist yet, so dropView throws and createView is never reached.
  EXPECT_EQ(testsupport::SqlErrorOf([&] { view.recreateView(ready); }),
            "RecordSet::query: no such view: ready_view");
  EXPECT_FALSE(view.viewExists());  // created nothing

  EXPECT_TRUE(view.createView(ready));
  EXPECT_TRUE(view.viewExists());
  EXPECT_FALSE(view.exists());  // a view is no table
  EXPECT_EQ(storedSql("ready_view"), "CREATE VIEW ready_view AS " + ready);
  // A match on the stored text: "isready" appears in the WHERE clause, objId only after the view
  // is recreated.
  EXPECT_TRUE(view.viewHasColumn("isready"));
  EXPECT_FALSE(view.viewHasColumn("objId"));
  // Creating an existing view throws.
  EXPECT_THROW(view.createView(ready), Exception);

  EXPECT_TRUE(view.recreateView(ready + " AND objId > 1"));
  EXPECT_TRUE(view.viewHasColumn("objId"));

  int64_t id = addResult("a", 2);
  Table results(db_.handle(), "results", kResults);
  results.open();
  // Sets isReady and writes it back, so that the row with objId 2 enters the view.
  results.getTopRecord()->setBool("isReady", true);
  results.updateRecord(results.getTopRecord());
  ASSERT_TRUE(view.openView("objId = 2", "_ID"));
  ASSERT_EQ(view.recordCount(), 1);
  EXPECT_EQ(view.getTopRecord()->getKeyValue()->asInteger(), id);

  EXPECT_TRUE(view.dropView());
  EXPECT_FALSE(view.viewExists());
}

TEST_F(TableTest, CountIsReadAsAnIntegerField) {
  addResult("a", 1);
  addResult("b", 1);
  // A RecordSet on kResults: count(*)'s single column lands at position 0, the key field, and is
  // typed by it.
  RecordSet rows(db_.handle(), kResults);
  rows.query("select count(*) from results");
  ASSERT_NE(rows.firstValue(), nullptr);
  EXPECT_EQ(rows.firstValue()->asString(), "2");
  EXPECT_EQ(rows.firstValue()->type(), FieldType::kInteger);

  rows.query("select * from results where objId = 9");
  // No row means no first value.
  EXPECT_EQ(rows.firstValue(), nullptr);
}

// Values from pages, the server or files must not change the shape of a statement.
TEST_F(TableTest, ValuesNeverBecomeStatements) {
  const std::string hostile = "1; DROP TABLE results";
  Table results(db_.handle(), "results", kResults);
  Record record(results.fields());
  record.setString("resultUuid", "x");
  // A text in an INTEGER column is stored as the text itself, as the read-back below shows.
  record.setString("objId", hostile);
  record.setString("fraction", "0) ; DELETE FROM results; --");
  record.setBool("isReady", true);
  ASSERT_TRUE(results.addRecord(&record));
  ASSERT_TRUE(results.exists());

  results.open();
  ASSERT_EQ(results.recordCount(), 1);
  EXPECT_EQ(results.getTopRecord()->getValue("objId")->asString(), hostile);

  addResult("y", 1);
  results.open("resultUuid = 'x'");
  results.getTopRecord()->setString("isReady", "1 WHERE 1=1; DROP TABLE results");
  // The text is stored as a value; the table survives, and no row count changes.
  results.updateRecord(results.getTopRecord());
  ASSERT_TRUE(results.exists());

  // SqlTextLiteral makes the whole text a single literal, which matches no uuid.
  results.open("resultUuid = " + SqlTextLiteral("x' OR '1'='1"));
  EXPECT_EQ(results.recordCount(), 0);
  results.open();
  // Rows x and y are both still there.
  EXPECT_EQ(results.recordCount(), 2);
}

// Two writers read the same row, then each changes its own column: neither write may
// restore the column the other one changed.
TEST_F(TableTest, UpdatesOfDifferentColumnsKeepEachOther) {
  // Both Tables read the same row before either writes; each then sets and writes a different
  // column.
  int64_t id = addResult("a", 1, 0.5);
  const std::string where = "_ID = " + std::to_string(id);
  Table first(db_.handle(), "results", kResults);
  Table second(db_.handle(), "results", kResults);
  first.open(where);
  second.open(where);

  first.getTopRecord()->setInteger("objId", 10);
  first.updateRecord(first.getTopRecord());
  second.getTopRecord()->setDouble("fraction", 99.5);
  second.updateRecord(second.getTopRecord());
  // The record still writes only objId, its own set field, so it leaves fraction at 99.5.
  EXPECT_TRUE(first.updateRecord(first.getTopRecord()));  // again: objId only

  Table check(db_.handle(), "results", kResults);
  check.open(where);
  EXPECT_EQ(check.getTopRecord()->getValue("objId")->asInteger(), 10);
  EXPECT_EQ(check.getTopRecord()->getValue("fraction")->asDouble(), 99.5);

  // A record read and written back unchanged writes nothing.
  Table stale(db_.handle(), "results", kResults);
  stale.open(where);
  // Sets objId to 11 on every row after stale read it.
  Table(db_.handle(), "results", kResults).query("update results set objId = 11");
  // Nothing was set on stale's row, so nothing is written and objId stays 11.
  EXPECT_TRUE(stale.updateRecord(stale.getTopRecord()));
  check.open(where);
  EXPECT_EQ(check.getTopRecord()->getValue("objId")->asInteger(), 11);
}

// Each thread reads, increments and writes only its own column 200 times, each time through a new
// Table on the shared handle; because the other column is never written back, both reach 200.
TEST_F(TableTest, ConcurrentWritersOfDifferentColumnsLoseNoUpdate) {
  int64_t id = addResult("a", 0, 0.0);
  const std::string where = "_ID = " + std::to_string(id);
  constexpr int kRounds = 200;
  auto writer = [&](const char* column) {
    for (int i = 0; i < kRounds; ++i) {
      Table results(db_.handle(), "results", kResults);
      results.open(where);
      Record* row = results.getTopRecord();
      row->setInteger(column, row->getValue(column)->asInteger() + 1);
      results.updateRecord(row);
    }
  };
  std::thread a(writer, "objId");
  std::thread b(writer, "fraction");
  a.join();
  b.join();

  Table check(db_.handle(), "results", kResults);
  check.open(where);
  EXPECT_EQ(check.getTopRecord()->getValue("objId")->asInteger(), kRounds);
  // fraction holds the whole numbers written by setInteger, read back as integers.
  EXPECT_EQ(check.getTopRecord()->getValue("fraction")->asInteger(), kRounds);
}

}  // namespace
}  // namespace sql
