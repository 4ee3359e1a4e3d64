#pragma once
// PageModel: the base of every page class. CreatePageModel makes one page object per request;
// it renders once on the thread that asked (IO, or UI for the load-error page) and is
// destroyed. A page holds nothing but its template path, so renderings never share state.

#include <map>
#include <string>

namespace pages {

// The name=value pairs of a query, by name, taken byte for byte (not decoded).
using QueryMap = std::map<std::string, std::string>;

class PageModel {
 public:
  // templatePath: the full path of the page's template file, kept unchanged.
  explicit PageModel(const std::string& templatePath);
  // Virtual, so that a page made by CreatePageModel is destroyed whole through the base.
  virtual ~PageModel();
  PageModel(const PageModel&) = delete;
  PageModel& operator=(const PageModel&) = delete;

  // The HTML text of the page for query (the address's query without "?", not decoded; may
  // be empty), in the encoding of its template file. Lets the template engine's exceptions
  // out: RenderPage turns them into the empty text.
  virtual std::string render(const std::string& query) = 0;

  const std::string& templatePath() const { return templatePath_; }

  // The pairs of query: pieces between "&" that split at "=" into exactly two non-empty parts
  // (empty parts dropped, so "a==b" gives a=b and "a=b=c" nothing); the first pair of a name
  // wins. Empty for an empty query.
  static QueryMap parseQuery(const std::string& query);

 private:
  const std::string templatePath_;
};

}  // namespace pages
