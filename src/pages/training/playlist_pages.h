#pragma once
// The learner's playlists: the side panel that lists them and the player window of one of
// them. The playlists are written by the native data functions; these pages only read them.
// Made by CreatePageModel; each renders once on the rendering thread.

#include <string>

#include "pages/base/page_model.h"

namespace pages {

// "right_playlist.tpl": PLAYLIST_INFO, one row per playlist (PLAYLIST_ID, PLAYLIST_NAME
// HTML-escaped) in the order the database gives them; unset when there is none, nobody is
// logged in or the read fails.
class RightPlaylistPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

// "pop_playlist.tpl": the player of the playlist named by the query's "playListId".
// _CALLER_ is the query's "caller" as the address holds it. When the playlist exists:
// PLAYLIST_ID (the query's id) and PLAYLIST_NAME (HTML-escaped), and, when the entry table
// exists, PLAYLIST_DATAS, a JSON array of {"title", "artist", "wav", "keyId"} texts, one per entry
// whose unit is known and whose recording is present in the unit's package, in row order
// ("[]" for none). No id, nobody logged in or no such playlist: only _CALLER_. A database
// error keeps what was set before it.
class PopPlaylistPage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override;
};

}  // namespace pages
