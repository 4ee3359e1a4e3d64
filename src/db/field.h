#pragma once
// Field: the description of one column (name, use, type, flags, position). Tables are declared
// as static arrays of Fields (a TableDefinition) that begin with the key field and end with an
// end marker. Fields are plain values; a shared definition array is only read, so any thread.

#include <cstdint>
#include <string>

namespace sql {

enum class FieldUse : int {
  kOrdinary = 0,
  kKey = 1,  // the "_ID" column
  kEnd = 2,  // closes a TableDefinition
};

// The codes are stored nowhere but decide the SQL type text and how values become literals.
enum class FieldType : int {
  kUndefined = 0,
  kInteger = 1,
  kText = 2,
  kReal = 3,
  kBoolean = 4,
  kTime = 5,  // seconds since 1970-01-01 UTC
};

// A bit set of column constraints.
using FieldFlags = unsigned;
constexpr FieldFlags kNoFlags = 0;
constexpr FieldFlags kNotNull = 1;
constexpr FieldFlags kPrimaryKey = 2;

class Field {
 public:
  // The key field ("_ID", integer, primary key) for kKey; a nameless, typeless field otherwise
  // (kEnd marks the end of a definition).
  explicit Field(FieldUse use);
  // An ordinary column.
  Field(std::string name, FieldType type, FieldFlags flags = kNoFlags);

  bool isKey() const { return use_ == FieldUse::kKey; }
  bool isEnd() const { return use_ == FieldUse::kEnd; }
  const std::string& name() const { return name_; }
  FieldUse use() const { return use_; }
  FieldType type() const { return type_; }
  // Position in the FieldSet that holds this copy; -1 for a field of no set.
  int index() const { return index_; }
  FieldFlags flags() const { return flags_; }

  // "INTEGER" (integer, boolean, time), "TEXT", "REAL"; empty for any other type code.
  std::string getTypeText() const;
  // The column definition for CREATE TABLE and ALTER TABLE ... ADD, e.g.
  // "_ID INTEGER PRIMARY KEY" or "isSubmit INTEGER NOT NULL".
  std::string getDefinition() const;

 private:
  friend class FieldSet;

  std::string name_;
  FieldUse use_;
  FieldType type_;
  int index_ = -1;
  FieldFlags flags_;
};

// A TableDefinition is a static array of Fields read up to its end marker; it is passed as a
// pointer to its first entry (nullptr stands for no definition).
using TableDefinition = const Field*;

}  // namespace sql
