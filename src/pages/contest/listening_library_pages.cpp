/*
 * Renders the listening library's three pages by passing each query, the page itself and
 * kListeningLibrary to the shared item-library renderers of item_library.h.
 */
#include "pages/contest/listening_library_pages.h"

#include "pages/contest/item_library.h"

namespace pages {

std::string ListenLibListPage::render(const std::string& query) {
  return RenderLibraryCatalogue(*this, query, kListeningLibrary);
}

std::string ListenLibListIfmPage::render(const std::string& query) {
  return RenderLibraryItemList(*this, query, kListeningLibrary);
}

std::string PopListenTestPage::render(const std::string& query) {
  return RenderLibraryItemTest(*this, query, kListeningLibrary);
}

}  // namespace pages
