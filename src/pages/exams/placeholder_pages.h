#pragma once
// The page classes of the practice papers, scheduled tests, oral-test parts and simulation
// tests. Until its own rendering is built, each renders its template without values
// (PlaceholderPage). Each group below (one "Waiting for" comment) is a page family: once built,
// its classes move into one file pair of this folder, <family>_pages.{h,cpp}, derive from
// PageModel and render through PageRequest. Made by CreatePageModel on the rendering thread.

#include "pages/base/placeholder_page.h"

namespace pages {

// Waiting for the rendering of the scheduled-test list and history pages.
class RightQytkListPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class RightQytkHistoryPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class RightQytkHistoryDetailPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};

// Waiting for the rendering of the scheduled-test testing pages; the testing page also waits for
// the repair of the scheduled test's folder that its constructor makes.
class RightQytkTestingPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class PopQytkTestingPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};

// Waiting for the rendering of the scheduled-test answer and report popups.
class PopQytkAnswerPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class PopQytkReportPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};

}  // namespace pages
