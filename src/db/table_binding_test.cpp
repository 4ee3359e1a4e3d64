// Table::addRecord and updateRecord bind their values to kept statements; what they store must
// be what running Record::toSqlInsert and toSqlUpdate stores, value and type alike.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "db/record_set.h"
#include "db/statement.h"
#include "db/table.h"
#include "tests/support/sql_error.h"
#include "tests/support/temp_database.h"

namespace sql {
namespace {

// One column of each declared type, and one without (no affinity).
const Field kMixed[] = {
    Field(FieldUse::kKey),           Field("i", FieldType::kInteger),
    Field("r", FieldType::kReal),    Field("t", FieldType::kText),
    Field("b", FieldType::kBoolean), Field("u", FieldType::kUndefined),
    Field(FieldUse::kEnd),
};
// The non-key columns of kMixed, in order; every case is applied to each of them, and rowsOf reads
// them in this order.
const char* const kMixedColumns[] = {"i", "r", "t", "b", "u"};

// A label for SCOPED_TRACE and a setter that writes one value into whichever column it is given,
// so a single case runs against every column.
struct BindingCase {
  std::string label;
  std::function<void(Record&, const std::string&)> set;
};

// The text is captured by value, so the setter stays valid after the argument is gone; setString
// leaves it to the column's affinity what type the stored value gets.
BindingCase TextCase(const std::string& label, const std::string& text) {
  return {label, [text](Record& row, const std::string& column) { row.setString(column, text); }};
}

// Texts near the edge of SQLite's numeric conversion or of quoting, then values from the typed
// setters; both tests take a fresh copy.
std::vector<BindingCase> BindingCases() {
  std::vector<BindingCase> cases = {
      TextCase("quotes", "it's 'quoted' ''twice''"),
      TextCase("binary-looking bytes", "\x01\x02\x7F\x80\xA0\xFE\xFF\\%_"),
      TextCase("GBK", "\xC4\xE3\xBA\xC3 \xD5\\"),  // the second byte of the last is a backslash
      TextCase("empty", ""),
      TextCase("blanks around a number", " 5 "),
      TextCase("leading zeros", "007"),
      TextCase("minus zero", "-0"),
      TextCase("plus", "+5"),
      TextCase("trailing point", "1."),
      TextCase("leading point", ".5"),
      TextCase("exponent", "1e5"),
      TextCase("negative exponent", "-1.5E-3"),
      TextCase("as setDouble writes", "85.50000000"),
      TextCase("overflowing exponent", "1e400"),
      TextCase("largest integer", "9223372036854775807"),
      TextCase("beyond 64 bits", "9223372036854775808"),
      TextCase("smallest integer", "-9223372036854775808"),
      TextCase("below 64 bits", "-9223372036854775809"),
      TextCase("digits then letters", "12abc"),
      TextCase("hexadecimal", "0x10"),
      TextCase("inf", "inf"),
      TextCase("a zero byte", std::string("a\0b", 3)),
      {"setInteger", [](Record& row, const std::string& c) { row.setInteger(c, -42); }},
      {"setInteger min",
       [](Record& row, const std::string& c) {
         // The one int64_t whose negation overflows.
         row.setInteger(c, std::numeric_limits<int64_t>::min());
       }},
      {"setDouble", [](Record& row, const std::string& c) { row.setDouble(c, 0.1); }},
      {"setDouble negative zero",
       [](Record& row, const std::string& c) { row.setDouble(c, -0.0); }},
      {"setDouble huge", [](Record& row, const std::string& c) { row.setDouble(c, 1e300); }},
      {"setBool", [](Record& row, const std::string& c) { row.setBool(c, true); }},
      {"setNull", [](Record& row, const std::string& c) { row.setNull(c); }},
  };
  return cases;
}

class TableBindingTest : public ::testing::Test {
 protected:
  // Both tables get the same definition, so the text path and the bound path write into identical
  // columns.
  void SetUp() override {
    Table(db_.handle(), "viaText", kMixed).create();
    Table(db_.handle(), "viaBinding", kMixed).create();
  }

  // Each row of a table as "_ID:type:value" per column, reals in full.
  std::string rowsOf(const std::string& table) {
    // Each column adds "type:value" to one text per row; typeof separates a text '5' from an
    // integer 5, reals print with 17 significant digits so that a last-bit difference shows, and
    // quote() marks texts and blobs apart.
    std::string select = "select _ID";
    for (const char* column : kMixedColumns) {
      const std::string c = column;
      select += " || ':' || typeof(" + c + ") || ':' || case typeof(" + c +
                ") when 'real' then printf('%!.17g', " + c + ") else quote(" + c + ") end";
    }
    // The select yields one column aliased x, read into this single text field.
    const Field line[] = {Field("x", FieldType::kText), Field(FieldUse::kEnd)};
    RecordSet rows(db_.handle(), line);
    // Ordering by _ID lines the two tables up row for row, since both receive their rows in the
    // same order.
    rows.query(select + " as x from " + table + " order by _ID");
    std::string out;
    for (int i = 0; i < rows.count(); ++i)
      out += rows.getRecord(i)->getValue("x")->asString() + "\n";
    return out;
  }

  testsupport::TempDatabase db_;
};

// For each case in each column, the literal text goes into viaText and the bound insert into
// viaBinding; a value one path rejects must fail on the other path with the same text, and at the
// end every stored row must match in type and value.
TEST_F(TableBindingTest, InsertsStoreWhatTheirTextsStore) {
  Table viaText(db_.handle(), "viaText", kMixed);
  Table viaBinding(db_.handle(), "viaBinding", kMixed);
  for (const BindingCase& c : BindingCases()) {
    for (const char* column : kMixedColumns) {
      SCOPED_TRACE(c.label + " in " + column);
      // The record is built on viaText's fields; both Tables use kMixed, so it fits viaBinding
      // too.
      Record row(viaText.fields());
      c.set(row, column);
      // A field-less RecordSet runs the literal text, keeping the text path apart from
      // viaBinding's kept statement.
      const std::string textError = testsupport::SqlErrorOf(
          [&] { RecordSet(db_.handle()).query(row.toSqlInsert("viaText")); });
      // One Table for every row, so its statement is used again and again.
      const std::string bindingError = testsupport::SqlErrorOf([&] { viaBinding.addRecord(&row); });
      EXPECT_EQ(bindingError, textError);
    }
  }
  EXPECT_EQ(rowsOf("viaBinding"), rowsOf("viaText"));
}

// Each case and column pair updates its own pre-inserted row in both tables and writes only the
// column it sets; the error texts and the final rows must match.
TEST_F(TableBindingTest, UpdatesStoreWhatTheirTextsStore) {
  const std::vector<BindingCase> cases = BindingCases();
  // One empty row per case and column in each table, so ids 1 to cases.size() * 5 exist in both.
  for (size_t k = 0; k < cases.size() * std::size(kMixedColumns); ++k) {
    testsupport::Exec(db_.database(), "insert into viaText (i) values (null)");
    testsupport::Exec(db_.database(), "insert into viaBinding (i) values (null)");
  }
  Table viaText(db_.handle(), "viaText", kMixed);
  Table viaBinding(db_.handle(), "viaBinding", kMixed);
  int64_t id = 0;
  for (const BindingCase& c : cases) {
    for (const char* column : kMixedColumns) {
      SCOPED_TRACE(c.label + " in " + column);
      ++id;
      // openRow replaces the loaded rows, so the row pointer is fetched again on each pass.
      viaText.openRow(id);
      Record* textRow = viaText.getTopRecord();
      c.set(*textRow, column);
      const std::string textError = testsupport::SqlErrorOf(
          [&] { RecordSet(db_.handle()).query(textRow->toSqlUpdate("viaText")); });
      viaBinding.openRow(id);
      Record* boundRow = viaBinding.getTopRecord();
      c.set(*boundRow, column);
      const std::string bindingError =
          testsupport::SqlErrorOf([&] { viaBinding.updateRecord(boundRow); });
      EXPECT_EQ(bindingError, textError);
    }
  }
  EXPECT_EQ(rowsOf("viaBinding"), rowsOf("viaText"));
}

// With _ID 41 already present, SQLite gives the next inserted row 42 and the one after that 43;
// lastInsertId must follow both the bound path and the text path.
TEST_F(TableBindingTest, LastInsertIdIsTheNewRowsEitherWay) {
  Table table(db_.handle(), "viaBinding", kMixed);
  testsupport::Exec(db_.database(), "insert into viaBinding (_ID) values (41)");
  Record bound(table.fields());
  bound.setString("t", "bound");
  table.addRecord(&bound);
  EXPECT_EQ(table.lastInsertId(), 42);
  Record text(table.fields());
  text.setString("u", "1.5");  // a fraction without numeric affinity runs the text
  table.addRecord(&text);
  EXPECT_EQ(table.lastInsertId(), 43);
}

// An update needs no read of its row: rowToUpdate is shaped as the loaded row would be, also
// for tables with fewer or more columns than their fields, so the same columns are written.
TEST_F(TableBindingTest, RowToUpdateWritesWhatTheLoadedRowWould) {
  // One table narrower than kMixed and one wider, with a column kMixed lacks.
  const char* const tables[] = {
      "CREATE TABLE shaped (_ID INTEGER PRIMARY KEY, i INTEGER, r REAL)",  // fewer columns
      "CREATE TABLE shaped (_ID INTEGER PRIMARY KEY, i INTEGER, r REAL, t TEXT, b INTEGER, u, "
      "extra TEXT)",
  };
  for (const char* create : tables) {
    SCOPED_TRACE(create);
    // Recreates the table on each pass so that row 7 exists in the current shape.
    testsupport::Exec(db_.database(), std::string("DROP TABLE IF EXISTS shaped; ") + create +
                                          "; INSERT INTO shaped (_ID, i) VALUES (7, 1)");
    Table shaped(db_.handle(), "shaped", kMixed);
    ASSERT_TRUE(shaped.openRow(7));
    // A copy, so the loaded row stays independent of the record rowToUpdate returns.
    Record loaded = *shaped.getTopRecord();
    Record unread = shaped.rowToUpdate(7);
    for (Record* row : {&loaded, &unread}) {
      row->setInteger("i", 2);
      row->setString("t", "x");  // no such column in the narrower table: not written
    }
    // Both records must produce the same update text for the same sets.
    EXPECT_EQ(unread.toSqlUpdate("shaped"), loaded.toSqlUpdate("shaped"));
    // The unread record must also run.
    EXPECT_TRUE(shaped.updateRecord(&unread));
  }
}

// A kept statement that is in use further up the thread is not taken twice, and closing the
// connection finalizes the kept ones, so it closes and a stale handle fails as before.
TEST_F(TableBindingTest, KeptStatementsAndTheConnection) {
  testsupport::Exec(db_.database(), "insert into viaText (i) values (1), (2)");
  const std::string text = "select i from viaText order by _ID";
  std::vector<int64_t> seen;
  {
    // Outer and inner use the same text; stepping inner must not reset outer, so the two cannot
    // share one statement.
    Statement outer(db_.handle(), text);
    while (outer.step()) {
      Statement inner(db_.handle(), text);
      ASSERT_TRUE(inner.step());
      // Outer reads 1 then 2 while each new inner reads 1 first: 1*10+1 = 11 and 2*10+1 = 21.
      seen.push_back(outer.columnInteger(0) * 10 + inner.columnInteger(0));
    }
  }
  EXPECT_EQ(seen, (std::vector<int64_t>{11, 21}));

  // Kept to show that a handle taken before close still fails after the database is opened again.
  const Handle old = db_.handle();
  Table table(old, "viaText", kMixed);
  Record row(table.fields());
  // An empty record: every column is left unset, and the row gets _ID 3 after the two rows above.
  table.addRecord(&row);
  db_.database().close();
  EXPECT_FALSE(db_.database().isOpen());
  EXPECT_EQ(testsupport::SqlErrorOf([&] { table.addRecord(&row); }),
            "RecordSet::query: database is not open");
  db_.database().open(db_.path());
  EXPECT_EQ(testsupport::SqlErrorOf([&] { Table(old, "viaText", kMixed).addRecord(&row); }),
            "RecordSet::query: database is not open");
  // Only a handle taken after reopening works; its insert gets _ID 4, following rows 1 to 3.
  Table fresh(db_.handle(), "viaText", kMixed);
  EXPECT_TRUE(fresh.addRecord(&row));
  EXPECT_EQ(fresh.lastInsertId(), 4);
}

}  // namespace
}  // namespace sql
