#pragma once
// The entry that renders one ".tpl" page of the installed web application from local data.
// The IO thread (page requests) and the UI thread (the load-error page) may call it at the
// same time.

#include <string>

namespace pages {

// The HTML text, in the ANSI code page, of the template file at templatePath rendered for
// query (the address's query, without "?" and not decoded). Empty when no page model exists
// for the path (a missing file, or a file name that is not a known template) or the model
// answers nothing.
std::string RenderPage(const std::string& templatePath, const std::string& query);

}  // namespace pages
