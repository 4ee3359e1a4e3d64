/*
 * Renders the three lexicon pages by passing each query, with the kLexiconLibrary family, to the
 * shared catalogue, item-list and item-test renderers.
 */
#include "pages/contest/lexicon_library_pages.h"

#include "pages/contest/item_library.h"

namespace pages {

std::string LexionLibListPage::render(const std::string& query) {
  return RenderLibraryCatalogue(*this, query, kLexiconLibrary);
}

std::string LexionLibListIfmPage::render(const std::string& query) {
  return RenderLibraryItemList(*this, query, kLexiconLibrary);
}

std::string PopLexionTestPage::render(const std::string& query) {
  return RenderLibraryItemTest(*this, query, kLexiconLibrary);
}

}  // namespace pages
