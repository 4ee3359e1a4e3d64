/*
 * Stores one page of homework tasks. The reply's "taskList" array is walked backwards inside
 * SaveListPage, and each complete element is written through KeyedRows keyed by taskId, so
 * WriteRow either inserts a row or updates the one already held for that id. isSubmit is set only
 * when a row is inserted, which keeps a local submission mark across later synchronisations.
 */
#include "webapi/task_list_request.h"

#include <cstdint>
#include <utility>

#include "core/text.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/text_constants.h"
#include "webapi/element_reader.h"
#include "webapi/list_page_saver.h"

namespace webapi {

TaskListRequest::TaskListRequest(std::string baseUrl, core::RunningEngine& engine)
    : PagedListRequest(std::move(baseUrl), sql::kActionTaskList, engine) {}

bool TaskListRequest::saveTaskList() {
  const rapidjson::Value* list = pageList("taskList");
  if (list == nullptr) return false;
  return SaveListPage(engine(), nullptr, [list](const sql::Handle& handle) {
    sql::Table tasks(handle, "ovt_tasklist", sql::kOvtTaskList);
    sql::KeyedRows tasksById(tasks, {{"taskId"}});
    // Last to first: of a task listed twice, the element that comes first is written last.
    for (rapidjson::SizeType i = list->Size(); i-- > 0;) {
      ElementReader task((*list)[i]);
      const int64_t taskId = task.integer("taskId");
      const std::string ftime = task.text("ftime");
      const std::string etime = task.text("etime");
      const std::string remark = task.text("remark");
      const std::string sendDat = task.text("sendDat");
      if (!task.complete()) continue;
      const rapidjson::Value* units = task.optionalArray("unitList");
      // A missing or non-array unitList gives the empty text, which still overwrites the stored
      // column rather than keeping it.
      const std::string unitList = units != nullptr ? CompactJsonUtf8(*units) : std::string();
      WriteRow(tasksById, {taskId}, false, [&](sql::Record& row, bool inserting) {
        if (inserting) {
          row.setInteger("taskId", taskId);
          row.setBool("isSubmit", false);
        }
        row.setString("ftime", core::AnsiToUtf8(ftime));
        row.setString("etime", core::AnsiToUtf8(etime));
        row.setString("remark", core::AnsiToUtf8(remark));
        row.setString("sendDat", core::AnsiToUtf8(sendDat));
        row.setString("unitList", unitList);
      });
    }
  });
}

}  // namespace webapi
