#pragma once
// The listening item library's pages: its tag tree, its items ten at a time and one item's test
// pop-up (pages/contest/item_library.h). Made by CreatePageModel; each renders once on the
// thread that asked.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "listenlib_list.tpl": JSON_ZNODES, the tag tree of the listening library of the user's grade.
class ListenLibListPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "listenlib_list_ifm.tpl": the listening items of the user's grade, filtered by tag and use, page
// by page.
class ListenLibListIfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "pop_listentest.tpl": one listening item with its recording, answer and options.
class PopListenTestPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
