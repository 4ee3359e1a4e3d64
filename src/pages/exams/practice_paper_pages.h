#pragma once
// The practice papers (papers of ovt_evaluation that belong to no scheduled test): their list
// with download address and state, and one paper's detail from the user database and the
// paper's list.xml. Made by CreatePageModel on the rendering thread, used for one render.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "right_spcstest.tpl": PAPER_INFO, one row per practice paper in the order loaded. An ANSI
// page. Answers "" when the papers cannot be read (a missing ovt_evaluation included).
class RightSpcsTestPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "right_spcstestdetail.tpl": one paper (query paperId, unitType), its sections and scores and
// its evaluation. A UTF-8 page: the paper's name and the package texts go in as stored. Answers
// "" when the paper row cannot be read; a failed tips lookup only keeps the tips hidden.
class RightSpcsTestDetailPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
