#pragma once
// FieldSet: the ordered, name-addressable fields that records and record sets are built on.
// A set owns copies of its fields; building one only reads the definition array, so sets may
// be built from the same static definition on several threads at once. A set itself is used by
// one thread at a time (or only read).

#include <string>
#include <unordered_map>
#include <vector>

#include "db/field.h"

namespace sql {

class FieldSet {
 public:
  // The entries of definition from the first up to (not including) the end marker; entry k
  // gets index k. nullptr gives an empty set.
  explicit FieldSet(TableDefinition definition = nullptr);

  int count() const { return static_cast<int>(fields_.size()); }
  // The field at position, or nullptr for a position below 0 or not below count().
  const Field* getByIndex(int position) const;
  // The field of exactly this name (case-sensitive), or nullptr.
  const Field* getByName(const std::string& name) const;
  // The definitions of all fields joined by ", " (for CREATE TABLE).
  std::string definitionList() const;
  // The names of all fields joined by ", " (for INSERT).
  std::string nameList() const;

 private:
  // part(field) of every field in order, joined by ", ".
  template <typename Part>
  std::string join(Part part) const;

  std::vector<Field> fields_;
  std::unordered_map<std::string, int> positions_;
};

}  // namespace sql
