#include "pages/base/placeholder_page.h"

#include "pages/tmpl/template.h"

namespace pages {

std::string PlaceholderPage::render(const std::string& /*query*/) {
  tmpl::Template page(templatePath());
  return page.output();
}

}  // namespace pages
