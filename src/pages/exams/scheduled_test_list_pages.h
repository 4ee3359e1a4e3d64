#pragma once
// The scheduled tests of the learner: those open now and not yet taken, and those taken, newest
// result first, read through the two test views of the user database (made when missing); and
// the history detail page, which shows nothing. ANSI pages. Made by CreatePageModel on the
// rendering thread, used for one render.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "right_qytklist.tpl": PAPER_INFO holds one row per paper of a test whose window is open now
// and that has no result. "" when a database read fails; without a user, PAPER_INFO is unset.
class RightQytkListPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "right_qytkhistory.tpl": PAPER_INFO holds one row per paper that has a result, newest result
// first. Failures as for RightQytkListPage.
class RightQytkHistoryPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "right_qytkhistorydetail.tpl": answers the empty text.
class RightQytkHistoryDetailPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
