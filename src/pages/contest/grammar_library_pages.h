#pragma once
// The grammar item library's pages: its tag tree, its items ten at a time and one item's test
// pop-up (pages/contest/item_library.h). Made by CreatePageModel; each renders once on the
// thread that asked.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "grammarlib_list.tpl": JSON_ZNODES, the tag tree of the grammar library of the user's grade.
class GrammarLibListPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "grammarlib_list_ifm.tpl": the grammar items of the user's grade, filtered by tag and use, page
// by page.
class GrammarLibListIfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "pop_grammartest.tpl": one grammar item with its answer, the answer's explanation and its
// options.
class PopGrammarTestPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
