#pragma once
// The detail of one homework task: its times, the teacher's remark and one UNIT_INFO row per
// unit with its package, what it asks for and the learner's scores, and whether the task may be
// submitted. Two pages that differ in which results count. Made by CreatePageModel; each
// renders once on the thread that asked.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "homework_detail.tpl": a result counts for a unit asking for one action only when it is of
// that action; a unit asking for both takes the results of both.
class HomeworkDetailPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "homework_detail_buz.tpl": every result found counts, and TASK_IS_SUBMIT tells whether the
// task was submitted.
class HomeworkDetailBuzPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
