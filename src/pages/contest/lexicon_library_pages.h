#pragma once
// The lexicon item library's pages: its tag tree, its items ten at a time and one item's test
// pop-up (pages/contest/item_library.h). Made by CreatePageModel; each renders once on the
// thread that asked.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "lexionlib_list.tpl": JSON_ZNODES, the tag tree of the lexicon library of the user's grade.
class LexionLibListPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "lexionlib_list_ifm.tpl": the lexicon items of the user's grade, filtered by tag and use, page by
// page.
class LexionLibListIfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "pop_lexiontest.tpl": one lexicon item with its recording, answer and options (inline pictures
// shown as pictures).
class PopLexionTestPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
