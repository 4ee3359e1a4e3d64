#pragma once
// The simulation tests (one unit of each oral-test part, rows of ovt_testcatalog): the frame
// whose four tabs lead to the three part lists and the simulation list, and that list with each
// test's units and whether their packages are installed. ANSI pages; neither reads its query.
// Made by CreatePageModel on the rendering thread, used for one render.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "right_simulation.tpl": TD_STYLE_* and TD_CLASS_* of the tabs MFLD, JSBY, KTZW and MNKS, each
// shown when the login's module value enables it and its catalogue has rows, and URL_ACTIVED,
// the list of the active tab. Answers "" when the login enables none of the four; a tab whose
// catalogue cannot be read counts as empty.
class RightSimulationPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "simulation_list.tpl": VAR_GRADE "" and TEST_INFO, one row per test that is not deleted and
// whose unitList holds three well-formed units. Answers "" when the catalogue cannot be read.
class SimulationListPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
