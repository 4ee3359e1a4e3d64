#pragma once
// Two small popups of a scheduled test: the answer popup, which hands its query on, and the
// report popup, which is its template alone. Neither reads a database or a file other than its
// template. ANSI pages. Made by CreatePageModel on the rendering thread, used for one render.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "pop_qytk_answer.tpl": the query's caller, test, paper, unit type, address and result, the
// texts byte for byte as the address holds them.
class PopQytkAnswerPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "pop_qytk_report.tpl": the template without any value.
class PopQytkReportPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
