/*
 * Tests sql::Value's conversions and its SQL literal output, then Time formatting and the quoting
 * and trimming helpers of sql_text. Each test fills a fresh Value through one setter and checks
 * asString, asBool, asInteger, asDouble or toSql. The SqlLiterals table fixes which texts reach
 * SQL unquoted: only a text that is one complete number, so anything else is wrapped in single
 * quotes with its own quotes doubled. The Time expectations depend on the local zone stated above
 * the printf test.
 */
#include "db/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "db/sql_text.h"

namespace sql {
namespace {

// One row of the SqlLiterals table: set fills a default-constructed Value, and literal is what
// toSql must return when that value is written into a column of field_type.
struct LiteralCase {
  const char* name;
  std::function<void(Value&)> set;
  FieldType field_type;
  const char* literal;
};

TEST(ValueTest, SqlLiterals) {
  // Traced example: "it's" into a kText column doubles the quote and wraps the whole, giving
  // 'it''s'. An integer set into a text column is quoted, doubles carry eight decimals
  // (0.000000004 rounds to 0.00000000), a non-finite double becomes quoted text, and a Value never
  // set writes null. A kTime value is written as its leading number, so "12abc" gives 12.
  const LiteralCase cases[] = {
      {"quoted text", [](Value& v) { v.setString("it's"); }, FieldType::kText, "'it''s'"},
      {"number text in integer", [](Value& v) { v.setString("5"); }, FieldType::kInteger, "5"},
      {"null in text", [](Value& v) { v.setNull(); }, FieldType::kText, "null"},
      {"null in integer", [](Value&) {}, FieldType::kInteger, "null"},
      {"double", [](Value& v) { v.setDouble(0.5); }, FieldType::kReal, "0.50000000"},
      {"negative double", [](Value& v) { v.setDouble(-3.25); }, FieldType::kReal, "-3.25000000"},
      {"small double", [](Value& v) { v.setDouble(0.000000004); }, FieldType::kReal, "0.00000000"},
      {"true", [](Value& v) { v.setBool(true); }, FieldType::kBoolean, "1"},
      {"false", [](Value& v) { v.setBool(false); }, FieldType::kBoolean, "0"},
      {"integer", [](Value& v) { v.setInteger(-42); }, FieldType::kInteger, "-42"},
      {"smallest integer", [](Value& v) { v.setInteger(std::numeric_limits<int64_t>::min()); },
       FieldType::kInteger, "-9223372036854775808"},
      {"integer in text", [](Value& v) { v.setInteger(7); }, FieldType::kText, "'7'"},
      {"exponent", [](Value& v) { v.setString("1e5"); }, FieldType::kReal, "1e5"},
      {"signed fraction", [](Value& v) { v.setString("+.5"); }, FieldType::kReal, "+.5"},
      // Texts that are not one complete number never reach SQL raw.
      {"second statement", [](Value& v) { v.setString("1; DROP TABLE t"); }, FieldType::kInteger,
       "'1; DROP TABLE t'"},
      {"condition", [](Value& v) { v.setString("0 OR 1=1"); }, FieldType::kInteger, "'0 OR 1=1'"},
      {"trailing letters", [](Value& v) { v.setString("12abc"); }, FieldType::kInteger, "'12abc'"},
      {"quote in number field", [](Value& v) { v.setString("x'y"); }, FieldType::kReal, "'x''y'"},
      {"blank", [](Value& v) { v.setString(" 5"); }, FieldType::kInteger, "' 5'"},
      {"empty", [](Value& v) { v.setString(""); }, FieldType::kBoolean, "''"},
      {"sign only", [](Value& v) { v.setString("-"); }, FieldType::kInteger, "'-'"},
      {"comment", [](Value& v) { v.setString("--1"); }, FieldType::kInteger, "'--1'"},
      {"decimal comma", [](Value& v) { v.setString("0,5"); }, FieldType::kReal, "'0,5'"},
      {"bare exponent", [](Value& v) { v.setString("1e"); }, FieldType::kReal, "'1e'"},
      {"infinity", [](Value& v) { v.setDouble(std::numeric_limits<double>::infinity()); },
       FieldType::kReal, "'inf'"},
      {"undefined field", [](Value& v) { v.setString("a b"); }, FieldType::kUndefined, "'a b'"},
      // A time value is written as its seconds.
      {"time", [](Value& v) { v.setValue("1700000000", FieldType::kTime); }, FieldType::kInteger,
       "1700000000"},
      {"time with letters", [](Value& v) { v.setValue("12abc", FieldType::kTime); },
       FieldType::kTime, "12"},
  };
  for (const LiteralCase& c : cases) {
    // All cases share one EXPECT line, so the trace names the case that failed.
    SCOPED_TRACE(c.name);
    Value value;
    c.set(value);
    EXPECT_EQ(value.toSql(c.field_type), c.literal);
  }
}

// asBool is true only for the exact text "1": no trimming, no leading zero, no "true", and a
// never-set Value reads false.
TEST(ValueTest, AsBoolOnlyForOne) {
  const struct {
    const char* text;
    bool expected;
  } cases[] = {{"1", true},  {"true", false}, {"01", false}, {"1 ", false},
               {"0", false}, {"", false},     {"2", false}};
  for (const auto& c : cases) {
    Value value;
    value.setString(c.text);
    EXPECT_EQ(value.asBool(), c.expected) << '"' << c.text << '"';
  }
  EXPECT_FALSE(Value().asBool());
}

// Leading blanks are skipped, a sign is accepted, reading stops at the first non-digit, no digits
// gives 0, and a number past the int64 range clamps to its maximum.
TEST(ValueTest, AsIntegerReadsTheLeadingNumber) {
  const struct {
    const char* text;
    int64_t expected;
  } cases[] = {{"12abc", 12}, {"abc", 0},
               {"  -7x", -7}, {"+3", 3},
               {"", 0},       {"99999999999999999999", std::numeric_limits<int64_t>::max()}};
  for (const auto& c : cases) {
    Value value;
    value.setString(c.text);
    EXPECT_EQ(value.asInteger(), c.expected) << '"' << c.text << '"';
  }
  EXPECT_EQ(Value().asInteger(), 0);
}

// An unset value reads 0.0, "2.5x" yields its leading 2.5, and 0.1 reads back equal after
// setDouble.
TEST(ValueTest, AsDouble) {
  Value value;
  EXPECT_EQ(value.asDouble(), 0.0);
  value.setString("2.5x");
  EXPECT_EQ(value.asDouble(), 2.5);
  value.setDouble(0.1);
  EXPECT_EQ(value.asDouble(), 0.1);
}

// setValue takes a raw row column: nullptr means null but still records the type, while an empty
// text is a non-null value. setNull clears the value and keeps the type.
TEST(ValueTest, SetValueFromARow) {
  Value value;
  value.setValue(nullptr, FieldType::kText);
  EXPECT_TRUE(value.isNull());
  EXPECT_EQ(value.type(), FieldType::kText);
  EXPECT_EQ(value.asString(), "");

  value.setValue("", FieldType::kInteger);
  EXPECT_FALSE(value.isNull());
  EXPECT_EQ(value.type(), FieldType::kInteger);

  value.setNull();
  EXPECT_TRUE(value.isNull());
  EXPECT_EQ(value.type(), FieldType::kInteger);  // the type stays
  EXPECT_EQ(value.toSql(FieldType::kInteger), "null");
}

// Under "%0.8f", 1e300 becomes 301 integer digits plus ".00000000", so the text exceeds 300
// characters, parses back exactly, and is used unquoted as the kReal literal.
TEST(ValueTest, HugeDoubleIsWrittenInFull) {
  Value value;
  value.setDouble(1e300);
  EXPECT_GT(value.asString().size(), 300u);
  EXPECT_EQ(value.asDouble(), 1e300);
  EXPECT_EQ(value.toSql(FieldType::kReal), value.asString());
}

// Tests run with TZ=Asia/Shanghai (UTC+8).
// setDouble writes what printf's "%0.8f" writes, ties between two last digits included.
TEST(ValueTest, DoublesAreWrittenAsPrintfWritesThem) {
  // Fixed edge cases: 1.0/512 is exactly 0.001953125, a true tie at the eighth decimal, and -0.0,
  // a subnormal, the largest double and NaN each have their own printf spelling.
  std::vector<double> values = {0.125,
                                0.000000005,
                                1.0 / 512,
                                -1.0 / 512,
                                2.5e-9,
                                -0.0,
                                1e-320,
                                123456789.123456789,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::quiet_NaN()};
  // A fixed seed and a multiply-add recurrence give the same 20000 patterns on every run, so any
  // failure reproduces.
  uint64_t bits = 0x9E3779B97F4A7C15;
  for (int i = 0; i < 20000; ++i) {
    bits = bits * 6364136223846793005 + 1442695040888963407;  // any bit pattern
    double value;
    // Reinterprets the 64 bits as a double, which reaches NaNs, infinities and subnormals as well
    // as ordinary values.
    std::memcpy(&value, &bits, sizeof value);
    values.push_back(value);
    // The top 44 bits divided by 1024 give a multiple of 1/1024, with at most ten decimals (1/1024
    // is 0.0009765625), so many of these values are exact ties at the eighth decimal.
    values.push_back(static_cast<double>(static_cast<int64_t>(bits >> 20)) / 1024);
  }
  for (double value : values) {
    // 400 bytes hold the longest result, the largest double's 309 integer digits plus sign, point
    // and eight decimals.
    char expected[400];
    std::snprintf(expected, sizeof expected, "%0.8f", value);
    Value written;
    written.setDouble(value);
    // ASSERT stops at the first mismatch rather than reporting thousands of them.
    ASSERT_EQ(written.asString(), expected) << value;
  }
}

// Time(0) is midnight UTC, so in UTC+8 it reads 08:00. A 130-character pattern yields an empty
// string rather than a cut one.
TEST(TimeTest, FormatsLocalTime) {
  EXPECT_EQ(Time(0).asString(), "01-01-1970 08:00, Thu");
  EXPECT_EQ(Time(1700000000).format("%Y%m%d%H%M%S"), "20231115061320");
  EXPECT_EQ(Time(0).format(std::string(130, 'x')), "");  // does not fit

  Value value;
  // A kTime value's asString is the formatted local time, and once it is null it reads empty.
  value.setValue("0", FieldType::kTime);
  EXPECT_EQ(value.asString(), "01-01-1970 08:00, Thu");
  value.setNull();
  EXPECT_EQ(value.asString(), "");
}

// QuoteSqlText only doubles each single quote, while SqlTextLiteral also wraps the result, so a
// text built from quotes and OR stays one literal. TrimText strips spaces, tabs and newlines from
// both ends, and an all-blank text becomes empty.
TEST(SqlTextTest, QuotingAndTrimming) {
  EXPECT_EQ(QuoteSqlText("it's"), "it''s");
  EXPECT_EQ(QuoteSqlText("''"), "''''");
  EXPECT_EQ(QuoteSqlText("plain"), "plain");
  EXPECT_EQ(SqlTextLiteral("x' OR '1'='1"), "'x'' OR ''1''=''1'");
  EXPECT_EQ(SqlTextLiteral(""), "''");

  EXPECT_EQ(TrimText("  a b \t\n"), "a b");
  EXPECT_EQ(TrimText("   "), "");
  EXPECT_EQ(TrimText(""), "");
  EXPECT_EQ(TrimText("x"), "x");
}

}  // namespace
}  // namespace sql
