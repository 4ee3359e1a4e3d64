#pragma once
// Value: one cell as text, with a null flag and, for cells read from the database, the type of
// its field; it knows how to become an SQL literal. Time: seconds formatted in local time.
// Plain values, used by one thread at a time.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "db/field.h"

namespace sql {

class Statement;

class Time {
 public:
  explicit Time(int64_t seconds = 0) : seconds_(seconds) {}

  int64_t seconds() const { return seconds_; }
  // The seconds in local time through strftime(format); empty when the conversion fails or
  // the result does not fit 128 characters.
  std::string format(const std::string& format) const;
  // format("%d-%m-%Y %H:%M, %a").
  std::string asString() const;

 private:
  int64_t seconds_;
};

class Value {
 public:
  // Null, empty text, type kUndefined.
  Value() = default;

  // Stores a cell read from the database: text nullptr is an SQL NULL. The type is kept.
  void setValue(const char* text, FieldType type);
  // Null and empty text; the type stays.
  void setNull();
  void setString(const std::string& text);
  // Decimal text ("-" before negative numbers).
  void setInteger(int64_t value);
  // printf "%0.8f" text.
  void setDouble(double value);
  // "1" or "0".
  void setBool(bool value);

  bool isNull() const { return null_; }
  FieldType type() const { return type_; }
  // The text (empty when null); for a kTime value that is not null the seconds of
  // asInteger() as Time::asString().
  std::string asString() const;
  // 0 when null; otherwise the decimal number at the start of the text as strtoll reads it.
  int64_t asInteger() const;
  // 0.0 when null; otherwise atof of the text.
  double asDouble() const;
  // True exactly when not null and the text is "1".
  bool asBool() const;

  // The SQL literal of this value in a column of field_type: "null" for a null value; a
  // quoted, escaped text for a text column; the decimal seconds for a kTime value; otherwise
  // the stored text when it is a complete decimal number, else the text quoted and escaped,
  // so a value never reaches a statement as anything but one literal.
  std::string toSql(FieldType field_type) const;
  // Binds this value at index of statement so that its column receives what toSql(field_type)
  // would write there, of the same type: null; a whole decimal number as an integer; any other
  // text as a text (bound without a copy: the value must outlive the statement's step). A
  // number with a fraction or an exponent is bound as its text where numericColumn() says the
  // column has numeric affinity, which converts it as SQLite reads the literal. Answers false,
  // binding nothing, where a bound value could differ from the literal: such a number in any
  // other column, a whole number beyond 64 bits (read as a real), a text holding a zero byte
  // (the literal would end the statement there).
  bool bindTo(Statement& statement, int index, FieldType field_type,
              const std::function<bool()>& numericColumn) const;
  // The whole number that toSql(field_type) writes (and bindTo binds) for this value, which a
  // column of integer or numeric affinity stores as that integer; nullopt for any other value.
  std::optional<int64_t> wholeNumber(FieldType field_type) const;

 private:
  friend class Record;
  friend class Table;

  std::string text_;
  bool null_ = true;
  FieldType type_ = FieldType::kUndefined;
  bool set_ = false;  // written through a Record setter since the row was built or read
};

}  // namespace sql
