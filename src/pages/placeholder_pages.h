#pragma once
// The page classes of the result, homework, home, message-centre, upload-information and
// load-error pages. Until its own rendering is built, each renders its template without values
// (PlaceholderPage). Each group below (one "Waiting for" comment) is a page family: once built,
// its classes move into one file pair of this folder, <family>_pages.{h,cpp}, derive from
// PageModel and render through PageRequest. Made by CreatePageModel on the rendering thread.

#include "pages/base/placeholder_page.h"

namespace pages {

// Waiting for the rendering of the result overview and the main centre, with their result data.
class MainCenterPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class RightResultPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};

// Waiting for the rendering of the home page after login: today's counts, scores and scheduled
// tests.
class MainAfterLoginPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};

// Waiting for the rendering of the message centre and its notices.
class MainMsgCentrePage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};

// Waiting for the rendering of the upload-information page and the load-error page with the failed
// address.
class UploadInfoPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class LoadErrorPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};

}  // namespace pages
