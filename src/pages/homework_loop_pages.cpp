#include "pages/homework_loop_pages.h"

#include <optional>
#include <string>
#include <vector>

#include "core/running_engine.h"
#include "core/text.h"
#include "pages/base/page_request.h"
#include "pages/homework_rules.h"

namespace pages {
namespace {

// The cells every list sets for a task.
tmpl::Row TaskRow(const ListedTask& task) {
  tmpl::Row row;
  row["HW_TASK_ID"] = task.taskId;
  row["HW_ID"] = task.rowNo;
  row["HW_F_TIME"] = task.ftime;
  row["HW_E_TIME"] = task.etime;
  return row;
}

// The two lists of finished and overdue tasks.
enum class ScoredList {
  kOverdue,  // the remark and every unit in HOME_WORK_SUB_INFO
  kRework,   // the first unit's score only
};

// The row of a finished or overdue task. Reads the task's results: throws sql::Exception.
tmpl::Row ScoredTaskRow(const PageRequest& request, sql::Handle db, const ListedTask& task,
                        ScoredList list) {
  tmpl::Row row = TaskRow(task);
  if (list == ScoredList::kOverdue) {
    std::string remark = request.ansiText(request.engine().getTaskRemark(task.taskId));
    // Emptiness is judged after escaping: a remark of line breaks alone shows as none.
    core::XmlEscape(remark);
    row["HW_COMMENT"] = remark.empty() ? request.text("无") : remark;
  }
  const TaskResults results = LoadTaskResults(request, db, task.taskId);
  const bool finished = task.taskClass == TaskClass::kFinished;
  double sum = 0.0;
  int count = 0;
  tmpl::Rows unitRows;
  const HomeworkUnits units = ReadUnitList(task.unitList).value_or(HomeworkUnits());
  for (size_t i = 0; i < units.size(); ++i) {
    count += ExpectedResultCount(units[i]);
    const std::string content = request.text(NamedOrUnnamed(units[i].content));
    const std::string score = UnitScoreText(results, units[i], sum);
    if (i == 0) {
      row["HW_CONTENT"] = content;
      if (list == ScoredList::kRework && finished) row["HW_UNIT_SCORE"] = score;
    }
    if (list == ScoredList::kOverdue) {
      tmpl::Row unitRow;
      unitRow["HW_SUB_CONTENT"] = content;
      if (finished) unitRow["HW_SUB_UNIT_SCORE"] = score;
      unitRows.push_back(std::move(unitRow));
    }
  }
  if (list == ScoredList::kOverdue) {
    row["HOME_WORK_SUB_INFO"] = unitRows;
    row["HW_ITEM_HAS_SUB"] = count != 0;
  }
  row["HW_REWORD"] = task.taskClass == TaskClass::kOverdue;
  row["HW_SIZE"] = count;
  row["HW_SUM_SCORE"] = TaskScoreText(task.taskClass, sum, count, "");
  return row;
}

// HOMEWORK_INFO of a list of finished and overdue tasks. Left unset when there is no task row
// or a read fails part-way.
void FillScoredList(PageRequest& request, ScoredList list) {
  request.readUser([&](sql::Handle db) {
    const auto tasks = ListTasks(request, db, TaskSelection::kFinishedOrOverdue);
    if (!tasks) return;
    tmpl::Rows rows;
    for (const ListedTask& task : *tasks) rows.push_back(ScoredTaskRow(request, db, task, list));
    request.param("HOMEWORK_INFO") = rows;
  });
}

}  // namespace

std::string TodayHomeworkListPage::render(const std::string& query) {
  PageRequest request(*this, query);
  int firstTaskId = 0;
  request.readUser([&](sql::Handle db) {
    const auto tasks = ListTasks(request, db, TaskSelection::kOpen);
    if (!tasks) return;
    tmpl::Rows rows;
    for (const ListedTask& task : *tasks) {
      if (task.rowNo == 1) firstTaskId = task.taskId;
      tmpl::Row row = TaskRow(task);
      // Only a unit list that is an array says how many units there are.
      const std::optional<HomeworkUnits> units = ReadUnitList(task.unitList);
      if (units) {
        row["HW_SIZE"] = static_cast<int>(units->size());
        row["HW_CONTENT"] =
            units->empty() ? std::string() : request.text(NamedOrUnnamed(units->front().content));
      }
      rows.push_back(std::move(row));
    }
    request.param("HOMEWORK_INFO") = rows;
  });
  request.param("TASKID_0") = firstTaskId;
  return request.output();
}

std::string OverdueHomeworkListPage::render(const std::string& query) {
  PageRequest request(*this, query);
  FillScoredList(request, ScoredList::kOverdue);
  return request.output();
}

std::string OverdueHomeworkReworkPage::render(const std::string& query) {
  PageRequest request(*this, query);
  const int taskId = request.queryNumber("taskId");
  FillScoredList(request, ScoredList::kRework);
  request.param("TASKID_0") = taskId;
  return request.output();
}

}  // namespace pages
