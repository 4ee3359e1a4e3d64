#include "pages/training/playlist_pages.h"

#include <optional>

#include "core/files.h"
#include "core/json_text.h"
#include "core/running_engine.h"
#include "core/unit_packages.h"
#include "db/schema.h"
#include "db/sql_text.h"
#include "db/table.h"
#include "pages/base/page_request.h"
#include "pages/base/playlists.h"
#include "pages/base/unit_package_paths.h"
#include "pages/tmpl/template.h"

namespace pages {
namespace {

// The unit types whose entries carry a kind in their title.
constexpr int kWordUnitType = 0;
constexpr int kTextUnitType = 1;

// The title's kind prefix of a unit type, in UTF-8.
std::string TitlePrefix(int unitType) {
  if (unitType == kWordUnitType) return "[单词]";
  if (unitType == kTextUnitType) return "[课文]";
  return std::string();
}

// PLAYLIST_DATAS for the loaded entry rows. Written from UTF-8 texts and converted whole, so
// that a double-byte character whose second byte is "\" survives the JSON escaping.
std::string PlaylistDatas(PageRequest& request, sql::Table& entries) {
  const core::RunningEngine& engine = request.engine();
  core::AnsiJsonText json;
  rapidjson::Writer<rapidjson::StringBuffer>& writer = json.writer();
  writer.StartArray();
  for (const PageRow& entry : request.rows(entries)) {
    const int unitId = entry.int32("unitId");
    const int unitType = entry.int32("type");
    std::string unitName;
    std::string content;
    if (!engine.getUnitInfo(unitId, unitType, unitName, content)) continue;
    // A recording that is gone (package removed or replaced) is not offered; one whose name
    // would lead out of its package folder names no file at all.
    const std::string wavUrl = entry.stored("wavUrl");
    const std::string file =
        core::PackageFilePath(UnitPackageFolder(unitType, unitId), request.text(wavUrl));
    if (file.empty() || !core::PathExists(file)) continue;

    writer.StartObject();
    writer.Key("title");
    json.string(TitlePrefix(unitType) + request.utf8(request.ansiText(unitName)) + "-" +
                request.utf8(request.ansiText(content)));
    writer.Key("artist");
    json.string("");
    writer.Key("wav");
    // The player's scripts expect the doubled slash before the file name.
    json.string(UnitPackageAddress(unitType, unitId, "/" + wavUrl));
    writer.Key("keyId");
    json.string(std::to_string(entry.integer("_ID")));
    writer.EndObject();
  }
  writer.EndArray();
  return json.ansi();
}

}  // namespace

std::string RightPlaylistPage::render(const std::string& query) {
  PageRequest request(*this, query);
  SetPlaylistInfo(request);
  return request.output();
}

std::string PopPlaylistPage::render(const std::string& query) {
  PageRequest request(*this, query);
  request.param("_CALLER_") = request.queryText("caller");
  const std::string playListId = request.queryText("playListId");
  if (playListId.empty()) return request.output();

  // The id compared as a text literal: a quote in it can neither end the comparison nor add a
  // statement.
  const std::string condition = "playListId == " + sql::SqlTextLiteral(request.utf8(playListId));
  request.readUser([&](sql::Handle db) {
    sql::Table playlists(db, "ovt_playlist", sql::kOvtPlayList);
    if (!playlists.exists()) return;
    playlists.open(condition);
    const std::optional<PageRow> playlist = request.firstRow(playlists);
    if (!playlist) return;
    request.param("PLAYLIST_ID") = playListId;
    // Typed by the learner: shown as text, never as markup.
    request.param("PLAYLIST_NAME") = tmpl::HtmlEscape(playlist->text("playListName"));

    sql::Table entries(db, "ovt_playwavlist", sql::kOvtPlayWavList);
    if (!entries.exists()) return;
    entries.open(condition);
    request.param("PLAYLIST_DATAS") = PlaylistDatas(request, entries);
  });
  return request.output();
}

}  // namespace pages
