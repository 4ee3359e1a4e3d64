#pragma once
// The home page shown after login: today's date, the homework counts, the session key, the
// free-practice week and whether a scheduled test is open. Made by CreatePageModel for one
// rendering on the IO thread.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "main_afterlogin.tpl" (ANSI). Reads no query and no table itself: every value comes from the
// engine's operations, which answer their defaults (0, "0.0") when nobody is logged in.
class MainAfterLoginPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
