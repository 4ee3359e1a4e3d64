#pragma once
// The page classes of the textbook training pages. Until its own rendering is built, each
// renders its template without values (PlaceholderPage). Each group below (one "Waiting for"
// comment) is a page family: once built, its classes move into one file pair of this folder,
// <family>_pages.{h,cpp}, derive from PageModel and render through PageRequest. Made by
// CreatePageModel on the rendering thread.

#include "pages/base/placeholder_page.h"

namespace pages {

// Waiting for the rendering of the phonetic pages.
class MainPhoneticPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class MainPhoneticIfmPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class PopPhoneticPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class PopPhoneticIfmPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class PopPhoneticLevel2Page : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class PopPhoneticLevel2IfmPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};

}  // namespace pages
