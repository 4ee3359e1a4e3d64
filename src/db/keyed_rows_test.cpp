#include "db/keyed_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/record_set.h"
#include "tests/support/sql_error.h"
#include "tests/support/temp_database.h"

namespace sql {
namespace {

const Field kItems[] = {
    Field(FieldUse::kKey),
    Field("n", FieldType::kInteger),
    Field("t", FieldType::kText),
    Field("z", FieldType::kInteger),
    Field("r", FieldType::kReal),
    Field("u", FieldType::kUndefined),  // no declared type: no affinity
    Field(FieldUse::kEnd),
};

class KeyedRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Table(db_.handle(), "items", kItems).create();
    // Stored values of every kind a key column may meet, written as SQL stores them.
    testsupport::Exec(db_.database(),
                      "insert into items (n, t, z, r, u) values "
                      "(5, '5', null, 5.0, 5),"
                      "(5, 'a''b', 0, 5.5, '5'),"
                      "(6, '05', 1, null, 5.0),"
                      "('abc', '6', null, 6, X'35'),"
                      "(-1, '\xC4\xE3', 0, -0.0, null),"
                      "(9223372036854775807, '', 2, 1e300, 'x'),"
                      "(5, '5', null, 5.0, 5)");
  }

  // The _ID of the first row "select * from items where <where>" loads, as the savers found
  // their rows before.
  std::optional<int64_t> firstWhere(const std::string& where) {
    Table items(db_.handle(), "items", kItems);
    items.open(where);
    if (items.recordCount() == 0) return std::nullopt;
    return items.getTopRecord()->getKeyValue()->asInteger();
  }

  testsupport::TempDatabase db_;
};

struct KeyedRowsCase {
  std::vector<KeyedRows::Column> columns;
  KeyedRows::Key key;
  std::string where;
};

TEST_F(KeyedRowsTest, FindsTheRowTheWhereTextLoadsFirst) {
  const int64_t big = 9223372036854775807;
  const KeyedRowsCase cases[] = {
      {{{"n"}}, {5}, "n == 5"},  // rows 1, 2 and 7: the lowest _ID
      {{{"n"}}, {6}, "n == 6"},
      {{{"n"}}, {7}, "n == 7"},
      {{{"n"}}, {-1}, "n == -1"},
      {{{"n"}}, {big}, "n == 9223372036854775807"},
      {{{"n"}}, {0}, "n == 0"},  // a text in an integer column is no number
      // A number compared with a text column is compared as its decimal text.
      {{{"t"}}, {5}, "t == 5"},
      {{{"t"}}, {6}, "t == 6"},
      {{{"t"}}, {std::string("a'b")}, "t == 'a''b'"},
      {{{"t"}}, {std::string("05")}, "t == '05'"},
      {{{"t"}}, {std::string("\xC4\xE3")}, "t == '\xC4\xE3'"},
      {{{"t"}}, {std::string("")}, "t == ''"},
      {{{"t"}}, {std::string("A'B")}, "t == 'A''B'"},
      {{{"z"}}, {0}, "z == 0"},
      {{{"z", true}}, {0}, "(z == 0 OR z IS NULL)"},
      {{{"z", true}}, {1}, "z == 1"},
      {{{"z", true}}, {2}, "z == 2"},
      // Reals equal to a whole number match it.
      {{{"r"}}, {5}, "r == 5"},
      {{{"r"}}, {6}, "r == 6"},
      {{{"r"}}, {0}, "r == 0"},
      // Without affinity nothing is converted: 5 and 5.0 match 5, '5' and X'35' do not.
      {{{"u"}}, {5}, "u == 5"},
      {{{"u"}}, {std::string("5")}, "u == '5'"},
      {{{"u"}}, {std::string("x")}, "u == 'x'"},
      {{{"n"}, {"t"}}, {5, std::string("a'b")}, "n == 5 AND t == 'a''b'"},
      {{{"n"}, {"z", true}}, {5, 0}, "n == 5 AND (z == 0 OR z IS NULL)"},
      {{{"n"}, {"z"}}, {6, 0}, "n == 6 AND z == 0"},
  };
  for (const KeyedRowsCase& c : cases) {
    SCOPED_TRACE(c.where);
    Table items(db_.handle(), "items", kItems);
    KeyedRows rows(items, c.columns);
    EXPECT_EQ(rows.find(c.key), firstWhere(c.where));
  }
}

TEST_F(KeyedRowsTest, RowsWrittenThroughItAreFound) {
  Table items(db_.handle(), "items", kItems);
  KeyedRows rows(items, {{"n"}});
  auto addText = [&](const std::string& n) {
    Record row(items.fields());
    row.setString("n", n);
    items.addRecord(&row);
    rows.inserted(items.lastInsertId(), row);
  };
  auto add = [&](int64_t n) {
    Record row(items.fields());
    row.setInteger("n", n);
    items.addRecord(&row);
    rows.inserted(items.lastInsertId(), row);
    return items.lastInsertId();
  };
  auto setN = [&](int64_t id, int64_t foundBy, int64_t n) {
    items.openRow(id);
    Record* row = items.getTopRecord();
    row->setInteger("n", n);
    items.updateRecord(row);
    rows.updated(id, {foundBy}, *row);
  };
  auto expectAsWhere = [&](int64_t n) {
    EXPECT_EQ(rows.find({n}), firstWhere("n == " + std::to_string(n))) << n;
  };

  expectAsWhere(5);  // reads the table
  const int64_t added = add(40);
  expectAsWhere(40);
  EXPECT_EQ(rows.find({40}), added);
  add(40);  // a second row of a key: the first stays first
  add(5);
  expectAsWhere(40);
  expectAsWhere(5);

  addText(" 42");  // stored as the number 42 by the column's affinity
  expectAsWhere(42);

  setN(1, 5, 5);  // the key column written with its own value
  expectAsWhere(5);
  setN(1, 5, 41);  // the first row of 5 moves away: the next row of 5 comes first
  expectAsWhere(5);
  expectAsWhere(41);
  setN(*rows.find({40}), 40, 5);
  expectAsWhere(5);
  expectAsWhere(40);
}

TEST_F(KeyedRowsTest, AMissingTableOrColumnFailsAsTheSelectDid) {
  Table missing(db_.handle(), "nope", kItems);
  KeyedRows byN(missing, {{"n"}});
  EXPECT_EQ(testsupport::SqlErrorOf([&] { byN.find({1}); }),
            "RecordSet::query: no such table: nope");
  Table items(db_.handle(), "items", kItems);
  KeyedRows byOther(items, {{"other"}});
  EXPECT_EQ(testsupport::SqlErrorOf([&] { byOther.find({1}); }),
            "RecordSet::query: no such column: other");
}

}  // namespace
}  // namespace sql
