#include "db/value.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "db/sql_text.h"

namespace sql {
namespace {

// True when text is one complete decimal number as SQL writes it: an optional sign, digits
// with an optional fraction (at least one digit in all), an optional exponent. Everything
// else (blanks, a second statement, "inf", "12abc", a decimal comma) is not pasted raw.
bool IsNumericLiteral(const std::string& text) {
  size_t i = 0;
  const size_t n = text.size();
  auto digit = [&](size_t at) {
    return at < n && std::isdigit(static_cast<unsigned char>(text[at]));
  };
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (digit(i)) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (digit(i)) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  return i == n;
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

// The text is sized by a first formatting pass, so even magnitudes far beyond what the
// program stores are written in full rather than cut.
void Value::setDouble(double value) {
  null_ = false;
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
  if (IsNumericLiteral(text)) return text;
  return SqlTextLiteral(text);
}

}  // namespace sql
