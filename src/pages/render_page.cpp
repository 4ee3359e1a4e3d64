#include "pages/render_page.h"

namespace pages {

// No template has a page model yet: they arrive with the page framework.
std::string RenderPage(const std::string& /*templatePath*/, const std::string& /*query*/) {
  return std::string();
}

}  // namespace pages
