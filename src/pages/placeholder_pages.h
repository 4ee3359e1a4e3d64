#pragma once
// The page classes of the result, homework, home, message-centre, upload-information and
// load-error pages. Until its own rendering is built, each renders its template without values
// (PlaceholderPage). Each group below (one "Waiting for" comment) is a page family: once built,
// its classes move into one file pair of this folder, <family>_pages.{h,cpp}, derive from
// PageModel and render through PageRequest. Made by CreatePageModel on the rendering thread.

#include "pages/base/placeholder_page.h"

namespace pages {

// Waiting for the rendering of the custom homework pages and their homework data.
class PopCustomJobPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class PopCustomJobIfmPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};

// Waiting for the rendering of the homework detail pages and the task they show.
class HomeworkDetailPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class HomeworkDetailBuzPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};

}  // namespace pages
