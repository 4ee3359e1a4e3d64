#include "pages/training/playlist_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/engine_units.h"
#include "core/text.h"
#include "db/sql_text.h"
#include "tests/support/page_fixture.h"
#include "tests/support/sql_trace.h"

// A namespace of its own: the folder's test files are compiled together in batches.
namespace pages {
namespace playlist_pages_test {

using testsupport::ProbeValues;

class PlaylistPagesTest : public testsupport::PageFixture {
 protected:
  void SetUp() override {
    writeProbe("pop_playlist.tpl", {"_CALLER_", "PLAYLIST_ID", "PLAYLIST_NAME", "PLAYLIST_DATAS"});
  }

  // Adds a playlist; texts in UTF-8.
  void addPlaylist(const std::string& id, const std::string& name) {
    seed("insert into ovt_playlist (playListId, playListName) values (" + sql::SqlTextLiteral(id) +
         ", " + sql::SqlTextLiteral(name) + ");");
  }
  // Adds an entry with the row key rowId; wavUrl in UTF-8.
  void addEntry(int rowId, const std::string& playListId, int unitId, int type,
                const std::string& wavUrl) {
    seed("insert into ovt_playwavlist (_ID, playListId, unitId, type, wavUrl) values (" +
         std::to_string(rowId) + ", " + sql::SqlTextLiteral(playListId) + ", " +
         std::to_string(unitId) + ", " + std::to_string(type) + ", " + sql::SqlTextLiteral(wavUrl) +
         ");");
  }
  // Puts a recording into the package folder of (type, unitId); name in UTF-8, stored under
  // its ANSI name as the packages are.
  void writeRecording(int type, int unitId, const std::string& name) {
    folder_.write("unit_zip_dl/" + std::to_string(type) + "/" + std::to_string(unitId) + "/" +
                      core::Utf8ToAnsi(name),
                  "RIFF");
  }
  // Sets the unit content map: (unit id, type) -> name and content, in UTF-8.
  void setUnits(const std::map<std::pair<int, int>, std::pair<std::string, std::string>>& units) {
    core::UnitContentMap contents;
    for (const auto& [key, texts] : units) {
      core::UnitInfo& info = contents[core::UnitKey{key.first, key.second}];
      info.unitId = key.first;
      info.unitType = key.second;
      // The map holds the engine's ANSI texts.
      info.unitName = core::Utf8ToAnsi(texts.first);
      info.content = core::Utf8ToAnsi(texts.second);
    }
    engine_.setUnitContents(std::move(contents));
  }
  // The player's variables for the query.
  std::map<std::string, std::string> player(const std::string& query) {
    return ProbeValues(render("pop_playlist.tpl", query));
  }
};

TEST_F(PlaylistPagesTest, SidePanelListsThePlaylistsInLoadOrder) {
  writeProbe("right_playlist.tpl", {}, {{"PLAYLIST_INFO", {"PLAYLIST_ID", "PLAYLIST_NAME"}}});
  const auto listed = [&] {
    return testsupport::ProbeLoopRows(render("right_playlist.tpl", "caller=x"), "PLAYLIST_INFO");
  };
  using Rows = std::vector<std::map<std::string, std::string>>;
  EXPECT_EQ(listed(), Rows{}) << "nobody logged in";
  openUserDatabase(7);
  EXPECT_EQ(listed(), Rows{}) << "no playlist";
  addPlaylist("p2", "晨读");
  addPlaylist("p1", "B");
  EXPECT_EQ(listed(), (Rows{{{"PLAYLIST_ID", "p2"}, {"PLAYLIST_NAME", core::Utf8ToAnsi("晨读")}},
                            {{"PLAYLIST_ID", "p1"}, {"PLAYLIST_NAME", "B"}}}));
  seed("drop table ovt_playlist;");
  EXPECT_EQ(listed(), Rows{}) << "no table";
}

TEST_F(PlaylistPagesTest, WithoutAPlaylistIdOnlyTheCallerIsSetAndNothingIsRead) {
  testsupport::SqlTrace trace;  // before the database opens, so that its statements are seen
  openUserDatabase(7);
  addPlaylist("", "unnamed");
  addPlaylist("3", "L");
  // "=" ends a query value, so the last id never reaches the page.
  for (const char* query :
       {"caller=c", "caller=c&playListId=", "caller=c&playListId=3' OR '1'='1"}) {
    SCOPED_TRACE(query);
    trace.clear();
    EXPECT_EQ(player(query), (std::map<std::string, std::string>{{"_CALLER_", "c"}}));
    EXPECT_EQ(trace.statements(), std::vector<std::string>{});
  }
}

TEST_F(PlaylistPagesTest, APlaylistIdIsComparedAsOneTextLiteral) {
  testsupport::SqlTrace trace;  // before the database opens, so that its statements are seen
  openUserDatabase(7);
  addPlaylist("3", "L");
  addPlaylist("it's", "Q");
  addEntry(1, "3", 1234, 0, "w1.wav");
  setUnits({{{1234, 0}, {"U", "c"}}});
  writeRecording(0, 1234, "w1.wav");
  const struct {
    const char* id;
    std::map<std::string, std::string> page;
  } cases[] = {
      {"3' OR 'a'<'b", {{"_CALLER_", ""}}},
      {"3'; DELETE FROM ovt_playlist; --", {{"_CALLER_", ""}}},
      {"it's",
       {{"_CALLER_", ""},
        {"PLAYLIST_ID", "it's"},
        {"PLAYLIST_NAME", "Q"},
        {"PLAYLIST_DATAS", "[]"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    trace.clear();
    EXPECT_EQ(player(std::string("playListId=") + c.id), c.page);
    const std::vector<std::string> statements = trace.statements();
    EXPECT_NE(
        std::find(statements.begin(), statements.end(),
                  "select * from ovt_playlist where playListId == " + sql::SqlTextLiteral(c.id)),
        statements.end());
  }
  EXPECT_EQ(player("playListId=3")["PLAYLIST_NAME"], "L") << "the playlists are all still there";
}

TEST_F(PlaylistPagesTest, ListsThePresentRecordingsOfKnownUnitsInRowOrder) {
  openUserDatabase(7);
  addPlaylist("p1", "我的嘰");
  addPlaylist("p2", "other");
  setUnits({{{1234, 0}, {"Unit 1", "apple"}},
            {{1234, 1}, {"Unit 1", "apple"}},
            {{1234, 5}, {"Unit 1", "apple"}},
            {{88, 1}, {"第嘰课", "内容"}}});
  addEntry(17, "p1", 1234, 0, "w1.wav");
  addEntry(18, "p1", 1234, 1, "t1.wav");
  addEntry(19, "p2", 1234, 1, "t1.wav");  // another playlist
  addEntry(20, "p1", 1234, 1, "gone.wav");
  addEntry(21, "p1", 999, 0, "w1.wav");  // not in the unit content map
  addEntry(22, "p1", 1234, 5, "f5.wav");
  addEntry(23, "p1", 88, 1, "录音.wav");
  // Present, but named from outside its own package.
  addEntry(24, "p1", 1234, 0, "../../5/1234/f5.wav");
  addEntry(25, "p1", 1234, 0, "");
  writeRecording(0, 1234, "w1.wav");
  writeRecording(1, 1234, "t1.wav");
  writeRecording(5, 1234, "f5.wav");
  writeRecording(0, 999, "w1.wav");
  writeRecording(1, 88, "录音.wav");

  const std::map<std::string, std::string> page = player("caller=c&playListId=p1");
  EXPECT_EQ(page.at("PLAYLIST_ID"), "p1");
  EXPECT_EQ(page.at("PLAYLIST_NAME"), core::Utf8ToAnsi("我的嘰"));
  EXPECT_EQ(
      page.at("PLAYLIST_DATAS"),
      core::Utf8ToAnsi(
          "["
          R"({"title":"[单词]Unit 1-apple","artist":"","wav":"../unit_zip_dl/0/1234//w1.wav","keyId":"17"},)"
          R"({"title":"[课文]Unit 1-apple","artist":"","wav":"../unit_zip_dl/1/1234//t1.wav","keyId":"18"},)"
          R"({"title":"Unit 1-apple","artist":"","wav":"../unit_zip_dl/5/1234//f5.wav","keyId":"22"},)"
          R"({"title":"[课文]第嘰课-内容","artist":"","wav":"../unit_zip_dl/1/88//录音.wav","keyId":"23"})"
          "]"));
}

// A name is typed by the learner; both pages show it as text, never as markup.
TEST_F(PlaylistPagesTest, BothPagesEscapeTheNameAndLeaveOrdinaryNamesAlone) {
  writeProbe("right_playlist.tpl", {}, {{"PLAYLIST_INFO", {"PLAYLIST_ID", "PLAYLIST_NAME"}}});
  openUserDatabase(7);
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"我的嘰", "我的嘰"},
      {"Unit 1-2 (A) #3", "Unit 1-2 (A) #3"},
      {"<img src=x onerror=app.deleteAll()>", "&lt;img src=x onerror=app.deleteAll()&gt;"},
      {"\"x' & y", "&quot;x&#39; &amp; y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seed("delete from ovt_playlist;");
    addPlaylist("p1", c.name);
    const std::string shown = core::Utf8ToAnsi(c.shown);
    EXPECT_EQ(player("playListId=p1").at("PLAYLIST_NAME"), shown);
    const auto rows = testsupport::ProbeLoopRows(render("right_playlist.tpl"), "PLAYLIST_INFO");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("PLAYLIST_NAME"), shown);
  }
}

TEST_F(PlaylistPagesTest, WhatIsSetWhenPartsAreMissing) {
  using Page = std::map<std::string, std::string>;
  const Page onlyCaller{{"_CALLER_", "c"}};
  EXPECT_EQ(player("caller=c&playListId=p1"), onlyCaller) << "nobody logged in";
  openUserDatabase(7);
  EXPECT_EQ(player("caller=c&playListId=p1"), onlyCaller) << "no such playlist";
  addPlaylist("p1", "L");
  const Page withoutEntries{
      {"_CALLER_", "c"}, {"PLAYLIST_ID", "p1"}, {"PLAYLIST_NAME", "L"}, {"PLAYLIST_DATAS", "[]"}};
  EXPECT_EQ(player("caller=c&playListId=p1"), withoutEntries) << "no entries";

  // Without the entry table, and when reading it fails, the playlist itself is still shown.
  const Page withoutDatas{{"_CALLER_", "c"}, {"PLAYLIST_ID", "p1"}, {"PLAYLIST_NAME", "L"}};
  seed("drop table ovt_playwavlist;");
  EXPECT_EQ(player("caller=c&playListId=p1"), withoutDatas) << "no entry table";
  seed("create table ovt_playwavlist (_ID INTEGER PRIMARY KEY);");
  EXPECT_EQ(player("caller=c&playListId=p1"), withoutDatas) << "a failed read";

  seed("drop table ovt_playlist;");
  EXPECT_EQ(player("caller=c&playListId=p1"), onlyCaller) << "no playlist table";
}

}  // namespace playlist_pages_test
}  // namespace pages
