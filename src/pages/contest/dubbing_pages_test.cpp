/*
 * Tests the dubbing pages through PageFixture. Each test writes a probe template that prints the
 * chosen variables and loops, seeds the user database with catalogue and shared track rows,
 * renders a page and compares the flattened output with expected text. SqlTrace records the
 * statements a page runs, so exact SQL can be checked. Helpers build Base64 text and a WAV file,
 * which the MP3 encoder turns into a background audio of known length for the inner frame test.
 */
#include "pages/contest/dubbing_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/codecs.h"
#include "core/engine_units.h"
#include "core/mp3_encoder.h"
#include "core/text.h"
#include "db/sql_text.h"
#include "tests/support/page_fixture.h"
#include "tests/support/sql_trace.h"

namespace pages {
namespace dubbing_pages_test {

using testsupport::Ansi;

// Produces the Base64 text the tests feed to the watch page and expect in B64_UNIT_NAME_PSEUDO; it
// stops at the first zero byte of its buffer.
std::string Base64(const std::string& bytes) {
  std::vector<char> out(static_cast<size_t>(core::Base64EncodedLength(static_cast<int>(bytes.size()))));
  core::Base64Encode(out.data(), bytes.data(), static_cast<int>(bytes.size()));
  return out.data();
}

// A 16 kHz stereo WAV of `seconds` of a quiet square wave: the encoder reads sample pairs.
std::string WavBytes(int seconds) {
  // Each frame is a left and a right 16-bit sample, 4 bytes; 5 seconds give 80000 frames and
  // 320000 data bytes.
  const uint32_t frames = 16000u * static_cast<uint32_t>(seconds);
  const uint32_t dataBytes = frames * 4;
  std::string wav;
  // Appends a value little-endian in the given number of bytes, as WAV headers store it.
  const auto put = [&wav](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) wav += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  wav += "RIFF";
  // The RIFF size counts everything after this field: 4 bytes of "WAVE", 24 of the fmt chunk and 8
  // of the data header make 36, plus the samples.
  put(36 + dataBytes, 4);
  wav += "WAVEfmt ";
  // fmt chunk of 16 bytes: format 1 (PCM), 2 channels, 16000 Hz, 64000 bytes per second (16000 ×
  // 4), 4-byte blocks, 16 bits per sample.
  put(16, 4);
  put(1, 2);
  put(2, 2);
  put(16000, 4);
  put(64000, 4);
  put(4, 2);
  put(16, 2);
  wav += "data";
  put(dataBytes, 4);
  for (uint32_t i = 0; i < frames; ++i) {
    // The sign flips every 20 frames, a 40-frame period at 16000 Hz, i.e. 400 Hz. The cast stores
    // -2000 as its two's complement bit pattern.
    const uint16_t sample = (i / 20) % 2 ? 2000 : static_cast<uint16_t>(-2000);
    put(sample, 2);
    put(sample, 2);
  }
  return wav;
}

class DubbingPagesTest : public testsupport::PageFixture {
 protected:
  // The page with the probe's line breaks taken out after its heading: no value here holds one,
  // and the expectations read as one line.
  std::string render(const std::string& name, const std::string& query = "") const {
    // The heading line is kept whole and only the line breaks after it are removed.
    std::string page = PageFixture::render(name, query);
    const size_t body = page.find('\n');
    if (body == std::string::npos) return page;
    std::string flat = page.substr(0, body + 1);
    for (size_t i = body + 1; i < page.size(); ++i) {
      if (page[i] != '\n') flat += page[i];
    }
    return flat;
  }
  void addFilm(int unitId, const std::string& name, const std::string& grade, int isDel = 0,
               const std::string& picurl = "", const std::string& zipFile = "f.zip") {
    // Every film is inserted as unit type 13, with texts quoted by SqlTextLiteral; zipFile
    // defaults to "f.zip", which the expected UNIT_ZIPFILE addresses end with.
    seed("insert into ovt_filmtrackcatalog (unitId, unitName, unitType, picurl, gradeName, "
         "zipFile, isDel) values (" +
         std::to_string(unitId) + ", " + sql::SqlTextLiteral(name) + ", 13, " +
         sql::SqlTextLiteral(picurl) + ", " + sql::SqlTextLiteral(grade) + ", " +
         sql::SqlTextLiteral(zipFile) + ", " + std::to_string(isDel) + ")");
  }
  void addTrack(int unitId, int userId, const std::string& publicName, int publicType,
                const std::string& mp3File, int isDel = 0) {
    // fraction, taskTime, isPublished and isReady get fixed values the pages never show. The tests
    // expect _ID to count from 1 in insertion order.
    seed("insert into ovt_filmsharedtrack (unitId, userId, publicName, publicType, mp3File, "
         "fraction, taskTime, isPublished, isReady, isDel) values (" +
         std::to_string(unitId) + ", " + std::to_string(userId) + ", " +
         sql::SqlTextLiteral(publicName) + ", " + std::to_string(publicType) + ", " +
         sql::SqlTextLiteral(mp3File) + ", 80, '20240101000000', 1, 1, " + std::to_string(isDel) +
         ")");
  }
  // Marks the film's package installed and ready.
  void installFilm(int unitId) {
    // Changes the engine's package map so that the film counts as installed, which the pages
    // report as already_zipfile.
    engine_.changeUnitPackages([&](core::UnitPackageMap& packages) {
      packages[{13, unitId}] = {13, unitId, folder_.file("unit_zip_dl/13/" + std::to_string(unitId)),
                                true, 100};
    });
  }
};

// All cells a share row can carry, in the order the probe prints them; the probe prints only the
// cells a page set.
const std::vector<std::string> kRowCells = {
    "UNIT_TYPE",        "UNIT_ID",        "UNIT_NAME",     "UNIT_NAME_PSEUDO",
    "UNIT_ID_PSEUDO",   "REC_ID",         "B64_UNIT_NAME_PSEUDO", "IS_ME_SHARE",
    "PUBLIC_TYPE",      "PUBLIC_NAME",    "CSS_SHARE_BTN", "UNIT_HAS_PIC",
    "UNIT_IMG_LOCAL",   "UNIT_IMG_WEB",   "UNIT_ZIPFILE",  "DUBBING_MP3FILE",
    "UNIT_ZIP_STATUS"};

TEST_F(DubbingPagesTest, TheFilmListRunsOneStatementPerStageAndShowsOnlyGradedLiveFilms) {
  writeProbe("dub_list.tpl", {},
             {{"UNIT_INFO_1_3", {"UNIT_ID", "UNIT_HAS_PIC", "UNIT_IMG_LOCAL", "UNIT_IMG_WEB",
                                 "UNIT_ZIPFILE", "UNIT_ZIP_STATUS"}},
              {"UNIT_INFO_4_6", {"UNIT_ID"}},
              {"UNIT_INFO_7_9", {"UNIT_ID"}},
              {"UNIT_INFO_10_12", {"UNIT_ID"}}});
  // Without an open user database the callback never runs, so only the probe heading remains.
  EXPECT_EQ(render("dub_list.tpl"), testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi))
      << "no user: no loop";

  testsupport::SqlTrace trace;
  // Opens the database of user 5, the current user in the share tests.
  openUserDatabase(5);
  addFilm(1, "One", "一年级", 0, "pics/a.jpg");
  addFilm(2, "Two", "三年级", 0, "http://cdn.test/b.jpg");
  addFilm(3, "All", "全部");
  addFilm(4, "Gone", "二年级", 1);
  addFilm(5, "Five", "五年级");
  addFilm(12, "Twelve", "高三");
  // Only existence counts here: a cover that is no picture is still the local copy.
  folder_.write("activity_img_dl/dubbing/a.jpg", "not a picture");
  installFilm(2);
  // Cleared after seeding, so the first traced statement is the first stage's query.
  trace.clear();
  const std::string page = render("dub_list.tpl");
  // The expected statement keeps both blanks before the grade clause and lists the three
  // first-stage grades.
  EXPECT_EQ(trace.statements().front(),
            "select * from ovt_filmtrackcatalog where unitType == 13 AND isDel <> 1  AND gradeName "
            "in ('一年级','二年级','三年级')");
  // Film 1 has a local cover file, so UNIT_HAS_PIC is 1; its package is not installed, so
  // none_zipfile.
  EXPECT_NE(page.find("UNIT_INFO_1_3{UNIT_ID=[1]UNIT_HAS_PIC=[1]"
                      "UNIT_IMG_LOCAL=[../activity_img_dl/dubbing/a.jpg]UNIT_IMG_WEB=[]"
                      "UNIT_ZIPFILE=[http://api.pages.test/apif.zip]"
                      "UNIT_ZIP_STATUS=[none_zipfile]}"),
            std::string::npos)
      << page;
  // Film 2's cover is a web address with no cached file: UNIT_HAS_PIC is 0, and the local path is
  // still derived from the file name.
  EXPECT_NE(page.find("UNIT_INFO_1_3{UNIT_ID=[2]UNIT_HAS_PIC=[0]"
                      "UNIT_IMG_LOCAL=[../activity_img_dl/dubbing/b.jpg]"
                      "UNIT_IMG_WEB=[http://cdn.test/b.jpg]UNIT_ZIPFILE=[http://api.pages.test/apif.zip]"
                      "UNIT_ZIP_STATUS=[already_zipfile]}"),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find("UNIT_ID=[3]"), std::string::npos) << "全部 is in no stage";
  EXPECT_EQ(page.find("UNIT_ID=[4]"), std::string::npos) << "deleted";
  EXPECT_NE(page.find("UNIT_INFO_4_6{UNIT_ID=[5]}"), std::string::npos);
  EXPECT_NE(page.find("UNIT_INFO_10_12{UNIT_ID=[12]}"), std::string::npos);

  // Dropping the table makes the read fail, and the page is empty.
  seed("drop table ovt_filmtrackcatalog");
  EXPECT_EQ(render("dub_list.tpl"), "");
}

TEST_F(DubbingPagesTest, TheSharedListShowsOnePageOfTracks) {
  writeProbe("dubshare_list.tpl",
             {"REF_UNITID", "PAGE_NO", "PAGE_NUM", "PAGE_NUMS", "RECORD_COUNT"},
             {{"UNIT_INFO", {"UNIT_ID_PSEUDO"}}, {"OPTION_INFO", {"OP_UNIT_ID", "OP_UNIT_NAME"}}});
  // A negative refUnitId is clamped to 0, and without a user nothing else is set.
  EXPECT_EQ(render("dubshare_list.tpl", "refUnitId=-4"),
            testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi) + "REF_UNITID=[0]")
      << "no user: only REF_UNITID";

  openUserDatabase(5);
  addFilm(9, "Film", "一年级");
  // Twenty-five tracks of film 9, all by user 6 with web audio, so none is skipped.
  for (int i = 0; i < 25; ++i) addTrack(9, 6, "p", 1, "http://cdn.test/" + std::to_string(i));
  struct PageCase {
    const char* query;
    const char* expected;
  };
  // Page 2 of 10 shows rows 20 to 24 (_ID 21 to 25), and ceil(25 / 10) gives 3 pages. Page
  // 2147483647 starts far past 25 rows and shows none. Film 8 has no tracks, so the count and
  // PAGE_NUMS are 0, while pageNum=0 falls back to 100.
  const PageCase cases[] = {
      {"pageNo=2&pageNum=10",
       "REF_UNITID=[0]PAGE_NO=[3]PAGE_NUM=[10]PAGE_NUMS=[3]RECORD_COUNT=[25]"
       "UNIT_INFO{UNIT_ID_PSEUDO=[21]}UNIT_INFO{UNIT_ID_PSEUDO=[22]}UNIT_INFO{UNIT_ID_PSEUDO=[23]}"
       "UNIT_INFO{UNIT_ID_PSEUDO=[24]}UNIT_INFO{UNIT_ID_PSEUDO=[25]}"},
      {"pageNo=2147483647&pageNum=10",
       "REF_UNITID=[0]PAGE_NO=[2147483648]PAGE_NUM=[10]PAGE_NUMS=[3]RECORD_COUNT=[25]"},
      {"refUnitId=8&pageNum=0", "REF_UNITID=[8]PAGE_NO=[1]PAGE_NUM=[100]PAGE_NUMS=[0]RECORD_COUNT=[0]"},
  };
  for (const PageCase& c : cases) {
    const std::string page = render("dubshare_list.tpl", c.query);
    // OPTION_INFO follows the rows because the probe prints loops after variables; it lists film 9
    // in every case.
    EXPECT_EQ(page, testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi) + c.expected +
                        "OPTION_INFO{OP_UNIT_ID=[9]OP_UNIT_NAME=[Film]}")
        << c.query;
  }
  // Without pageNum a page holds 100 rows: all 25 here.
  const std::string all = render("dubshare_list.tpl", "pageNo=0");
  EXPECT_NE(all.find("PAGE_NUM=[100]PAGE_NUMS=[1]"), std::string::npos);
  EXPECT_NE(all.find("UNIT_ID_PSEUDO=[25]"), std::string::npos);
}

TEST_F(DubbingPagesTest, SharedRowsCarryTheFilmTheNameAndTheStatus) {
  writeProbe("dubshare_list.tpl", {"RECORD_COUNT", "PAGE_NUMS"}, {{"UNIT_INFO", kRowCells}});
  openUserDatabase(5);
  // Changes the address package downloads are built from, as UNIT_ZIPFILE shows.
  engine_.setOssInfo("id", "secret", "bucket", "http://res.test/r/");
  addFilm(9, "Film<1>", "一年级");
  installFilm(9);
  // An empty file at the stored path is enough for the engine to treat the dubbing as downloaded.
  folder_.write("film_wav_dl/mine.mp3", "");
  addTrack(9, 5, "", 0, "film_wav_dl/mine.mp3");        // _ID 1: mine, downloaded
  addTrack(9, 6, "<s>", 1, "http://cdn.test/x.mp3");    // _ID 2: not downloaded yet
  addTrack(77, 6, "nofilm", 1, "http://cdn.test/y.mp3");  // _ID 3: film not in the catalogue
  addTrack(9, 6, "noaudio", 1, "gone.mp3");             // _ID 4: neither web nor local
  addTrack(9, 6, "deleted", 1, "http://cdn.test/z.mp3", 1);
  const std::string page = render("dubshare_list.tpl");
  // The anonymous label as the page's encoding holds it.
  const std::string anonymous = Ansi("匿名");
  // Track 1 is user 5's, so IS_ME_SHARE is 1; its empty public name becomes the anonymous label,
  // and with the package installed and the audio downloaded it is already_zipfile. UNIT_NAME stays
  // raw while the pseudo name is escaped.
  const std::string mine = "UNIT_INFO{UNIT_TYPE=[13]UNIT_ID=[9]UNIT_NAME=[Film<1>]"
                           "UNIT_NAME_PSEUDO=[Film&lt;1&gt;@" + anonymous +
                           "]UNIT_ID_PSEUDO=[1]B64_UNIT_NAME_PSEUDO=[" +
                           Base64("Film<1>@" + anonymous) +
                           "]IS_ME_SHARE=[1]PUBLIC_TYPE=[0]PUBLIC_NAME=[" + anonymous +
                           "]CSS_SHARE_BTN=[delete_share_btn]UNIT_HAS_PIC=[0]UNIT_IMG_LOCAL=[]"
                           "UNIT_IMG_WEB=[]UNIT_ZIPFILE=[http://res.test/rf.zip]"
                           "DUBBING_MP3FILE=[film_wav_dl/mine.mp3]UNIT_ZIP_STATUS=[already_zipfile]}";
  // Track 2 has web audio only, so it is listed but none_zipfile; its markup-bearing name is
  // escaped in both cells but Base64-encoded raw.
  const std::string other = "UNIT_INFO{UNIT_TYPE=[13]UNIT_ID=[9]UNIT_NAME=[Film<1>]"
                            "UNIT_NAME_PSEUDO=[Film&lt;1&gt;@&lt;s&gt;]UNIT_ID_PSEUDO=[2]"
                            "B64_UNIT_NAME_PSEUDO=[" + Base64("Film<1>@<s>") +
                            "]IS_ME_SHARE=[0]PUBLIC_TYPE=[1]PUBLIC_NAME=[&lt;s&gt;]"
                            "CSS_SHARE_BTN=[add_share_btn]UNIT_HAS_PIC=[0]UNIT_IMG_LOCAL=[]"
                            "UNIT_IMG_WEB=[]UNIT_ZIPFILE=[http://res.test/rf.zip]"
                            "DUBBING_MP3FILE=[http://cdn.test/x.mp3]UNIT_ZIP_STATUS=[none_zipfile]}";
  // Four tracks selected, two of them left out of the shown page.
  EXPECT_EQ(page, testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi) +
                      "RECORD_COUNT=[2]PAGE_NUMS=[1]" + mine + other);

  // Dropping the track table makes the second read fail, and the page is empty.
  seed("drop table ovt_filmsharedtrack");
  EXPECT_EQ(render("dubshare_list.tpl"), "");
}

TEST_F(DubbingPagesTest, MyListSelectsTheUsersTracksOfOneFilm) {
  writeProbe("my_dubshare_list.tpl", {"REF_UNITID", "PAGE_NO", "RECORD_COUNT"},
             {{"UNIT_INFO", {"REC_ID", "UNIT_ID_PSEUDO", "IS_ME_SHARE", "PUBLIC_NAME"}}});
  testsupport::SqlTrace trace;
  openUserDatabase(5);
  addFilm(9, "Film", "一年级");
  addTrack(9, 5, "a", 1, "http://cdn.test/a.mp3");
  addTrack(9, 6, "b", 1, "http://cdn.test/b.mp3");
  // Selected for user 5 and film 9 but without playable audio.
  addTrack(9, 5, "c", 1, "missing.mp3");
  addTrack(8, 5, "d", 1, "http://cdn.test/d.mp3");
  trace.clear();
  // pageNo is ignored by the user's own list; refUnitId narrows the selection to film 9.
  const std::string page = render("my_dubshare_list.tpl", "refUnitId=9&pageNo=3");
  // The last traced statement is the track query, with the trailing blank after the unit clause.
  EXPECT_EQ(trace.statements().back(),
            "select * from ovt_filmsharedtrack where userId == 5 AND isDel <> 1 AND unitId == 9 ");
  // The track without audio is left out but still counted.
  EXPECT_EQ(page, testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi) +
                      "REF_UNITID=[9]RECORD_COUNT=[2]UNIT_INFO{REC_ID=[1]PUBLIC_NAME=[a]}");
}

TEST_F(DubbingPagesTest, TheOuterPageCopiesTheQueryAndEscapesTheUserName) {
  writeProbe("pop_dubbing.tpl", {"USER_NAME", "_CALLER_", "UNIT_ID", "UNIT_TYPE"});
  engine_.setCurUserName("<b>Li");
  // Rendering a template that was never written gives an empty page.
  EXPECT_EQ(render("dub_detail.tpl"), "");  // no such template file written
  writeProbe("dub_detail.tpl", {"USER_NAME", "_CALLER_", "UNIT_ID", "UNIT_TYPE"});
  for (const char* name : {"pop_dubbing.tpl", "dub_detail.tpl"}) {
    // Both template names give the same output: the query values keep their escapes and leading
    // zeros.
    EXPECT_EQ(render(name, "caller=%2Fa&unitId=0057&unitType=13"),
              testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi) +
                  "USER_NAME=[&lt;b&gt;Li]_CALLER_=[%2Fa]UNIT_ID=[0057]UNIT_TYPE=[13]")
        << name;
  }
}

// Every variable the inner frame can set, in the probe's order.
const std::vector<std::string> kIfmVariables = {
    "UNIT_ID",      "UNIT_TYPE",       "RESULT_SCORE",    "RESULT_UUID", "DISP_TITLE",
    "RECORD_TIME",  "DATE_PLAYMP3",    "DATE_PLAYMP4",    "DATE_PLAYJPG", "DATE_PLAYMP4URL",
    "DATE_DUBBINGTXT", "EVAL_SID",     "EVAL_DAT"};

TEST_F(DubbingPagesTest, TheInnerFrameReadsTheFilmsListAndItsAudioLength) {
  writeProbe("pop_dubbing_ifm.tpl", kIfmVariables);
  writeProbe("dub_detail_ifm.tpl", kIfmVariables);
  const std::string defaults = "UNIT_ID=[57]UNIT_TYPE=[13]RESULT_SCORE=[0]RESULT_UUID=[]"
                               "DISP_TITLE=[]RECORD_TIME=[3]";
  const std::string heading = testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi);
  // No package folder exists yet, so only the defaults are shown.
  EXPECT_EQ(render("pop_dubbing_ifm.tpl", "unitId=57&unitType=13"), heading + defaults)
      << "no unit_zip_dl";

  // Two items, of which only the first should reach the page; the video name has a blank to show
  // the escaping.
  const std::string list =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><xml><partName>片名</partName>"
      "<playUrl>a b.webm</playUrl><wavUrl>bg.mp3</wavUrl><tnimage>t.jpg</tnimage>"
      "<items><item><itemId>4</itemId><content>第一句</content><itemdata>d1</itemdata></item>"
      "<item><itemId>5</itemId><content>x</content><itemdata>d2</itemdata></item></items></xml>";
  folder_.write("unit_zip_dl/13/57/list.xml", list);
  // Five seconds of WAV encoded into the package's bg.mp3, which RECORD_TIME must then report as
  // 5.
  const std::string wav = folder_.write("bg.wav", WavBytes(5));
  ASSERT_EQ(core::Mp3Encoder().encodeFile(wav, folder_.file("unit_zip_dl/13/57/bg.mp3"),
                                          core::Mp3EncodeSettings::forRecordings()),
            0);
  const std::string filled =
      "UNIT_ID=[57]UNIT_TYPE=[13]RESULT_SCORE=[0]RESULT_UUID=[]DISP_TITLE=[" + Ansi("片名") +
      "]RECORD_TIME=[5]DATE_PLAYMP3=[bg.mp3]DATE_PLAYMP4=[a b.webm]"
      "DATE_PLAYJPG=[../unit_zip_dl/13/57/t.jpg]DATE_PLAYMP4URL=[../unit_zip_dl/13/57/a%20b.webm]"
      "DATE_DUBBINGTXT=[" + Ansi("第一句") + "]EVAL_SID=[4]EVAL_DAT=[d1]";
  for (const char* name : {"pop_dubbing_ifm.tpl", "dub_detail_ifm.tpl"}) {
    EXPECT_EQ(render(name, "unitId=57&unitType=13"), heading + filled) << name;
  }

  // A background audio named outside the film's folder counts as missing.
  folder_.write("unit_zip_dl/13/58/list.xml",
                "<xml><partName>p</partName><wavUrl>../57/bg.mp3</wavUrl>"
                "<items><item><itemId>1</itemId></item></items></xml>");
  // Film 58 names the audio of film 57 through "..", so the default time is kept.
  EXPECT_NE(render("pop_dubbing_ifm.tpl", "unitId=58&unitType=13").find("RECORD_TIME=[3]"),
            std::string::npos);
  // Without items: no line variables and the default time.
  folder_.write("unit_zip_dl/13/59/list.xml", "<xml><partName>p</partName><wavUrl>bg.mp3</wavUrl></xml>");
  const std::string empty = render("pop_dubbing_ifm.tpl", "unitId=59&unitType=13");
  EXPECT_NE(empty.find("RECORD_TIME=[3]DATE_PLAYMP3=[bg.mp3]"), std::string::npos) << empty;
  // Without items the line variables are never set and so are not printed.
  EXPECT_EQ(empty.find("EVAL_SID"), std::string::npos);
}

TEST_F(DubbingPagesTest, TheWatchPageDecodesItsTitleUpToTheFirstZero) {
  writeProbe("pop_dubbing_watch.tpl", {"_CALLER_", "PLAY_URL", "UNIT_TITLE"});
  struct TitleCase {
    std::string title;
    const char* expected;
  };
  // Decoding stops at a zero byte ("abc\0def" gives "abc") and at the "*" after the four
  // characters that encode "abc". An empty title shows nothing, and decoded markup is escaped.
  const TitleCase cases[] = {
      {Base64(std::string("abc\0def", 7)), "abc"},
      {Base64("abcdef").substr(0, 4) + "*" + Base64("xyz"), "abc"},
      {"", ""},
      {Base64("<b>x"), "&lt;b&gt;x"},
  };
  for (const TitleCase& c : cases) {
    EXPECT_EQ(render("pop_dubbing_watch.tpl", "caller=c&mp4File=m%20.mp4&title=" + c.title),
              testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi) +
                  "_CALLER_=[c]PLAY_URL=[m%20.mp4]UNIT_TITLE=[" + c.expected + "]")
        << c.title;
  }
}

}  // namespace dubbing_pages_test
}  // namespace pages
