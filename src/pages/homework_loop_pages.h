#pragma once
// The homework lists filled into the template loop HOMEWORK_INFO, one row per listed task:
// today's open tasks, the finished and overdue tasks with their units and scores, and the same
// tasks for choosing one to rework. Made by CreatePageModel; each renders once on the thread
// that asked.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "todayhomework_list.tpl": the open tasks (HW_SIZE is the number of units) and TASKID_0, the
// newest open task's id (0 for none). The query is not read.
class TodayHomeworkListPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "overduehomework_list.tpl": the finished and overdue tasks with the teacher's remark and a
// nested loop HOME_WORK_SUB_INFO of their units (HW_SIZE is the expected result count). The
// query is not read.
class OverdueHomeworkListPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "overduehomework_rework.tpl": the same tasks with their first unit only; TASKID_0 is the
// query's taskId (0 when it is not a number).
class OverdueHomeworkReworkPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
