/*
 * Writes one page of a unit catalogue into the table the caller names. SaveListPage receives the
 * table name only when clearFirst is set. The lambda writes each complete element through
 * KeyedRows keyed by unitId, inserting new units and updating stored ones in list order.
 */
#include "webapi/unit_catalog_page.h"

#include <cstdint>
#include <string>

#include "core/text.h"
#include "db/table.h"
#include "webapi/element_reader.h"
#include "webapi/list_page_saver.h"

namespace webapi {

bool SaveUnitCatalogPage(core::RunningEngine& engine, const rapidjson::Value* list,
                         const char* table, sql::TableDefinition definition, bool clearFirst) {
  if (list == nullptr) return false;
  return SaveListPage(engine, clearFirst ? table : nullptr, [&](const sql::Handle& handle) {
    sql::Table units(handle, table, definition);
    sql::KeyedRows unitsById(units, {{"unitId"}});
    for (const rapidjson::Value& element : list->GetArray()) {
      ElementReader unit(element);
      const int64_t unitId = unit.integer("unitId");
      const int64_t unitType = unit.integer("unitType");
      const std::string unitName = unit.text("unitName");
      const std::string picurl = unit.text("picurl");
      const std::string content = unit.text("content");
      const std::string gradeName = unit.text("gradeName");
      const std::string zipFile = unit.text("zipFile");
      if (!unit.complete()) continue;
      // isDel is read after complete(), so its absence never skips a unit. A unit repeated later
      // in the list is written again over the earlier one, including its isDel.
      const bool isDel = unit.boolean("isDel", false);
      WriteRow(unitsById, {unitId}, false, [&](sql::Record& row, bool inserting) {
        if (inserting) row.setInteger("unitId", unitId);
        row.setInteger("unitType", unitType);
        row.setString("unitName", core::AnsiToUtf8(unitName));
        row.setString("picurl", core::AnsiToUtf8(picurl));
        row.setString("content", core::AnsiToUtf8(content));
        row.setString("gradeName", core::AnsiToUtf8(gradeName));
        row.setString("zipFile", core::AnsiToUtf8(zipFile));
        row.setBool("isDel", isDel);
      });
    }
  });
}

}  // namespace webapi
