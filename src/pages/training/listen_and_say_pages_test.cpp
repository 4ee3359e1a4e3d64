/*
 * Tests the listen-and-say pages by rendering probe templates that print the variables and loop
 * rows each page sets, then comparing the printed values. The fixture writes a probe for all eight
 * templates before each test. writeWords puts a word list into the package folder of unit type 0,
 * unit 1234, which every test here renders. renderValues keeps only the values printed before the
 * first WORD_INFO row. Tests that need a user call openUserDatabase and seed it before rendering.
 */
#include "pages/training/listen_and_say_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/engine_units.h"
#include "pages/base/unit_package_paths.h"
#include "tests/support/page_fixture.h"
#include "tests/support/sql_trace.h"
#include "tests/support/word_package_fixture.h"

// A namespace of its own: the folder's test files are compiled together in batches.
namespace pages {
namespace listen_and_say_pages_test {

using testsupport::WordEntry;

// Variables probed on the four frame templates. The non-level2 frames leave WORD_ID unset, so it
// is absent from their probed values.
const std::vector<std::string> kFrameVariables = {"EVAL_STATE", "_CALLER_",  "UNIT_ID",
                                                  "UNIT_TYPE",  "OBJ_ID",    "BOOK_TYPE",
                                                  "BOOK_ID",    "LESSON_ID", "WORD_ID"};
// Variables of the unit page (the _ifm templates), whose words come as WORD_INFO rows with the
// cells of kWordCells.
const std::vector<std::string> kUnitVariables = {
    "SHOW_ANIMAL",    "EVAL_STATE",     "UNIT_ID",      "UNIT_TYPE",     "OBJ_ID",
    "BOOK_TYPE",      "BOOK_ID",        "LESSON_ID",    "PRE_GO_HIDDEN", "PRE_GO_UNITID",
    "NEXT_GO_HIDDEN", "NEXT_GO_UNITID", "RESULT_SCORE", "RESULT_UUID",   "OBJ_UNIT_SENDWAV",
    "LESSON_NO",      "UNIT_NAME",      "DISP_TITLE",   "LIST_XMLDATA"};
// Cells of each WORD_INFO row on the unit page.
const std::vector<std::string> kWordCells = {"WORD_ID",       "WORD_CONTENT", "WORD_PHONOGRAM",
                                             "WORD_ANNOTATE", "LINE_STYLE",   "WORD_STYLE"};
// Variables of the word page (the level2 _ifm templates), which shows one word and its neighbours
// instead of a loop of words.
const std::vector<std::string> kWordVariables = {
    "SHOW_ANIMAL",    "EVAL_STATE",     "UNIT_ID",        "UNIT_TYPE", "WORD_ID",   "PRE_GO_HIDDEN",
    "PRE_GO_WORDID",  "NEXT_GO_HIDDEN", "NEXT_GO_WORDID", "LESSON_NO", "UNIT_NAME", "WORD_CONTENT",
    "WORD_PHONOGRAM", "WORD_ANNOTATE",  "WORD_PLAYURL",   "XML_DATA"};

// Adds the listen-and-say probes and two helpers to PageFixture, whose render, folder_, engine_
// and database calls the tests use.
class ListenAndSayPagesTest : public testsupport::PageFixture {
 protected:
  ListenAndSayPagesTest() {
    // The main frames also probe their PLAYLIST_INFO loop of playlists.
    for (const char* name : {"listenandsay.tpl", "pop_listenandsay.tpl"}) {
      writeProbe(name, kFrameVariables, {{"PLAYLIST_INFO", {"PLAYLIST_ID", "PLAYLIST_NAME"}}});
    }
    // The level2 frames have no loop.
    for (const char* name : {"listenandsay_level2.tpl", "pop_listenandsay_level2.tpl"}) {
      writeProbe(name, kFrameVariables);
    }
    // The unit pages loop over the unit's words.
    for (const char* name : {"listenandsay_ifm.tpl", "pop_listenandsay_ifm.tpl"}) {
      writeProbe(name, kUnitVariables, {{"WORD_INFO", kWordCells}});
    }
    // The word pages have no loop.
    for (const char* name : {"listenandsay_level2_ifm.tpl", "pop_listenandsay_level2_ifm.tpl"}) {
      writeProbe(name, kWordVariables);
    }
  }

  // Writes list.xml into unit_zip_dl/0/1234, the package folder of unit type 0 and unit 1234.
  void writeWords(const std::vector<WordEntry>& words) {
    folder_.write("unit_zip_dl/0/1234/list.xml", testsupport::WordListXml(words));
  }

  std::map<std::string, std::string> renderValues(const std::string& name,
                                                  const std::string& query) {
    const std::string output = render(name, query);
    // Cuts the output at the first WORD_INFO row so the cells of word rows are not mixed with the
    // page variables. Without a row, find gives npos and the whole output is parsed.
    return testsupport::ProbeValues(output.substr(0, output.find("WORD_INFO{")));
  }
};

// --- The frames.

TEST_F(ListenAndSayPagesTest, FramesHandTheQueryOnWithTheEvaluationState) {
  // caller stays percent-encoded: _CALLER_ is expected as "%2Fa", the query text as the address
  // holds it.
  const std::string query =
      "caller=%2Fa&unitId=12&unitType=0&objId=5&bookType=1&bookId=3&lessonId=7&wId=4";
  // A missing or non-numeric evalState gives "0", while "1" and "2" pass through unchanged.
  const struct {
    const char* evalState;  // appended to the query when not null
    const char* expected;
  } states[] = {{nullptr, "0"}, {"1", "1"}, {"abc", "0"}, {"2", "2"}};
  for (const char* name : {"listenandsay.tpl", "pop_listenandsay.tpl", "listenandsay_level2.tpl",
                           "pop_listenandsay_level2.tpl"}) {
    for (const auto& state : states) {
      SCOPED_TRACE(std::string(name) + " " + (state.evalState ? state.evalState : "(none)"));
      std::map<std::string, std::string> expected = {{"EVAL_STATE", state.expected},
                                                     {"_CALLER_", "%2Fa"},
                                                     {"UNIT_ID", "12"},
                                                     {"UNIT_TYPE", "0"},
                                                     {"OBJ_ID", "5"},
                                                     {"BOOK_TYPE", "1"},
                                                     {"BOOK_ID", "3"},
                                                     {"LESSON_ID", "7"}};
      // Only the level2 frames pass wId on as WORD_ID.
      if (std::string(name).find("level2") != std::string::npos) expected["WORD_ID"] = "4";
      EXPECT_EQ(testsupport::ProbeValues(render(
                    name, query + (state.evalState ? std::string("&evalState=") + state.evalState
                                                   : std::string()))),
                expected);
    }
  }
}

TEST_F(ListenAndSayPagesTest, FrameListsThePlaylistsInLoadOrder) {
  // Without a user database, no PLAYLIST_INFO row is printed.
  EXPECT_EQ(render("listenandsay.tpl").find("PLAYLIST_INFO"), std::string::npos);
  openUserDatabase(7);
  // An open but empty playlist table also gives no rows.
  EXPECT_EQ(render("listenandsay.tpl").find("PLAYLIST_INFO"), std::string::npos);
  // p2 is inserted before p1 and the expected rows keep that order. So the rows follow the table's
  // load order and are not sorted by id or name.
  seed(
      "insert into ovt_playlist (playListId, playListName) values ('p2', 'Later'), "
      "('p1', 'Mine')");
  EXPECT_NE(render("pop_listenandsay.tpl")
                .find("PLAYLIST_INFO{PLAYLIST_ID=[p2]\nPLAYLIST_NAME=[Later]\n}\n"
                      "PLAYLIST_INFO{PLAYLIST_ID=[p1]\nPLAYLIST_NAME=[Mine]\n}"),
            std::string::npos);
}

// --- The unit page.

TEST_F(ListenAndSayPagesTest, UnitPageDefaultsWithoutUserOrPackage) {
  // Nothing is installed and no user is logged in, so only the query's values and the defaults
  // appear.
  const std::string output =
      render("listenandsay_ifm.tpl", "unitId=1234&unitType=0&objId=7&evalState=1");
  // Both neighbour links are hidden with id 0, the send flag is "N", and the word list is the
  // empty JSON object.
  EXPECT_EQ(testsupport::ProbeValues(output),
            (std::map<std::string, std::string>{{"SHOW_ANIMAL", "0"},
                                                {"EVAL_STATE", "1"},
                                                {"UNIT_ID", "1234"},
                                                {"UNIT_TYPE", "0"},
                                                {"OBJ_ID", "7"},
                                                {"BOOK_TYPE", ""},
                                                {"BOOK_ID", ""},
                                                {"LESSON_ID", ""},
                                                {"PRE_GO_HIDDEN", "go_hidden"},
                                                {"PRE_GO_UNITID", "0"},
                                                {"NEXT_GO_HIDDEN", "go_hidden"},
                                                {"NEXT_GO_UNITID", "0"},
                                                {"RESULT_SCORE", "0"},
                                                {"RESULT_UUID", ""},
                                                {"OBJ_UNIT_SENDWAV", "N"},
                                                {"LESSON_NO", ""},
                                                {"UNIT_NAME", ""},
                                                {"DISP_TITLE", ""},
                                                {"LIST_XMLDATA", "{}"}}));
  // Without a word list there are no word rows.
  EXPECT_EQ(output.find("WORD_INFO"), std::string::npos);
}

TEST_F(ListenAndSayPagesTest, UnitPageListsTheWordsWithARecordingSlot) {
  // One word: id, content, phonogram, annotation and audio file, in the order the word page test
  // below also relies on.
  writeWords({{"1", "cat", "[kæt]", "猫", "a1.mp3"}});
  const std::string output = render("pop_listenandsay_ifm.tpl", "unitId=1234&unitType=0");
  std::map<std::string, std::string> values =
      testsupport::ProbeValues(output.substr(0, output.find("WORD_INFO{")));
  // The JSON carries the unit id as a number and one item per word. Each item has its itemId from
  // the word id, a playUrl inside the package folder as seen from the page, an empty itemWavUrl
  // and a score of 0.0.
  EXPECT_EQ(values["LIST_XMLDATA"],
            R"({"xml":{"unitId":1234,"data":"w.dat","items":[{"itemId":1,)"
            R"("playUrl":"../unit_zip_dl/0/1234/a1.mp3","itemWavUrl":"","itemScore":0.0}]}})");
  // The title joins the written list's lesson number and unit name, "L2" and "Unit 3", as "L2
  // [Unit 3]".
  EXPECT_EQ(values["DISP_TITLE"], "L2 [Unit 3]");
  EXPECT_EQ(values["LESSON_NO"], "L2");
  // One row per word in the list.
  EXPECT_EQ(testsupport::ProbeLoopRows(output, "WORD_INFO").size(), 1u);
}

TEST_F(ListenAndSayPagesTest, SendFlagAndResultOfAHomeworkTask) {
  testsupport::SqlTrace trace;  // before the connection opens
  openUserDatabase(7);
  // Three homework tasks whose sendDat differs only in case or a trailing space.
  seed(
      "insert into ovt_tasklist (taskId, ftime, etime, sendDat, isSubmit) values "
      "(7, '', '', 'Y', 0), (8, '', '', 'y', 0), (9, '', '', 'Y ', 0)");
  // Two stored results for objId 15 and unit 1234 that differ in actionType: 2 with 82.5 and 1
  // with 64.
  seed(
      "insert into ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
      "taskTime, isLocalOnly, isReady, state, fileNo) values "
      "('written', 15, 1234, 0, 2, 82.5, '20240305100000', 0, 1, 0, 0), "
      "('said', 15, 1234, 0, 1, 64, '20240305100000', 0, 1, 0, 0)");
  // Only task 7's exact "Y" sends. "y", "Y ", the unknown task 10 and objId 0 all give "N".
  const struct {
    const char* objId;
    const char* sendWav;
  } cases[] = {{"7", "Y"}, {"8", "N"}, {"9", "N"}, {"10", "N"}, {"0", "N"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.objId);
    EXPECT_EQ(renderValues("listenandsay_ifm.tpl", std::string("unitId=1234&unitType=0&objId=") +
                                                       c.objId)["OBJ_UNIT_SENDWAV"],
              c.sendWav);
  }

  // Clearing here leaves only the statements of the next render.
  trace.clear();
  std::map<std::string, std::string> values =
      renderValues("listenandsay_ifm.tpl", "unitId=1234&unitType=0&objId=15");
  // The page reads the actionType 1 result, so its 64 is shown and the 82.5 of actionType 2 is
  // not.
  EXPECT_EQ(values["RESULT_SCORE"], "64");
  EXPECT_EQ(values["RESULT_UUID"], "said");
  const std::vector<std::string> statements = trace.statements();
  // The result is looked up by objId, unit, unit type and action type, exactly in this statement
  // text.
  EXPECT_NE(std::find(statements.begin(), statements.end(),
                      "select * from ovt_resultlist where objId ==15 AND unitId ==1234 AND "
                      "type ==0 AND actionType ==1"),
            statements.end());
}

TEST_F(ListenAndSayPagesTest, FreePracticeComputesTheNavigation) {
  openUserDatabase(7);
  // Book 3's lessonList puts unit 1234 between units 11 and 14 in lesson 7.
  seed(R"(insert into ovt_bookextcatalog (bookId, bookName, lessonList, isDel) values (3, 'E', '[)"
       R"({"lessonId":7,"unitList":[{"unitId":11,"unitType":0},{"unitId":1234,"unitType":0},)"
       R"({"unitId":14,"unitType":0}]}]', 0))");
  // The neighbours 11 and 14 are registered with the engine as installed packages before
  // rendering.
  engine_.changeUnitPackages([&](core::UnitPackageMap& packages) {
    for (int id : {11, 14}) packages[{0, id}] = {0, id, UnitPackageFolder(0, id), true, 100};
  });
  // objId 0 makes this free practice: no send flag, but neighbours taken from the book and lesson
  // the query names.
  std::map<std::string, std::string> values = renderValues(
      "listenandsay_ifm.tpl", "unitId=1234&unitType=0&objId=0&bookType=1&bookId=3&lessonId=7");
  EXPECT_EQ(values["OBJ_UNIT_SENDWAV"], "N");
  EXPECT_EQ(values["PRE_GO_UNITID"], "11");
  EXPECT_EQ(values["NEXT_GO_UNITID"], "14");
}

// --- The word page.

TEST_F(ListenAndSayPagesTest, WordPageShowsTheWordAndItsNeighbours) {
  // Word 6's phonogram is "无", which the page prints as an empty WORD_PHONOGRAM.
  writeWords({{"5", "five", "[faɪv]", "五", "a5.mp3"},
              {"6", "six", "无", "六", "a6.mp3"},
              {"7", "seven", "", "七", "a7.mp3"}});
  // An id missing from the list, such as 8, still gets the last word, 7, as its previous word and
  // has no next word.
  const struct {
    const char* wId;
    const char* preId;
    const char* nextId;
  } cases[] = {{"6", "5", "7"}, {"5", "-1", "6"}, {"7", "6", "-1"}, {"8", "7", "-1"}};
  for (const char* name : {"listenandsay_level2_ifm.tpl", "pop_listenandsay_level2_ifm.tpl"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(name) + " " + c.wId);
      std::map<std::string, std::string> values = testsupport::ProbeValues(
          render(name, std::string("unitId=1234&unitType=0&wId=") + c.wId));
      EXPECT_EQ(values["PRE_GO_WORDID"], c.preId);
      // A link is hidden exactly when its id is -1.
      EXPECT_EQ(values["PRE_GO_HIDDEN"], std::string(c.preId) == "-1" ? "go_hidden" : "");
      EXPECT_EQ(values["NEXT_GO_WORDID"], c.nextId);
      EXPECT_EQ(values["NEXT_GO_HIDDEN"], std::string(c.nextId) == "-1" ? "go_hidden" : "");
      EXPECT_EQ(values["LESSON_NO"], "L2");
      EXPECT_EQ(values["UNIT_NAME"], "Unit 3");
      EXPECT_EQ(values["WORD_ID"], c.wId);
    }
  }
  std::map<std::string, std::string> values = testsupport::ProbeValues(
      render("listenandsay_level2_ifm.tpl", "unitId=1234&unitType=0&wId=6"));
  EXPECT_EQ(values["WORD_CONTENT"], "six");
  EXPECT_EQ(values["WORD_PHONOGRAM"], "");
  EXPECT_EQ(values["WORD_ANNOTATE"], "六");
  // The audio path is relative to the page, inside the unit's package folder.
  EXPECT_EQ(values["WORD_PLAYURL"], "../unit_zip_dl/0/1234/a6.mp3");
  EXPECT_EQ(values["XML_DATA"], "w.dat");
  // An unknown word keeps the query's id and shows no word.
  values = testsupport::ProbeValues(
      render("listenandsay_level2_ifm.tpl", "unitId=1234&unitType=0&wId=08x"));
  // The id is the query text as written, not a parsed number.
  EXPECT_EQ(values["WORD_ID"], "08x");
  EXPECT_EQ(values.count("WORD_CONTENT"), 0u);
  EXPECT_EQ(values.count("XML_DATA"), 0u);
}

TEST_F(ListenAndSayPagesTest, WordPageWithoutPackageSetsTheDefaults) {
  // Without a package, the lesson and unit names are empty, both links are hidden with -1, and no
  // word cells are printed.
  EXPECT_EQ(testsupport::ProbeValues(
                render("listenandsay_level2_ifm.tpl", "unitId=1234&unitType=0&wId=6")),
            (std::map<std::string, std::string>{{"SHOW_ANIMAL", "0"},
                                                {"EVAL_STATE", "0"},
                                                {"UNIT_ID", "1234"},
                                                {"UNIT_TYPE", "0"},
                                                {"WORD_ID", "6"},
                                                {"PRE_GO_HIDDEN", "go_hidden"},
                                                {"PRE_GO_WORDID", "-1"},
                                                {"NEXT_GO_HIDDEN", "go_hidden"},
                                                {"NEXT_GO_WORDID", "-1"},
                                                {"LESSON_NO", ""},
                                                {"UNIT_NAME", ""}}));
}

}  // namespace listen_and_say_pages_test
}  // namespace pages
