#pragma once
// The popups of a practice paper: the test view (the paper's tree of sections and items and its
// recording slots from list.xml) and the answer and report views, which pass their query values
// through. None reads a database. ANSI pages. Made by CreatePageModel on the rendering thread,
// used for one render.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "pop_spcstest_level2.tpl" (query caller, paperId, unitType, mode). Without a readable list.xml
// only the query values and the two JSON arrays, as "[]", are set.
class PopSpcsTestLevel2Page : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "pop_spcstest_answer.tpl" (query caller, paperId, unitType, url, result); the ids as numbers.
class PopSpcsTestAnswerPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "pop_spcstest_report.tpl" (query caller, paperId, unitType, eavlScore, totalScore, secScore);
// every value as the query holds it, the ids included.
class PopSpcsTestReportPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
