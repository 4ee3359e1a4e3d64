#pragma once
// PlaceholderPage: the stand-in base of a page class whose data is not read yet. It renders its
// template through a PageRequest with no values, as the page does when it finds none of its
// data (nobody logged in, no rows), so the page shows its frame until its own rendering
// replaces this base.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

class PlaceholderPage : public PageModel {
 public:
  using PageModel::PageModel;

  // The template's output with no parameter set. Throws what the template engine throws.
  std::string render(const std::string& query) override;
};

}  // namespace pages
