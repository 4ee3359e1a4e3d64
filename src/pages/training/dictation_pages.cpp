#include "pages/training/dictation_pages.h"

#include "pages/training/reading_pages.h"

namespace pages {

std::string DictationPage::render(const std::string& query) {
  return RenderPracticeFrame(*this, query, PracticeFrame::kPlain);
}

std::string ReciteIfmPage::render(const std::string& query) {
  return RenderReadingUnit(*this, query, 2, 2.0);
}

}  // namespace pages
