#pragma once
// The free-practice result overview and the main centre page. Made by CreatePageModel for one
// rendering on the IO thread.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "right_result.tpl" (ANSI): today's date, the free-practice week (count, average and label of
// each day) and the 2000 newest scored free-practice results with their unit names from the
// unit content map. Reads no query. Without a user database, without ovt_resultlist or after a
// database error the list is left unset and the rest still renders.
class RightResultPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "main_center.tpl" (ANSI): the session key only. Reads no query.
class MainCenterPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
