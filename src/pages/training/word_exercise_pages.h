#pragma once
// The frame of a word-exercise unit: the address of the "index.html" that the unit's unpacked
// package holds. Made by CreatePageModel; renders once on the rendering thread.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "wordexlist.tpl": INDEX_URL, "../unit_zip_dl/<folder>/index.html" for the unit "unitId" of
// the lesson "lessonId" of the word-exercise book "bookId" when its package is complete; the
// folder is the unit's zipFile less a ".zip" ending. "about:blank" when the book, lesson or
// unit is not in the catalogue, the package is not complete, the zipFile would lead out of
// "unit_zip_dl", the system database is not open or its read fails.
class WordExListPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
