#pragma once
// The two popups of one oral-test unit, read from its installed package's list.xml: the first
// popup (name, preview, answer page, item scores) and the popup in which the unit is worked
// through (video, overlay, beep, outline and recording slots). ANSI pages. Made by
// CreatePageModel on the rendering thread, used for one render.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "pop_oraltest.tpl": _CALLER_, UNIT_ID and UNIT_TYPE as the query holds them; UNIT_NAME from
// the unit's catalogue row when there is one; PREVIEW_IMG_URL, ANSWER_URL (when the package
// names one) and TOTAL_SCORE when the package was read; JSON_ZNODES the item scores ("[]"
// without a package). Answers "" when the catalogue cannot be read.
class PopOralTestPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "pop_oraltest_level2.tpl": _CALLER_, UNIT_ID, UNIT_TYPE and EVAL_MODE as the query holds them;
// VIDEO_URL, OVERLAY_URL, PLAY_BEEP and TOTAL_SCORE when the package was read; JSON_ZNODES (the
// outline's tree nodes) and JSON_MP3RECS (its recording slots), "[]" without a package. Reads no
// database.
class PopOralTestLevel2Page : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
