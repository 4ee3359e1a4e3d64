/*
 * Tests SetPlaylistInfo through a probe template whose output lists each PLAYLIST_INFO row, on a
 * fixture user database seeded with SQL: rows in stored order and in the page's encoding, HTML
 * escaping of names, and the loop left unset without rows, table or user.
 */
#include "pages/base/playlists.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "db/sql_text.h"
#include "pages/base/page_request.h"
#include "tests/support/page_fixture.h"

namespace pages {
namespace playlists_test {

class ProbePage : public PageModel {
 public:
  using PageModel::PageModel;
  // Never called; the tests only need a page to build a PageRequest on.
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
    // When the output has no newline, npos + 1 wraps to 0 and the whole output is kept.
    return output.substr(output.find('\n') + 1);
  }
};

TEST_F(PlaylistsTest, OneRowPerPlaylistInLoadOrderInThePageEncoding) {
  openUserDatabase(7);
  // p2 is stored before p1, so the expected order shows that rows follow the database and not
  // their ids.
  seed("insert into ovt_playlist (playListId, playListName) values ('p2', '晨读'), ('p1', 'B')");
  // The request is built without an encoding and answers in ANSI, hence Utf8ToAnsi on the expected
  // text.
  EXPECT_EQ(playlists(),
            core::Utf8ToAnsi("PLAYLIST_INFO{PLAYLIST_ID=[p2]\nPLAYLIST_NAME=[晨读]\n}\n"
                             "PLAYLIST_INFO{PLAYLIST_ID=[p1]\nPLAYLIST_NAME=[B]\n}\n"));
}

// Playlist names are typed by the learner and the frames show them on the local origin.
TEST_F(PlaylistsTest, NamesAreHtmlEscapedAndOrdinaryNamesUnchanged) {
  openUserDatabase(7);
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"晨读", "晨读"},
      {"Lesson 3 - 早读 (2)", "Lesson 3 - 早读 (2)"},
      {"a/b;c=d", "a/b;c=d"},
      {"<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;"},
      {"Tom & \"Jerry's\"", "Tom &amp; &quot;Jerry&#39;s&quot;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seed("delete from ovt_playlist;");
    seed("insert into ovt_playlist (playListId, playListName) values ('p1', " +
         sql::SqlTextLiteral(c.name) + ")");
    EXPECT_EQ(playlists(), core::Utf8ToAnsi(std::string("PLAYLIST_INFO{PLAYLIST_ID=[p1]\n"
                                                        "PLAYLIST_NAME=[") +
                                            c.shown + "]\n}\n"));
  }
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
