/*
 * Binds the three grammar pages to the shared item-library renderers, passing kGrammarLibrary so
 * they read the grammar tables and show options as plain text.
 */
#include "pages/contest/grammar_library_pages.h"

#include "pages/contest/item_library.h"

namespace pages {

std::string GrammarLibListPage::render(const std::string& query) {
  return RenderLibraryCatalogue(*this, query, kGrammarLibrary);
}

std::string GrammarLibListIfmPage::render(const std::string& query) {
  return RenderLibraryItemList(*this, query, kGrammarLibrary);
}

std::string PopGrammarTestPage::render(const std::string& query) {
  // kGrammarLibrary has no recording folder, so this page sets no MP3 variables but does show the
  // answer's explanation.
  return RenderLibraryItemTest(*this, query, kGrammarLibrary);
}

}  // namespace pages
