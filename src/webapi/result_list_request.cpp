/*
 * Writes one page of the server's results into ovt_resultlist and marks the homework tasks of new
 * results as submitted in ovt_tasklist. pageList hands over the reply's array, and SaveListPage
 * runs the callback with the user database handle. Inside the callback, ElementReader reads and
 * checks each element's fields, and WriteRow inserts or updates the row found by resultUuid. A
 * task row is opened only for a newly inserted result, and at most once per task id on a page.
 */
#include "webapi/result_list_request.h"

#include <cstdint>
#include <optional>
#include <set>
#include <utility>

#include "core/text.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/text_constants.h"
#include "webapi/element_reader.h"
#include "webapi/list_page_saver.h"

namespace webapi {

namespace {

struct LocalResultType {
  int64_t type;
  int64_t actionType;
};

// The server folds type and actionType into one type; this unfolds it.
LocalResultType LocalTypeOf(int64_t serverType) {
  // Undoes ConvertResultType's folding: 8 gives 0/2 and 10 gives 0/3. Server type 11 can come from
  // either 0/3 of a task or type 10 of a task, and it always comes back as 10/0.
  switch (serverType) {
    case 0:
      return {0, 1};
    case 1:
      return {1, 1};
    case 8:
      return {0, 2};
    case 9:
      return {1, 2};
    case 10:
      return {0, 3};
    case 11:
      return {10, 0};
    default:
      return {serverType, 0};
  }
}

}  // namespace

ResultListRequest::ResultListRequest(std::string baseUrl, core::RunningEngine& engine)
    : PagedListRequest(std::move(baseUrl), sql::kActionResultList, engine) {}

bool ResultListRequest::saveResultList() {
  const rapidjson::Value* list = pageList("resultList");
  if (list == nullptr) return false;
  return SaveListPage(engine(), nullptr, [list](const sql::Handle& handle) {
    sql::Table results(handle, "ovt_resultlist", sql::kOvtResultList);
    sql::Table tasks(handle, "ovt_tasklist", sql::kOvtTaskList);
    sql::KeyedRows resultsByUuid(results, {{"resultUuid"}});
    sql::KeyedRows tasksById(tasks, {{"taskId"}});
    // Task ids already handled on this page, so two new results of task 7 open and write its row
    // only once.
    std::set<int64_t> tasksSeen;
    for (const rapidjson::Value& element : list->GetArray()) {
      ElementReader result(element);
      const int64_t objId = result.integer("objId");
      const int64_t unitId = result.integer("unitId");
      const LocalResultType local = LocalTypeOf(result.integer("type"));
      // Read only so that a missing or non-integer actionType marks the element incomplete.
      result.integer("actionType");  // required, though the type carries it
      const double fraction = result.number("fraction");
      const std::string taskTime = result.text("taskTime");
      bool nullUuid = false;
      // A null UUID is taken as the empty text instead of going through the reader, so it matches
      // the row whose resultUuid is empty.
      if (element.IsObject()) {  // any other element has no members; the reader skips it
        const rapidjson::Value::ConstMemberIterator uuidMember = element.FindMember("UUID");
        nullUuid = uuidMember != element.MemberEnd() && uuidMember->value.IsNull();
      }
      const std::string uuid = core::AnsiToUtf8(nullUuid ? std::string() : result.text("UUID"));
      // Every field is read before this check, so one bad field skips the whole element and
      // nothing of it is written.
      if (!result.complete()) continue;
      bool inserted = false;
      WriteRow(resultsByUuid, {uuid}, false, [&](sql::Record& row, bool inserting) {
        inserted = inserting;
        // Only a new row gets these, so an updated row keeps its own readiness and recordings.
        if (inserting) {
          row.setString("resultUuid", uuid);
          row.setBool("isReady", true);
          row.setString("sendData", "");
        }
        row.setInteger("objId", objId);
        row.setInteger("unitId", unitId);
        row.setInteger("type", local.type);
        row.setInteger("actionType", local.actionType);
        row.setDouble("fraction", fraction);
        row.setString("taskTime", core::AnsiToUtf8(taskTime));
        row.setBool("isLocalOnly", false);
        row.setInteger("state", 0);
        row.setInteger("fileNo", 0);
        row.setInteger("isUploaded", 1);
        row.setInteger("isUploadedWav", 0);
      });
      // A result the server already had on an existing row says nothing new about its task.
      if (!inserted || objId <= 0 || !tasksSeen.insert(objId).second) continue;
      const std::optional<int64_t> taskRow = tasksById.find({objId});
      if (!taskRow) continue;
      tasks.openRow(*taskRow);
      sql::Record* task = tasks.getTopRecord();
      const sql::Value* submitted = task == nullptr ? nullptr : task->getValue("isSubmit");
      // A task that is already submitted is not written again; a missing isSubmit counts as not
      // submitted.
      if (task != nullptr && (submitted == nullptr || !submitted->asBool())) {
        task->setBool("isSubmit", true);
        tasks.updateRecord(task);
        // Keeps the id index in step with the record just updated.
        tasksById.updated(*taskRow, {objId}, *task);
      }
    }
  });
}

}  // namespace webapi
