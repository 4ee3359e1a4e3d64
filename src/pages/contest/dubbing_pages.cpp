/*
 * Renders the film dubbing pages. Each page builds a PageRequest from its query, fills template
 * parameters and returns request.output(), or an empty string when the user database read fails.
 * The film list and both share lists read ovt_filmtrackcatalog rows into Film values, whose common
 * cells SetFilmCells writes. RenderShareList serves both share lists: it first maps the catalogue
 * by unitId, then keeps only ovt_filmsharedtrack rows whose film is in that map and whose audio
 * can be played. The player pages read no database: the inner frame reads a film package's list
 * and measures its background audio, and the watch page decodes a Base64 title.
 */
#include "pages/contest/dubbing_pages.h"

#include <curl/curl.h>
#include <taglib/audioproperties.h>
#include <taglib/mpegfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/codecs.h"
#include "core/files.h"
#include "core/package_readers.h"
#include "core/running_engine.h"
#include "core/unit_packages.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/text_constants.h"
#include "pages/base/cached_pictures.h"
#include "pages/base/grade_names.h"
#include "pages/base/page_request.h"
#include "pages/base/unit_package_paths.h"
#include "pages/tmpl/template.h"

namespace pages {
namespace {

constexpr int kFilmUnitType = 13;
// Seconds given as RECORD_TIME when the background audio is missing, outside the package or
// unreadable.
constexpr int kDefaultRecordTime = 3;
// Page size used when pageNum is absent or below 1.
constexpr int kDefaultRowsPerPage = 100;

// A film of the catalogue as the share lists show it, texts in the page's encoding.
struct Film {
  int unitId = 0;
  std::string unitName;
  std::string picurl;
  std::string zipFile;
  bool packageReady = false;
};

// Copies the four catalogue columns and asks the engine whether the film's package is ready;
// packageReady later decides UNIT_ZIP_STATUS in the share lists.
Film ReadFilm(const PageRequest& request, const PageRow& row) {
  Film film;
  film.unitId = row.int32("unitId");
  film.unitName = row.text("unitName");
  film.picurl = row.text("picurl");
  film.zipFile = row.text("zipFile");
  film.packageReady = request.engine().isUnitZipFileReady(kFilmUnitType, film.unitId);
  return film;
}

// The cells of a film every list row carries: type, id, name, cover, package address.
void SetFilmCells(tmpl::Row& row, const Film& film, PictureTest test) {
  row["UNIT_TYPE"] = kFilmUnitType;
  row["UNIT_ID"] = film.unitId;
  row["UNIT_NAME"] = film.unitName;
  // The PictureTest argument decides when a cached cover counts: the film list passes kExists, so
  // any file with the cover's name counts, and the share lists pass kImage.
  SetPictureCells(row, "UNIT", DescribeCachedPicture(PictureFolder::kDubbing, film.picurl, test));
  row["UNIT_ZIPFILE"] = PackageDownloadAddress(film.zipFile);
}

// An empty input or a non-positive encoded length gives an empty string; otherwise the result is
// the text before the first zero byte of the zero-filled buffer.
std::string Base64Of(const std::string& bytes) {
  const int size = core::Base64EncodedLength(static_cast<int>(bytes.size()));
  if (size <= 0) return std::string();
  std::vector<char> buffer(static_cast<size_t>(size), '\0');
  core::Base64Encode(buffer.data(), bytes.data(), static_cast<int>(bytes.size()));
  return buffer.data();
}

// Which of the two share lists is rendered.
enum class ShareList { kEverybody, kMine };

// refUnitId and pageNo below 0 become 0. For example pageNo=2 with pageNum=10 shows loaded rows 20
// to 29 and sets PAGE_NO to 3.
std::string RenderShareList(PageRequest& request, ShareList list) {
  const int refUnitId = std::max(0, request.queryNumber("refUnitId"));
  // Set before the database read, so the page carries REF_UNITID even when there is no user and
  // the callback never runs.
  request.param("REF_UNITID") = refUnitId;
  const int pageNo = std::max(0, request.queryNumber("pageNo"));
  int pageNum = request.queryNumber("pageNum");
  if (pageNum < 1) pageNum = kDefaultRowsPerPage;

  const DbRead read = request.readUser([&](sql::Handle db) {
    std::map<int, Film> films;
    sql::Table catalogue(db, "ovt_filmtrackcatalog", sql::kOvtFilmTrackCatalog);
    catalogue.open(request.utf8("unitType == " + std::to_string(kFilmUnitType) +
                                " AND isDel <> 1"));
    tmpl::Rows options;
    for (const PageRow& row : request.rows(catalogue)) {
      Film film = ReadFilm(request, row);
      tmpl::Row option;
      option["OP_UNIT_ID"] = film.unitId;
      option["OP_UNIT_NAME"] = film.unitName;
      options.push_back(std::move(option));
      films.emplace(film.unitId, std::move(film));  // the first row of a film stays
    }
    // The filter options get one entry per catalogue row, even for a unitId already seen, while
    // the map keeps only the first row.
    request.param("OPTION_INFO") = options;

    // Used both to select the user's own tracks and to mark IS_ME_SHARE in the everybody list.
    const int userId = request.engine().getCurUserId();
    std::string where;
    if (list == ShareList::kEverybody) {
      where = refUnitId > 0 ? "unitId == " + std::to_string(refUnitId) + " AND isDel <> 1"
                            : std::string("isDel <> 1");
    } else {
      where = "userId == " + std::to_string(userId) + " AND isDel <> 1";
      // The trailing blank is part of the statement text the tests expect.
      if (refUnitId > 0) where += " AND unitId == " + std::to_string(refUnitId) + " ";
    }
    sql::Table tracks(db, "ovt_filmsharedtrack", sql::kOvtFilmSharedTrack);
    tracks.open(request.utf8(where));
    const int count = tracks.recordCount();

    // 64-bit bounds: a page number near INT_MAX must list nothing rather than wrap around.
    int64_t first = 0;
    int64_t end = count;
    // Only the everybody list is paged; the user's own list keeps the window [0, count) and sets
    // none of the PAGE_ variables.
    if (list == ShareList::kEverybody) {
      first = static_cast<int64_t>(pageNo) * pageNum;
      end = (static_cast<int64_t>(pageNo) + 1) * pageNum;
      // Shown counting from 1, widened so that pageNo 2147483647 prints 2147483648 instead of
      // overflowing.
      request.param("PAGE_NO") = static_cast<long long>(pageNo) + 1;
      request.param("PAGE_NUM") = pageNum;
      // Rounded up through float: 25 rows of 10 give 2.5, so 3 pages, and 0 rows give 0.
      request.param("PAGE_NUMS") =
          static_cast<int>(std::ceil(static_cast<float>(count) / static_cast<float>(pageNum)));
    }

    // Only the everybody list subtracts skipped tracks; the user's own list reports every selected
    // row.
    int recordCount = count;
    tmpl::Rows rows;
    // All selected rows are loaded and then indexed by the window. Skipped rows still take a slot,
    // so a page can show fewer than pageNum rows.
    const std::vector<PageRow> loaded = request.rows(tracks);
    const int64_t loadedCount = static_cast<int64_t>(loaded.size());
    for (int64_t i = first; i < end && i < loadedCount; ++i) {
      const PageRow& track = loaded[static_cast<size_t>(i)];
      const int unitId = track.int32("unitId");
      std::string publicName = track.text("publicName");
      // An empty public name becomes the anonymous label in the page's encoding, both in the
      // pseudo name and in PUBLIC_NAME.
      if (publicName.empty()) publicName = request.text("匿名");
      const std::string mp3File = track.text("mp3File");
      const auto film = films.find(unitId);
      const bool downloaded = request.engine().isDubbingFileReady(track.stored("mp3File"));
      const bool audio = mp3File.find("http://") != std::string::npos || downloaded;
      // Tracks whose film is not in the catalogue, or that have no audio, produce no row.
      if (film == films.end() || !audio) {
        if (list == ShareList::kEverybody) --recordCount;
        continue;
      }
      tmpl::Row row;
      SetFilmCells(row, film->second, PictureTest::kImage);
      // Joined before escaping, so the escaped and the Base64 cells come from the same raw text.
      const std::string pseudo = film->second.unitName + "@" + publicName;
      // The public name is typed by people and pages hold the native API: markup escaped, while
      // the Base64 form carries the bytes themselves.
      row["UNIT_NAME_PSEUDO"] = tmpl::HtmlEscape(pseudo);
      row["B64_UNIT_NAME_PSEUDO"] = Base64Of(pseudo);
      if (list == ShareList::kEverybody) {
        // The track's own _ID is the row key here; the user's own list gives it as REC_ID instead.
        row["UNIT_ID_PSEUDO"] = static_cast<long long>(track.integer("_ID"));
        row["IS_ME_SHARE"] = track.integer("userId") == userId;
      } else {
        row["REC_ID"] = track.int32("_ID");
      }
      const int publicType = track.int32("publicType");
      row["PUBLIC_TYPE"] = publicType;
      row["PUBLIC_NAME"] = tmpl::HtmlEscape(publicName);
      // A nonzero publicType shows add_share_btn and zero shows delete_share_btn.
      row["CSS_SHARE_BTN"] = publicType != 0 ? "add_share_btn" : "delete_share_btn";
      row["DUBBING_MP3FILE"] = mp3File;
      // Needs both the film package and the dubbing audio on disk; a track known only by web
      // address stays none_zipfile.
      row["UNIT_ZIP_STATUS"] =
          film->second.packageReady && downloaded ? "already_zipfile" : "none_zipfile";
      rows.push_back(std::move(row));
    }
    request.param("RECORD_COUNT") = recordCount;
    request.param("UNIT_INFO") = rows;
  });
  // A failed read discards everything set so far, including REF_UNITID and OPTION_INFO.
  if (read == DbRead::kFailed) return std::string();
  return request.output();
}

// The length of the MPEG audio file in whole seconds, as the audio library reports it
// (average accuracy); nullopt when it cannot be read.
std::optional<int> AudioSeconds(const std::string& path) {
  // The second argument asks the library to read the audio properties when the file is opened.
  TagLib::MPEG::File file(path.c_str(), true, TagLib::AudioProperties::Average);
  if (!file.isValid() || file.audioProperties() == nullptr) return std::nullopt;
  return file.audioProperties()->lengthInSeconds();
}

// Percent-escapes through curl without a handle, for example "a b.webm" becomes "a%20b.webm". The
// result is released with curl_free, and a null result gives an empty string.
std::string UrlEscaped(const std::string& text) {
  std::unique_ptr<char, void (*)(void*)> escaped(
      curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size())), curl_free);
  return escaped ? std::string(escaped.get()) : std::string();
}

}  // namespace

// Runs one catalogue query per school stage and puts each stage's films into its own loop, named
// after the stage bounds.
std::string DubListPage::render(const std::string& query) {
  PageRequest request(*this, query);
  struct Stage {
    int first;
    int last;
  };
  // Each pair is passed to GradeNameList; the pair 1 to 3 yields the three first-stage grade
  // names. A film whose grade falls in no stage appears in no loop.
  constexpr Stage kStages[] = {{1, 3}, {4, 6}, {7, 9}, {10, 12}};
  const DbRead read = request.readUser([&](sql::Handle db) {
    for (const Stage& stage : kStages) {
      sql::Table films(db, "ovt_filmtrackcatalog", sql::kOvtFilmTrackCatalog);
      // Two blanks before the second AND, as the statement has always been written.
      films.query(request.utf8("select * from ovt_filmtrackcatalog where unitType == " +
                               std::to_string(kFilmUnitType) + " AND isDel <> 1 " +
                               " AND gradeName in (" + GradeNameList(stage.first, stage.last) +
                               ")"));
      tmpl::Rows rows;
      for (const PageRow& row : request.rows(films)) {
        // Built directly, without ReadFilm's engine call, because the status here comes from
        // ZipFileStatus instead of packageReady.
        Film film;
        film.unitId = row.int32("unitId");
        film.unitName = row.text("unitName");
        film.picurl = row.text("picurl");
        film.zipFile = row.text("zipFile");
        tmpl::Row cells;
        SetFilmCells(cells, film, PictureTest::kExists);
        cells["UNIT_ZIP_STATUS"] = ZipFileStatus(kFilmUnitType, film.unitId);
        rows.push_back(std::move(cells));
      }
      // For example the stage {10, 12} fills UNIT_INFO_10_12.
      request.param("UNIT_INFO_" + std::to_string(stage.first) + "_" +
                    std::to_string(stage.last)) = rows;
    }
  });
  if (read == DbRead::kFailed) return std::string();
  return request.output();
}

std::string DubShareListPage::render(const std::string& query) {
  PageRequest request(*this, query);
  return RenderShareList(request, ShareList::kEverybody);
}

std::string MyDubShareListPage::render(const std::string& query) {
  PageRequest request(*this, query);
  return RenderShareList(request, ShareList::kMine);
}

std::string PopDubbingPage::render(const std::string& query) {
  PageRequest request(*this, query);
  // The engine's user name is converted to the page's encoding and then escaped, so markup in a
  // name shows as text.
  request.param("USER_NAME") = tmpl::HtmlEscape(request.ansiText(request.engine().getCurUserName()));
  // The query texts are copied as given and not parsed, so unitId=0057 keeps its leading zeros and
  // caller keeps its escapes.
  request.param("_CALLER_") = request.queryText("caller");
  request.param("UNIT_ID") = request.queryText("unitId");
  request.param("UNIT_TYPE") = request.queryText("unitType");
  return request.output();
}

std::string PopDubbingIfmPage::render(const std::string& query) {
  PageRequest request(*this, query);
  // Numbers are used to find the package; the echoed UNIT_ID and UNIT_TYPE keep the query text.
  const int unitId = request.queryNumber("unitId");
  const int unitType = request.queryNumber("unitType");
  request.param("UNIT_ID") = request.queryText("unitId");
  request.param("UNIT_TYPE") = request.queryText("unitType");
  // The defaults are set first, so that each early return below still outputs a complete set.
  request.param("RESULT_SCORE") = 0.0;
  request.param("RESULT_UUID") = "";
  request.param("DISP_TITLE") = "";
  request.param("RECORD_TIME") = kDefaultRecordTime;

  const std::string programFolder = request.engine().getProgramFolder();
  // When the unit package root is not a folder, only the defaults are shown.
  if (!core::IsDirectory(core::UnitZipRoot(programFolder))) return request.output();
  const std::string folder = UnitPackageFolder(unitType, unitId);
  // No readable list in the film's package folder also leaves only the defaults.
  const std::optional<core::FilmList> film = core::ReadFilmList(folder);
  if (!film) return request.output();
  // The package address with an empty file name serves as the prefix for the cover and the escaped
  // video address.
  const std::string prefix = UnitPackageAddress(unitType, unitId, "");
  request.param("DISP_TITLE") = request.text(film->partName);
  // The audio and video names are shown as the list gives them; only DATE_PLAYMP4URL is escaped
  // and prefixed.
  request.param("DATE_PLAYMP3") = film->wavUrl;
  request.param("DATE_PLAYMP4") = film->playUrl;
  request.param("DATE_PLAYJPG") = prefix + film->tnimage;
  request.param("DATE_PLAYMP4URL") = prefix + UrlEscaped(film->playUrl);
  // A list without items stops here, after the media variables, with the default record time.
  if (film->items.empty()) return request.output();
  // Only the first item becomes the dubbing line; any further items are not shown.
  const core::FilmItem& item = film->items.front();
  request.param("DATE_DUBBINGTXT") = request.text(item.content);
  request.param("EVAL_SID") = item.itemId;
  request.param("EVAL_DAT") = request.text(item.itemdata);
  // A background audio named outside the film's folder counts as missing.
  const std::string audio = core::PackageFilePath(folder, request.text(film->wavUrl));
  // An empty path is how PackageFilePath reports a name outside the folder, so the length is read
  // only for a file inside the package.
  if (!audio.empty() && core::PathExists(audio)) {
    // Audio that TagLib cannot read keeps the default of 3 seconds.
    if (const std::optional<int> seconds = AudioSeconds(audio)) {
      request.param("RECORD_TIME") = *seconds;
    }
  }
  return request.output();
}

std::string PopDubbingWatchPage::render(const std::string& query) {
  PageRequest request(*this, query);
  request.param("_CALLER_") = request.queryText("caller");
  request.param("PLAY_URL") = request.queryText("mp4File");
  const std::string title = request.queryText("title");
  // The zero-filled buffer is read as a C string, so the title ends at the first zero byte
  // written.
  std::vector<char> decoded(static_cast<size_t>(core::Base64DecodedLength(title.c_str())), '\0');
  core::Base64Decode(decoded.data(), title.c_str());
  // The title is what a user named the dubbing: shown as text, never as markup.
  request.param("UNIT_TITLE") = tmpl::HtmlEscape(decoded.data());
  return request.output();
}

}  // namespace pages
