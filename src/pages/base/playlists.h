#pragma once
// The learner's playlists as the practice frames offer them (add a recording to a playlist).
// Reads through the rendering's PageRequest; any rendering thread.

namespace pages {

class PageRequest;

// Sets the loop PLAYLIST_INFO to every row of the user's ovt_playlist in the order the
// database gives them, each with PLAYLIST_ID (playListId) and PLAYLIST_NAME (playListName,
// HTML-escaped) in the page's encoding. Left unset when the table holds no row, is missing,
// nobody is logged in or the read fails.
void SetPlaylistInfo(PageRequest& request);

}  // namespace pages
