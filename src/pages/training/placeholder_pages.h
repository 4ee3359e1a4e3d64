#pragma once
// The page classes of the textbook training pages. Until its own rendering is built, each
// renders its template without values (PlaceholderPage). Each group below (one "Waiting for"
// comment) is a page family: once built, its classes move into one file pair of this folder,
// <family>_pages.{h,cpp}, derive from PageModel and render through PageRequest. Made by
// CreatePageModel on the rendering thread.

#include "pages/base/placeholder_page.h"

namespace pages {

// Waiting for the rendering of the training main pages and their unit lists.
class MainTrainingSpecialPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class MainTrainingUnitPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};

// Waiting for the rendering of the topic pages.
class MainTopicPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class MainTopicIfmPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};

// Waiting for the rendering of the playlists.
class RightPlaylistPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class PopPlaylistPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};

// Waiting for the rendering of the word-exercise list.
class WordExListPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};

}  // namespace pages
