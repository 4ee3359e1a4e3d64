/*
 * Tests how a Record built over a FieldSet turns its values into SQL insert, values and update
 * texts, and how it remembers which fields were set. An insert names every column and writes null
 * for the key and for each field never set. An update writes only the fields set since
 * construction and selects the row by _ID. A missing key value is reported as an error instead of
 * yielding an update with no condition. Unknown field names make every setter report an error,
 * while getValue returns a null pointer for them.
 */
#include "db/record.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "db/field_set.h"
#include "db/record_set.h"
#include "tests/support/sql_error.h"
#include "tests/support/temp_database.h"

namespace sql {
namespace {

// The key entry comes first and becomes the _ID column that leads each insert text below; the end
// entry closes the list.
const Field kPlaylist[] = {
    Field(FieldUse::kKey),
    Field("playListId", FieldType::kText, kNotNull),
    Field("playListName", FieldType::kText, kNotNull),
    Field(FieldUse::kEnd),
};

// One column of each value type, so the values text shows each encoding: integers bare, reals with
// eight decimals, booleans as 1 or 0, text in quotes.
const Field kScores[] = {
    Field(FieldUse::kKey),
    Field("unitId", FieldType::kInteger, kNotNull),
    Field("fraction", FieldType::kReal),
    Field("isReady", FieldType::kBoolean),
    Field("taskTime", FieldType::kText),
    Field(FieldUse::kEnd),
};

TEST(RecordTest, InsertWritesNullKeyAndUnsetFields) {
  FieldSet fields(kPlaylist);
  Record record(fields);
  record.setString("playListId", "a");
  record.setString("playListName", "b");
  // The key is never set, so it is written as null; SQLite then picks the rowid of an INTEGER
  // PRIMARY KEY itself.
  EXPECT_EQ(record.toSqlInsert("ovt_playlist"),
            "insert into ovt_playlist (_ID, playListId, playListName) values (null, 'a', 'b')");

  Record partial(fields);
  partial.setString("playListName", "it's");
  // The single quote in it's is doubled inside the literal, and the unset playListId is still
  // named and written as null rather than left out.
  EXPECT_EQ(partial.toSqlInsert("ovt_playlist"),
            "insert into ovt_playlist (_ID, playListId, playListName) values (null, null, "
            "'it''s')");
}

TEST(RecordTest, InsertOfEveryType) {
  FieldSet fields(kScores);
  Record record(fields);
  record.setInteger("unitId", 12);
  record.setDouble("fraction", 0.5);
  record.setBool("isReady", true);
  record.setString("taskTime", "20240101120000");
  // 0.5 comes out as 0.50000000 and true as 1.
  EXPECT_EQ(record.toSqlValues(), "null, 12, 0.50000000, 1, '20240101120000'");
}

TEST(RecordTest, UpdateOfAFullySetRecordNamesEveryColumn) {
  FieldSet fields(kScores);
  Record record(fields);
  record.setInteger("_ID", 7);
  record.setInteger("unitId", 1);
  record.setDouble("fraction", 2);
  record.setBool("isReady", false);
  record.setString("taskTime", "x");
  // Setting _ID supplies the where condition; the key is not repeated among the set columns, and
  // the real 2 is written as 2.00000000.
  EXPECT_EQ(record.toSqlUpdate("T"),
            "update T set unitId=1, fraction=2.00000000, isReady=0, taskTime='x' where _ID = 7");
}

TEST(RecordTest, UpdateWritesOnlyTheFieldsSet) {
  FieldSet fields(kScores);
  Record record(fields);
  record.setInteger("_ID", 7);
  EXPECT_EQ(record.toSqlUpdate("T"), "");  // nothing to write

  // setNull counts as setting the field, so the column is written as null instead of being
  // skipped.
  record.setNull("taskTime");
  EXPECT_EQ(record.toSqlUpdate("T"), "update T set taskTime=null where _ID = 7");
  record.setInteger("unitId", 3);
  // Columns follow definition order, not the order they were set: unitId was set after taskTime
  // but comes first.
  EXPECT_EQ(record.toSqlUpdate("T"), "update T set unitId=3, taskTime=null where _ID = 7");
}

TEST(RecordTest, UpdateOfANewRecordMatchesNoRow) {
  FieldSet fields(kPlaylist);
  Record record(fields);
  record.setString("playListId", "a");
  // The new record's key exists but holds null, so the condition becomes _ID = null, which SQLite
  // never finds true; the update changes no row rather than reporting an error.
  EXPECT_EQ(record.toSqlUpdate("ovt_playlist"),
            "update ovt_playlist set playListId='a' where _ID = null");
}

// Fields without a key, and a key after a column that a one-column row holds no value for.
const Field kNoKey[] = {
    Field("name", FieldType::kText),
    Field("count", FieldType::kInteger),
    Field(FieldUse::kEnd),
};
const Field kKeyLast[] = {
    Field("name", FieldType::kText),
    Field(FieldUse::kKey),
    Field(FieldUse::kEnd),
};

// Without a key value the update would have no condition and overwrite every row.
TEST(RecordTest, UpdateWithoutAKeyValueThrows) {
  FieldSet noKey(kNoKey);
  Record built(noKey);
  EXPECT_EQ(built.toSqlUpdate("T"), "");  // nothing to write, so no condition is needed

  testsupport::TempDatabase db;
  RecordSet rows(db.handle(), kKeyLast);
  // The query yields one column, so the row gets name 'x' and its key, defined second, gets no
  // value.
  ASSERT_TRUE(rows.query("select 'x'"));
  ASSERT_EQ(rows.count(), 1);

  // A record whose definition has no key and a record read from a row that lacks the key both
  // report the same error once a field is set.
  for (Record* record : {&built, rows.getRecord(0)}) {
    record->setString("name", "y");
    EXPECT_EQ(testsupport::SqlErrorOf([&] { record->toSqlUpdate("T"); }),
              "Record::toSqlUpdate: no key value for 'T'");
  }
}

TEST(RecordTest, CopyKeepsValuesAndWhatWasSet) {
  FieldSet fields(kPlaylist);
  Record record(fields);
  record.setInteger("_ID", 3);
  record.setString("playListName", "n");
  // The copy carries the set flags as well as the values: only playListName, not the unset
  // playListId, appears in its update.
  Record copy = record;
  EXPECT_EQ(copy.toSqlUpdate("p"), "update p set playListName='n' where _ID = 3");
}

TEST(RecordTest, UnknownFieldNames) {
  FieldSet fields(kPlaylist);
  Record record(fields);
  // playlistid differs from playListId only in case; each setter still fails to find it, so the
  // lookup is case-sensitive.
  const std::function<void()> setters[] = {
      [&] { record.setNull("playlistid"); },       [&] { record.setString("playlistid", "x"); },
      [&] { record.setInteger("playlistid", 1); }, [&] { record.setDouble("playlistid", 1.0); },
      [&] { record.setBool("playlistid", true); },
  };
  for (const auto& set : setters) {
    EXPECT_EQ(testsupport::SqlErrorOf(set), "Record::fieldByName: field 'playlistid' not found");
  }
  // The getter reports no error but returns a null pointer; the failed setters left nothing set,
  // so the update text stays empty.
  EXPECT_EQ(record.getValue("playlistid"), nullptr);
  EXPECT_EQ(record.toSqlUpdate("p"), "");
}

TEST(RecordTest, NewRecordValues) {
  FieldSet fields(kPlaylist);
  Record record(fields);
  // A new record's key value exists but is null.
  ASSERT_NE(record.getKeyValue(), nullptr);
  EXPECT_TRUE(record.getKeyValue()->isNull());
  record.setString("playListId", "p1");
  EXPECT_EQ(record.getValue("playListId")->asString(), "p1");
  EXPECT_TRUE(record.getValue("playListName")->isNull());

  // An empty FieldSet has no key, so getKeyValue returns a null pointer and the values text is
  // empty.
  FieldSet empty;
  Record bare(empty);
  EXPECT_EQ(bare.getKeyValue(), nullptr);
  EXPECT_EQ(bare.toSqlValues(), "");
}

}  // namespace
}  // namespace sql
