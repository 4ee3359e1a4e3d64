#include "pages/base/playlists.h"

#include "db/schema.h"
#include "db/table.h"
#include "pages/base/page_request.h"
#include "pages/tmpl/template.h"

namespace pages {

void SetPlaylistInfo(PageRequest& request) {
  request.readUser([&](sql::Handle db) {
    sql::Table playlists(db, "ovt_playlist", sql::kOvtPlayList);
    if (!playlists.exists()) return;
    playlists.open();
    tmpl::Rows rows;
    tmpl::Row cells;
    for (const PageRow& row : request.rows(playlists)) {
      cells["PLAYLIST_ID"] = row.text("playListId");
      // The learner typed the name; the frames show it on the local origin.
      cells["PLAYLIST_NAME"] = tmpl::HtmlEscape(row.text("playListName"));
      rows.push_back(cells);
    }
    if (!rows.empty()) request.param("PLAYLIST_INFO") = rows;
  });
}

}  // namespace pages
