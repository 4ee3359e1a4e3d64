#pragma once
// The listen-and-say practice pages: the learner hears the words of a word unit and says them
// after. The outer frames hand the caller's query on; the inner frames show the whole unit or
// one word of it. Made by CreatePageModel; each renders once on the rendering thread.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "listenandsay.tpl", "pop_listenandsay.tpl": the frame of a unit, with the user's playlists
// (PLAYLIST_INFO).
class ListenAndSayPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "listenandsay_ifm.tpl", "pop_listenandsay_ifm.tpl": the words of a word unit
// (RenderWordUnit), with the learner's stored listen-and-say result (actionType 1) and the send
// flag of a homework task, and the previous and next word unit of the lesson in free practice.
// The page renders with its defaults when nobody is logged in, a read fails or the package is
// missing.
class ListenAndSayIfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "listenandsay_level2.tpl", "pop_listenandsay_level2.tpl": the frame of one word (WORD_ID, the
// query's "wId").
class ListenAndSayLevel2Page : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "listenandsay_level2_ifm.tpl", "pop_listenandsay_level2_ifm.tpl": one word ("wId") of a word
// unit with the words before and after it (SetUnitWord). Reads no database.
class ListenAndSayLevel2IfmPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
