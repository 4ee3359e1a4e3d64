#pragma once
// The custom homework pages: the popup of a custom homework unit, which says whether the unit
// may still be evaluated, and its answer sheet, built from the unit package's data.xml and each
// question's question.xml and filled with the learner's recorded answers. Made by
// CreatePageModel; each renders once on the thread that asked.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "pop_customjob.tpl": the query's identifiers, and _CANEVAL_ 0 once the homework task objId
// was submitted (1 otherwise, also without a task).
class PopCustomJobPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "pop_customjob_ifm.tpl": the learner's result of the unit (RESULT_SCORE, RESULT_UUID) and
// QUESTION_INFO, one row per question with its content, attachments and answer fields as HTML.
class PopCustomJobIfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
