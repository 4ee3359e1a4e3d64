/*
 * Renders the page's template through a PageRequest with no parameter set.
 */
#include "pages/base/placeholder_page.h"

#include "pages/base/page_request.h"

namespace pages {

std::string PlaceholderPage::render(const std::string& query) {
  PageRequest request(*this, query);
  return request.output();
}

}  // namespace pages
