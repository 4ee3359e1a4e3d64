#include "db/field_set.h"

namespace sql {

template <typename Part>
std::string FieldSet::join(Part part) const {
  std::string list;
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (i > 0) list += ", ";
    list += part(fields_[i]);
  }
  return list;
}

// The definition arrays are shared statics, so positions go into this set's own copies only:
// writing them into the array would race between threads building sets of the same table.
FieldSet::FieldSet(TableDefinition definition) {
  if (definition == nullptr) return;
  for (const Field* entry = definition; !entry->isEnd(); ++entry) {
    Field copy = *entry;
    copy.index_ = static_cast<int>(fields_.size());
    positions_.emplace(copy.name_, copy.index_);
    fields_.push_back(std::move(copy));
  }
}

const Field* FieldSet::getByIndex(int position) const {
  if (position < 0 || position >= count()) return nullptr;
  return &fields_[position];
}

const Field* FieldSet::getByName(const std::string& name) const {
  auto found = positions_.find(name);
  return found == positions_.end() ? nullptr : &fields_[found->second];
}

std::string FieldSet::definitionList() const {
  return join([](const Field& field) { return field.getDefinition(); });
}

std::string FieldSet::nameList() const {
  return join([](const Field& field) { return field.name(); });
}

}  // namespace sql
