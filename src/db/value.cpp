#include "db/value.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "db/sql_text.h"
#include "db/statement.h"

namespace sql {
namespace {

enum class NumberForm { kNone, kWhole, kDecimal };

// kWhole or kDecimal when text is one complete decimal number as SQL writes it: an optional
// sign, digits with an optional fraction (at least one digit in all), an optional exponent;
// kWhole when it has neither fraction nor exponent. Everything else (blanks, a second
// statement, "inf", "12abc", a decimal comma) is kNone and never pasted raw.
NumberForm NumberFormOf(const std::string& text) {
  size_t i = 0;
  const size_t n = text.size();
  auto digit = [&](size_t at) {
    return at < n && std::isdigit(static_cast<unsigned char>(text[at]));
  };
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (digit(i)) ++i, ++digits;
  if (i == n && digits > 0) return NumberForm::kWhole;
  if (i < n && text[i] == '.') {
    ++i;
    while (digit(i)) ++i, ++digits;
  }
  if (digits == 0) return NumberForm::kNone;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digit(i)) return NumberForm::kNone;
    while (digit(i)) ++i;
  }
  return i == n ? NumberForm::kDecimal : NumberForm::kNone;
}

// The value of a kWhole text as SQLite reads the literal (a "+" or "-" before the digits, any
// number of leading zeros); false when it does not fit 64 bits, which SQLite reads as a real.
bool ParseWhole(const std::string& text, int64_t* value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (*begin == '+') ++begin;
  const auto result = std::from_chars(begin, end, *value);
  return result.ec == std::errc() && result.ptr == end;
}

}  // namespace

std::string Time::format(const std::string& format) const {
  std::time_t seconds = static_cast<std::time_t>(seconds_);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return "";
  char buffer[128];
  size_t length = std::strftime(buffer, sizeof buffer, format.c_str(), &local);
  return std::string(buffer, length);
}

std::string Time::asString() const { return format("%d-%m-%Y %H:%M, %a"); }

void Value::setValue(const char* text, FieldType type) {
  type_ = type;
  null_ = text == nullptr;
  if (null_) {
    text_.clear();
  } else {
    text_.assign(text);
  }
}

void Value::setNull() {
  null_ = true;
  text_.clear();
}

void Value::setString(const std::string& text) {
  null_ = false;
  text_ = text;
}

void Value::setInteger(int64_t value) {
  null_ = false;
  text_ = std::to_string(value);
}

// Written as printf's "%0.8f" writes it, which std::to_chars with a precision is specified to
// match, and in full: the largest doubles have 309 digits before the point.
void Value::setDouble(double value) {
  null_ = false;
  char buffer[330];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 8);
  if (written.ec == std::errc()) {
    text_.assign(buffer, written.ptr);
    return;
  }
  int length = std::snprintf(nullptr, 0, "%0.8f", value);
  if (length < 0) length = 0;
  text_.assign(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(&text_[0], text_.size(), "%0.8f", value);
  text_.resize(static_cast<size_t>(length));
}

void Value::setBool(bool value) {
  null_ = false;
  text_ = value ? "1" : "0";
}

std::string Value::asString() const {
  if (type_ == FieldType::kTime && !null_) return Time(asInteger()).asString();
  return text_;
}

int64_t Value::asInteger() const {
  if (null_) return 0;
  return std::strtoll(text_.c_str(), nullptr, 10);
}

double Value::asDouble() const {
  if (null_) return 0.0;
  return std::atof(text_.c_str());
}

bool Value::asBool() const { return !null_ && text_ == "1"; }

std::string Value::toSql(FieldType field_type) const {
  if (null_) return "null";
  if (field_type == FieldType::kText) return SqlTextLiteral(asString());
  if (type_ == FieldType::kTime) return std::to_string(asInteger());
  std::string text = asString();
  if (NumberFormOf(text) != NumberForm::kNone) return text;
  return SqlTextLiteral(text);
}

// Mirrors toSql branch by branch. A literal's value passes through the column's affinity just
// as a bound one does, so the same value of the same type ends up stored.
bool Value::bindTo(Statement& statement, int index, FieldType field_type,
                   const std::function<bool()>& numericColumn) const {
  if (null_) {
    statement.bindNull(index);
    return true;
  }
  if (type_ == FieldType::kTime) {
    if (field_type == FieldType::kText) {
      statement.bindText(index, asString(), true);
    } else {
      statement.bindInteger(index, asInteger());
    }
    return true;
  }
  const NumberForm form = field_type == FieldType::kText ? NumberForm::kNone : NumberFormOf(text_);
  if (form == NumberForm::kWhole) {
    int64_t whole = 0;
    if (!ParseWhole(text_, &whole)) return false;
    statement.bindInteger(index, whole);
    return true;
  }
  if (form == NumberForm::kDecimal && !numericColumn()) return false;
  if (text_.find('\0') != std::string::npos) return false;
  statement.bindText(index, text_);
  return true;
}

std::optional<int64_t> Value::wholeNumber(FieldType field_type) const {
  if (null_ || field_type == FieldType::kText) return std::nullopt;
  if (type_ == FieldType::kTime) return asInteger();
  int64_t whole = 0;
  if (NumberFormOf(text_) != NumberForm::kWhole || !ParseWhole(text_, &whole)) return std::nullopt;
  return whole;
}

}  // namespace sql
