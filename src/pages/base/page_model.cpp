/*
 * Holds a page's template path and splits a query string into name=value pairs. The bytes are kept
 * undecoded, and the first usable pair of each name is kept.
 */
#include "pages/base/page_model.h"

#include <vector>

#include "core/text.h"

namespace pages {

PageModel::PageModel(const std::string& templatePath) : templatePath_(templatePath) {}

PageModel::~PageModel() = default;

QueryMap PageModel::parseQuery(const std::string& query) {
  QueryMap pairs;
  std::vector<std::string> pieces;
  core::SplitString(pieces, query, "&", false);
  std::vector<std::string> parts;
  for (const std::string& piece : pieces) {
    // Pieces such as "a" or "a=b=c" do not split into exactly two parts and are skipped.
    core::SplitString(parts, piece, "=", false);
    if (parts.size() == 2) pairs.emplace(parts[0], parts[1]);  // keeps the first of a name
  }
  return pairs;
}

}  // namespace pages
