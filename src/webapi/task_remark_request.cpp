/*
 * Stores one page of teachers' remarks. The "remarkList" array is walked in order inside
 * SaveListPage, and each complete element goes through KeyedRows keyed by taskId, so WriteRow
 * keeps one row per task.
 */
#include "webapi/task_remark_request.h"

#include <cstdint>
#include <utility>

#include "core/text.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/text_constants.h"
#include "webapi/element_reader.h"
#include "webapi/list_page_saver.h"

namespace webapi {

TaskRemarkRequest::TaskRemarkRequest(std::string baseUrl, core::RunningEngine& engine)
    : PagedListRequest(std::move(baseUrl), sql::kActionTaskRemark, engine) {}

bool TaskRemarkRequest::saveRemarkList() {
  const rapidjson::Value* list = pageList("remarkList");
  if (list == nullptr) return false;
  return SaveListPage(engine(), nullptr, [list](const sql::Handle& handle) {
    sql::Table remarks(handle, "ovt_taskremark", sql::kOvtTaskRemark);
    sql::KeyedRows remarksByTask(remarks, {{"taskId"}});
    for (const rapidjson::Value& element : list->GetArray()) {
      ElementReader remark(element);
      const int64_t taskId = remark.integer("taskId");
      const std::string content = remark.text("content");
      const std::string createTime = remark.text("createTime");
      if (!remark.complete()) continue;
      // Forward order decides duplicates: for two remarks of task 7 in one page, the second
      // updates the row the first inserted. Only taskId is left alone on an update.
      WriteRow(remarksByTask, {taskId}, false, [&](sql::Record& row, bool inserting) {
        if (inserting) row.setInteger("taskId", taskId);
        row.setString("content", core::AnsiToUtf8(content));
        row.setString("createTime", core::AnsiToUtf8(createTime));
      });
    }
  });
}

}  // namespace webapi
