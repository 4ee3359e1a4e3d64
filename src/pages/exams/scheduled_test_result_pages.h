#pragma once
// The result of one paper of a scheduled test: the learner's stored answer, result and report,
// and the paper's preview, answer and report addresses, section sums and proposals from the test
// package's list.xml. A UTF-8 page: database and package texts go in as stored, the engine's
// grade and area are converted. Made by CreatePageModel on the rendering thread, used for one
// render.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "right_qytklistdetail.tpl".
class RightQytkListDetailPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
