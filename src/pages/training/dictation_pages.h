#pragma once
// The dictation and recitation practice pages: the outer frame both share, and the recitation
// unit frame (a reading unit recited clause by clause). Made by CreatePageModel; each renders
// once on the rendering thread.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "dictation.tpl", "pop_dictation.tpl", "recite.tpl", "pop_recite.tpl": the frame, which hands
// the caller's query on (RenderPracticeFrame, reading_pages.h); the same values for all four.
class DictationPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "recite_ifm.tpl", "pop_recite_ifm.tpl": ReadingIfmPage for reciting: the stored recitation
// result (actionType 2) and twice the passage's length to record in.
class ReciteIfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
