/*
 * Builds column descriptions: a key field is "_ID", integer and primary key. getDefinition joins
 * the name, the SQL type text and the constraint words, then passes the result through TrimText.
 */
#include "db/field.h"

#include <utility>

#include "db/sql_text.h"

namespace sql {

Field::Field(FieldUse use)
    : use_(use),
      type_(use == FieldUse::kKey ? FieldType::kInteger : FieldType::kUndefined),
      flags_(use == FieldUse::kKey ? kPrimaryKey : kNoFlags) {
  if (use == FieldUse::kKey) name_ = "_ID";
}

Field::Field(std::string name, FieldType type, FieldFlags flags)
    : name_(std::move(name)), use_(FieldUse::kOrdinary), type_(type), flags_(flags) {}

std::string Field::getTypeText() const {
  switch (type_) {
    case FieldType::kInteger:
    case FieldType::kBoolean:
    case FieldType::kTime:
      return "INTEGER";
    case FieldType::kText:
      return "TEXT";
    case FieldType::kReal:
      return "REAL";
    default:
      // Undefined types, such as those of end markers or plain FieldUse fields, have no type text.
      return "";
  }
}

std::string Field::getDefinition() const {
  std::string definition = name_ + " " + getTypeText();
  if (flags_ & kPrimaryKey) definition += " PRIMARY KEY";
  if (flags_ & kNotNull) definition += " NOT NULL";
  return TrimText(definition);
}

}  // namespace sql
