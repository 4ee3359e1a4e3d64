#pragma once
// The page classes of the dubbing, item-library and contest pages. Until its own rendering is
// built, each renders its template without values (PlaceholderPage). Each group below (one
// "Waiting for" comment) is a page family: once built, its classes move into one file pair of
// this folder, <family>_pages.{h,cpp}, derive from PageModel and render through PageRequest.
// Made by CreatePageModel on the rendering thread.

#include "pages/base/placeholder_page.h"

namespace pages {

// Waiting for the rendering of the listening item library.
class ListenLibListPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class ListenLibListIfmPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class PopListenTestPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};

// Waiting for the rendering of the lexicon item library.
class LexionLibListPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class LexionLibListIfmPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class PopLexionTestPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};

// Waiting for the rendering of the grammar item library.
class GrammarLibListPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class GrammarLibListIfmPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};
class PopGrammarTestPage : public PlaceholderPage {
 public:
  using PlaceholderPage::PlaceholderPage;
};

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
