#pragma once
// The popup in which the learner takes one paper of a scheduled test: the test's flags and time
// record from the user database, and the paper's outline, recording slots, scores and proposals
// from the test package's list.xml. A UTF-8 page: database and package texts go in as stored.
// Made by CreatePageModel on the rendering thread, used for one render.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "pop_qytk_level2.tpl".
class PopQytkLevel2Page : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
