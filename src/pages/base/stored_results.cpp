/*
 * Reads the user's database through PageRequest: each lookup builds a sql::Table, stops when the
 * table is missing, opens it with a condition built from integers and takes only the first
 * matching row.
 */
#include "pages/base/stored_results.h"

#include "db/schema.h"
#include "db/table.h"
#include "pages/base/page_request.h"

namespace pages {

std::optional<StoredResult> FindStoredResult(PageRequest& request, int objId, int unitId,
                                             int unitType, int actionType) {
  std::optional<StoredResult> found;
  request.readUser([&](sql::Handle db) {
    sql::Table results(db, "ovt_resultlist", sql::kOvtResultList);
    // A missing table is no match and not a failure.
    if (!results.exists()) return;
    results.open("objId ==" + std::to_string(objId) + " AND unitId ==" + std::to_string(unitId) +
                 " AND type ==" + std::to_string(unitType) +
                 " AND actionType ==" + std::to_string(actionType));
    const std::optional<PageRow> first = request.firstRow(results);
    if (!first) return;
    StoredResult result;
    result.resultUuid = first->text("resultUuid");
    result.fraction = first->real("fraction");
    // NULL stays nullopt so callers can tell it from an empty text.
    if (!first->isNull("sendData")) result.sendData = first->text("sendData");
    found = std::move(result);
  });
  return found;
}

std::string TaskSendFlag(PageRequest& request, int objId) {
  if (objId < 1) return "N";
  const std::string sendDat = request.userValue(std::string(), [&](sql::Handle db) {
    sql::Table tasks(db, "ovt_tasklist", sql::kOvtTaskList);
    if (!tasks.exists()) return std::string();
    tasks.open("taskId == " + std::to_string(objId));
    const std::optional<PageRow> first = request.firstRow(tasks);
    return first ? first->stored("sendDat") : std::string();
  });
  // Only the exact text counts: "y" or "Y " give N.
  return sendDat == "Y" ? "Y" : "N";
}

}  // namespace pages
