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

// Waiting for the rendering of the oral-test part tabs and unit lists.
class PartAListPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class PartBListPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class PartCListPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class RightPartAPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class RightPartBPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class RightPartCPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class OralTestListPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};

// Waiting for the rendering of the oral-test unit popups.
class PopOralTestPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class PopOralTestLevel2Page : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};

// Waiting for the rendering of the simulation test tabs and list.
class SimulationListPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class RightSimulationPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};

}  // namespace pages
