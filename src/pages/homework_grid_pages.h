#pragma once
// The homework lists the page script shows in a tree grid: GRID_DATAS, one JSON array in which
// each listed task is followed by its units. The to-do list shows the open tasks; the history
// list the finished and overdue ones with their scores and the teacher's remark. Made by
// CreatePageModel; each renders once on the thread that asked.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "todohomework_list.tpl": TASKID_0 (the newest open task's id, 0 for none) and GRID_DATAS.
// The query is not read.
class TodoHomeworkListPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "historyhomework_list.tpl": GRID_DATAS with unit scores, task scores and remarks. The query
// is not read.
class HistoryHomeworkListPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
