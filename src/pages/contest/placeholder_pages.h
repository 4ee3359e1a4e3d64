#pragma once
// The page classes of the dubbing, item-library and contest pages. Until its own rendering is
// built, each renders its template without values (PlaceholderPage). Each group below (one
// "Waiting for" comment) is a page family: once built, its classes move into one file pair of
// this folder, <family>_pages.{h,cpp}, derive from PageModel and render through PageRequest.
// Made by CreatePageModel on the rendering thread.

#include "pages/base/placeholder_page.h"

namespace pages {

// Waiting for the rendering of the extended training and its reading exercises.
class MainTrainingVelkPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class MainTrainingVelkIfmPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class VelkReadingPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class VelkReadingIfmPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class VelkReadingLevel2Page : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class VelkReadingLevel2IfmPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};

}  // namespace pages
