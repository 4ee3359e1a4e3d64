#include "db/table.h"

#include <utility>

namespace sql {

Table::Table(Handle handle, std::string name, TableDefinition definition)
    : handle_(handle), name_(std::move(name)), records_(handle, definition) {}

bool Table::query(const std::string& select) { return records_.query(select); }

bool Table::open(const std::string& where, const std::string& order) {
  std::string text = "select * from " + name_;
  if (!where.empty()) text += " where " + where;
  if (!order.empty()) text += " order by " + order;
  return records_.query(text);
}

bool Table::openView(const std::string& where, const std::string& order) {
  std::string text = "SELECT * FROM " + name_;
  if (!where.empty()) text += " WHERE " + where;
  if (!order.empty()) text += " ORDER BY " + order;
  return records_.query(text);
}

bool Table::truncate() { return records_.query("delete from " + name_); }

bool Table::deleteRecords(const std::string& where) {
  std::string text = "delete from " + name_;
  if (!where.empty()) text += " where " + where;
  runAside(text);
  return true;
}

bool Table::addRecord(const Record* record) {
  if (record == nullptr) return false;
  runAside(record->toSqlInsert(name_));
  return true;
}

bool Table::updateRecord(const Record* record) {
  if (record == nullptr) return false;
  std::string text = record->toSqlUpdate(name_);
  if (!text.empty()) runAside(text);
  return true;
}

bool Table::exists() {
  return countAbove0("select count(*) from sqlite_master where type = 'table' and name = '" +
                     name_ + "'");
}

bool Table::create() {
  if (!exists()) records_.query(getDefinitionSql());
  return true;
}

bool Table::hasColumn(const std::string& column) {
  return countAbove0("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '" +
                     name_ + "' AND sql like '%" + column + "%'");
}

void Table::addColumn(const Field& field) {
  runAside("ALTER TABLE '" + name_ + "' ADD " + field.getDefinition());
}

bool Table::createView(const std::string& select) {
  runAside("CREATE VIEW " + name_ + " AS " + select);
  return true;
}

bool Table::viewExists() {
  return countAbove0("SELECT COUNT(*) FROM sqlite_master WHERE type = 'view' AND name = '" + name_ +
                     "'");
}

bool Table::viewHasColumn(const std::string& column) {
  return countAbove0("SELECT COUNT(*) FROM sqlite_master WHERE type = 'view' AND name = '" + name_ +
                     "' AND sql like '%" + column + "%'");
}

bool Table::dropView() {
  runAside("DROP VIEW " + name_);
  return true;
}

bool Table::recreateView(const std::string& select) {
  dropView();
  return createView(select);
}

std::string Table::getDefinitionSql() const {
  return "CREATE TABLE " + name_ + " (" + records_.fields().definitionList() + ")";
}

void Table::runAside(const std::string& text) {
  RecordSet aside(handle_, records_.fields(), RecordSet::Borrowed());
  aside.query(text);
}

bool Table::countAbove0(const std::string& text) {
  RecordSet aside(handle_, records_.fields(), RecordSet::Borrowed());
  aside.query(text);
  const Value* count = aside.firstValue();
  return count != nullptr && count->asInteger() > 0;
}

}  // namespace sql
