#pragma once
// The factory of page objects: one page class for each template file name of the installed web
// application. Stateless; the rendering threads (IO, UI) may call it at the same time.

#include <memory>
#include <string>

#include "pages/base/page_model.h"

namespace pages {

// A new page object of the class whose template file name (exact, case-sensitive) is the file
// name of templatePath, constructed with templatePath. Null when nothing exists at
// templatePath (no name is compared then) or when its file name is not a page template.
std::unique_ptr<PageModel> CreatePageModel(const std::string& templatePath);

}  // namespace pages
