#pragma once
// The message centre: the user's notices, newest first, one of them shown open. Made by
// CreatePageModel for one rendering on the IO thread.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "main_msgcentre.tpl" (UTF-8). Query: openMsgId, the notice shown open (0 when absent or not
// a number). Notice texts go into the page as stored, unconverted. Without a user database the
// list is unset; a database error (no ovt_noticelist) answers the empty text.
class MainMsgCentrePage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
