#pragma once
// The entry that renders one ".tpl" page of the installed web application from local data.
// The IO thread (page requests) and the UI thread (the load-error page) may call it at the
// same time: each call has its own page object and template, and pages share no mutable state.

#include <string>

namespace pages {

// The HTML text of the template file at templatePath rendered for query (the address's query,
// without "?" and not decoded) by its page class, in the encoding of the template file. Empty
// when no page class exists for the path (a missing file, or a file name that is not a page
// template) and when the page fails (a template that cannot be read or parsed, anything else
// it throws); such a failure is written to standard error.
std::string RenderPage(const std::string& templatePath, const std::string& query);

}  // namespace pages
