#include "pages/base/playlists.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "pages/base/page_request.h"
#include "tests/support/page_fixture.h"

namespace pages {
namespace playlists_test {

class ProbePage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string&) override { return std::string(); }
};

class PlaylistsTest : public testsupport::PageFixture {
 protected:
  // The probe's output after SetPlaylistInfo, without its heading line.
  std::string playlists() {
    writeProbe("probe.tpl", {}, {{"PLAYLIST_INFO", {"PLAYLIST_ID", "PLAYLIST_NAME"}}});
    ProbePage page(templatePath("probe.tpl"));
    PageRequest request(page, "");
    SetPlaylistInfo(request);
    const std::string output = request.output();
    return output.substr(output.find('\n') + 1);
  }
};

TEST_F(PlaylistsTest, OneRowPerPlaylistInLoadOrderInThePageEncoding) {
  openUserDatabase(7);
  seed("insert into ovt_playlist (playListId, playListName) values ('p2', '晨读'), ('p1', 'B')");
  EXPECT_EQ(playlists(),
            core::Utf8ToAnsi("PLAYLIST_INFO{PLAYLIST_ID=[p2]\nPLAYLIST_NAME=[晨读]\n}\n"
                             "PLAYLIST_INFO{PLAYLIST_ID=[p1]\nPLAYLIST_NAME=[B]\n}\n"));
}

TEST_F(PlaylistsTest, UnsetWithoutRowsTableOrUser) {
  EXPECT_EQ(playlists(), "");
  openUserDatabase(7);
  EXPECT_EQ(playlists(), "");
  seed("drop table ovt_playlist");
  EXPECT_EQ(playlists(), "");
}

}  // namespace playlists_test
}  // namespace pages
