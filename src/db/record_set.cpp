/*
 * Runs SQL and keeps the returned rows as Records, matched to fields_ by column position. query
 * passes the whole text to Database::execute, which calls onRow once per row. load steps an
 * already prepared Statement and collects each row's column texts. Both paths end in addRow and
 * reset the rows, the error text and result_ first. On failure they keep the rows read so far and
 * throw.
 */
#include "db/record_set.h"

#include <algorithm>
#include <new>
#include <vector>

#include "db/exception.h"
#include "db/statement.h"

namespace sql {

// fields_ points into this object (own_fields_), which is why copying is deleted.
RecordSet::RecordSet(Handle handle) : handle_(handle), fields_(&own_fields_) {}

RecordSet::RecordSet(Handle handle, const FieldSet& fields)
    : handle_(handle), own_fields_(fields), fields_(&own_fields_) {}

RecordSet::RecordSet(Handle handle, TableDefinition definition)
    : handle_(handle), own_fields_(definition), fields_(&own_fields_) {}

RecordSet::RecordSet(Handle handle, const FieldSet& fields, Borrowed)
    : handle_(handle), fields_(&fields) {}

bool RecordSet::query(const std::string& text) {
  records_.clear();
  error_.clear();
  result_ = 1;
  std::string error;
  // Without a connection, the set fails the way a failed statement does: result -1 and the
  // not-open text, then a throw.
  if (handle_.database_ == nullptr) {
    result_ = -1;
    error = Database::kNotOpenText;
  } else {
    result_ = handle_.database_->execute(handle_, text, &RecordSet::onRow, this, &error);
  }
  if (result_ == 0) return true;
  error_ = error;
  throw Exception("RecordSet::query: " + error_);
}

void RecordSet::load(Statement& statement) {
  records_.clear();
  error_.clear();
  result_ = 1;
  std::vector<const char*> texts;
  try {
    while (statement.step()) {
      // The texts buffer is reused for every row and resized to that row's column count.
      texts.resize(static_cast<size_t>(statement.columnCount()));
      for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = statement.columnText(static_cast<int>(i));
      addRow(static_cast<int>(texts.size()), texts.data());
    }
  } catch (const Exception& e) {
    result_ = -1;
    error_ = e.what();
    throw;
  }
  result_ = 0;
}

// Column k lands in field k; columns beyond the last field stay null and unnamed, and a row
// with fewer columns than fields is shorter than the set.
void RecordSet::addRow(int columns, const char* const* texts) {
  // A deque keeps earlier Records at fixed addresses while new rows are added.
  Record& record = records_.emplace_back(Record(*fields_, columns));
  // With 3 fields, a 5-column row fills 3 named values and a 2-column row fills 2.
  const int named = std::min(columns, fields_->count());
  for (int i = 0; i < named; ++i)
    record.values_[i].setValue(texts[i], fields_->getByIndex(i)->type());
}

int RecordSet::onRow(void* context, int columns, char** texts, char** /*names*/) {
  auto* self = static_cast<RecordSet*>(context);
  try {
    self->addRow(columns, texts);
  } catch (const std::bad_alloc&) {
    return 1;  // ends the statement with an error instead of unwinding through SQLite
  }
  return 0;
}

Record* RecordSet::getRecord(int position) {
  if (position < 0 || position >= count()) return nullptr;
  return &records_[position];
}

const Value* RecordSet::firstValue() const {
  // A failed or unfinished statement (result_ not 0) gives nullptr, even if some rows were read.
  if (result_ != 0 || records_.empty() || records_.front().values_.empty()) return nullptr;
  return &records_.front().values_.front();
}

}  // namespace sql
