/*
 * Tests the word unit dictation frames and the shuffled dictation page through their rendered
 * output. The fixture writes probe templates under the page names, word lists into a program
 * folder and ready unit packages into the engine, and each test reads the values a render set back
 * through ProbeValues. Tests that read stored results or the book catalogue first open a user
 * database and seed its tables. The shuffled page is driven through the engine's local time, which
 * seeds its single draw.
 */
#include "pages/training/dictation_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/engine_units.h"
#include "core/text.h"
#include "pages/base/unit_package_paths.h"
#include "tests/support/page_fixture.h"
#include "tests/support/sql_trace.h"
#include "tests/support/word_package_fixture.h"

// A namespace of its own: the folder's test files are compiled together in batches.
namespace pages {
namespace dictation_pages_test {

using testsupport::WordEntry;

// The top-level variables probed in both inner frame templates: RenderWordUnit's values plus the
// unit's title, name, lesson label and item data.
const std::vector<std::string> kUnitVariables = {
    "SHOW_ANIMAL",    "UNIT_ID",      "UNIT_TYPE",     "OBJ_ID",        "BOOK_TYPE",
    "BOOK_ID",        "LESSON_ID",    "PRE_GO_HIDDEN", "PRE_GO_UNITID", "NEXT_GO_HIDDEN",
    "NEXT_GO_UNITID", "RESULT_SCORE", "RESULT_UUID",   "DISP_TITLE",    "UNIT_NAME",
    "LESSON_NO",      "LIST_XMLDATA"};
// The cells of each WORD_INFO loop row.
const std::vector<std::string> kWordCells = {"WORD_ID",       "WORD_CONTENT", "WORD_PHONOGRAM",
                                             "WORD_ANNOTATE", "LINE_STYLE",   "WORD_STYLE"};
// The shuffled page sets only these four variables.
const std::vector<std::string> kShuffledVariables = {"_CALLER_", "LIST_XMLDATA", "LESSON_NO",
                                                     "UNIT_NAME"};

class DictationPagesTest : public testsupport::PageFixture {
 protected:
  // Both names of each page get the same probe, so every case can loop over the pair and expect
  // identical values.
  DictationPagesTest() {
    for (const char* name : {"dictation_ifm.tpl", "pop_dictation_ifm.tpl"}) {
      writeProbe(name, kUnitVariables, {{"WORD_INFO", kWordCells}});
    }
    for (const char* name : {"dictation_level2.tpl", "pop_dictation_level2.tpl"}) {
      writeProbe(name, kShuffledVariables);
    }
  }

  // Unit type 0 packages live under unit_zip_dl/0/<unitId>; for unit 1234 that is
  // unit_zip_dl/0/1234/list.xml, which is why the expected playUrl values start with
  // ../unit_zip_dl/0/1234/.
  void writeWords(int unitId, const std::vector<WordEntry>& words) {
    folder_.write("unit_zip_dl/0/" + std::to_string(unitId) + "/list.xml",
                  testsupport::WordListXml(words));
  }

  // Registers each id under key {0, id}, the unit type 0 package map key; navigation offers only
  // units found here.
  void ready(std::vector<int> unitIds) {
    engine_.changeUnitPackages([&](core::UnitPackageMap& packages) {
      for (int id : unitIds) packages[{0, id}] = {0, id, UnitPackageFolder(0, id), true, 100};
    });
  }

  // The output is cut before the WORD_INFO loop so that loop cells are not read as top-level
  // values.
  std::map<std::string, std::string> renderValues(const std::string& name,
                                                  const std::string& query) {
    const std::string output = render(name, query);
    return testsupport::ProbeValues(output.substr(0, output.find("WORD_INFO{")));
  }
};

// Without a user database or a package the query texts are echoed, both navigation links are
// hidden, the result is zero and LIST_XMLDATA is "{}".
TEST_F(DictationPagesTest, UnitPageDefaultsWithoutUserOrPackage) {
  for (const char* name : {"dictation_ifm.tpl", "pop_dictation_ifm.tpl"}) {
    SCOPED_TRACE(name);
    const std::string output = render(name, "unitId=1234&unitType=0&objId=5&bookId=3&lessonId=0");
    EXPECT_EQ(testsupport::ProbeValues(output),
              (std::map<std::string, std::string>{{"SHOW_ANIMAL", "0"},
                                                  {"UNIT_ID", "1234"},
                                                  {"UNIT_TYPE", "0"},
                                                  {"OBJ_ID", "5"},
                                                  {"BOOK_TYPE", ""},
                                                  {"BOOK_ID", "3"},
                                                  {"LESSON_ID", "0"},
                                                  {"PRE_GO_HIDDEN", "go_hidden"},
                                                  {"PRE_GO_UNITID", "0"},
                                                  {"NEXT_GO_HIDDEN", "go_hidden"},
                                                  {"NEXT_GO_UNITID", "0"},
                                                  {"RESULT_SCORE", "0"},
                                                  {"RESULT_UUID", ""},
                                                  {"DISP_TITLE", ""},
                                                  {"UNIT_NAME", ""},
                                                  {"LIST_XMLDATA", "{}"}}));  // LESSON_NO unset
    // With no words the loop is absent entirely, not an empty loop.
    EXPECT_EQ(output.find("WORD_INFO"), std::string::npos);
  }
}

TEST_F(DictationPagesTest, UnitPageListsTheWordsAsTheFileHoldsThem) {
  // The phonogram stored as the text "null" must render as an empty cell.
  writeWords(1234, {{"1", "cat", "null", "猫", "a1.mp3"}});
  engine_.setCurUserGradeName(core::Utf8ToAnsi("二年级"));
  const std::string output = render("pop_dictation_ifm.tpl", "unitId=1234&unitType=0");
  std::map<std::string, std::string> values =
      testsupport::ProbeValues(output.substr(0, output.find("WORD_INFO{")));
  // Unlike the default case, a word list is present here and no objId is given.
  EXPECT_EQ(values["SHOW_ANIMAL"], "1");
  EXPECT_EQ(values["LESSON_NO"], "L2");
  EXPECT_EQ(values["UNIT_NAME"], "Unit 3");
  EXPECT_EQ(values["DISP_TITLE"], "L2 [Unit 3]");
  EXPECT_EQ(values["LIST_XMLDATA"],
            R"({"xml":{"unitId":1234,"data":"w.dat","items":[{"itemId":1,)"
            R"("playUrl":"../unit_zip_dl/0/1234/a1.mp3","itemScore":0.0}]}})");
  // A single word gives one row whose styles carry the suffix 1.
  EXPECT_EQ(testsupport::ProbeLoopRows(output, "WORD_INFO"),
            (std::vector<std::map<std::string, std::string>>{{{"WORD_ID", "1"},
                                                              {"WORD_CONTENT", "cat"},
                                                              {"WORD_PHONOGRAM", ""},
                                                              {"WORD_ANNOTATE", "猫"},
                                                              {"LINE_STYLE", "lh_style1"},
                                                              {"WORD_STYLE", "b_style1"}}}));
}

TEST_F(DictationPagesTest, NavigationOffersReadyWordUnitsOfTheLesson) {
  openUserDatabase(7);
  // Lesson 7: word units 11, 13, 14 and a unit 12 of type 3; lesson 8 comes after.
  seed(
      R"(insert into ovt_bookcatalog (bookId, bookName, lessonList, isDel) values (3, 'B', '[)"
      R"({"lessonId":7,"unitList":[{"unitId":11,"unitType":0},{"unitId":12,"unitType":3},)"
      R"({"unitId":13,"unitType":0},{"unitId":14,"unitType":0}]},)"
      R"({"lessonId":8,"unitList":[{"unitId":21,"unitType":0},{"unitId":22,"unitType":0}]}]', 0))");
  ready({11, 12, 13, 14, 21, 22});
  // Each case gives the expected previous and next links; an empty hidden text means the link is
  // shown.
  const struct {
    const char* query;
    const char* preHidden;
    const char* preId;
    const char* nextHidden;
    const char* nextId;
  } cases[] = {
      {"unitId=13&unitType=0&bookType=0&bookId=3&lessonId=7", "", "11", "", "14"},
      {"unitId=12&unitType=3&bookType=0&bookId=3&lessonId=7", "", "14", "go_hidden", "0"},
      {"unitId=99&unitType=0&bookType=0&bookId=3&lessonId=7", "", "14", "go_hidden", "0"},
      {"unitId=13&unitType=0&bookType=0&bookId=3&lessonId=0", "", "11", "", "14"},
      {"unitId=22&unitType=0&bookType=0&bookId=3&lessonId=8", "", "21", "go_hidden", "0"},
      {"unitId=13&unitType=0&bookType=2&bookId=3&lessonId=7", "go_hidden", "0", "go_hidden", "0"},
      {"unitId=13&unitType=0&bookType=0&bookId=3&lessonId=7&objId=5", "go_hidden", "0", "go_hidden",
       "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    std::map<std::string, std::string> values = renderValues("dictation_ifm.tpl", c.query);
    EXPECT_EQ(values["PRE_GO_HIDDEN"], c.preHidden);
    EXPECT_EQ(values["PRE_GO_UNITID"], c.preId);
    EXPECT_EQ(values["NEXT_GO_HIDDEN"], c.nextHidden);
    EXPECT_EQ(values["NEXT_GO_UNITID"], c.nextId);
  }
  // The first lesson is taken for lessonId 0, and LESSON_ID stays the query text.
  EXPECT_EQ(renderValues("dictation_ifm.tpl", "unitId=13&bookId=3&lessonId=0")["LESSON_ID"], "0");

  // A previous unit that is not ready stays hidden; the ready next one is offered.
  engine_.changeUnitPackages([](core::UnitPackageMap& packages) { packages.erase({0, 11}); });
  // With unit 11's package gone, the previous link is hidden rather than moved further back, while
  // the next link stays.
  std::map<std::string, std::string> values =
      renderValues("dictation_ifm.tpl", "unitId=13&unitType=0&bookId=3&lessonId=7");
  EXPECT_EQ(values["PRE_GO_HIDDEN"], "go_hidden");
  EXPECT_EQ(values["PRE_GO_UNITID"], "0");
  EXPECT_EQ(values["NEXT_GO_HIDDEN"], "");
  EXPECT_EQ(values["NEXT_GO_UNITID"], "14");
}

TEST_F(DictationPagesTest, StoredResultIsTheTasksDictation) {
  testsupport::SqlTrace trace;  // before the connection opens
  openUserDatabase(7);
  seed(
      "insert into ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
      "taskTime, isLocalOnly, isReady, state, fileNo) values "
      "('listened', 15, 1234, 0, 1, 60, '20240305100000', 0, 1, 0, 0), "
      "('written', 15, 1234, 0, 2, 82.5, '20240305100000', 0, 1, 0, 0)");
  // Clearing here leaves only the statements issued by the render itself.
  trace.clear();
  // The task has both a listening result (actionType 1) and a dictation result (actionType 2);
  // only the second may be shown.
  std::map<std::string, std::string> values =
      renderValues("dictation_ifm.tpl", "unitId=1234&unitType=0&objId=15");
  EXPECT_EQ(values["RESULT_SCORE"], "82.5");
  EXPECT_EQ(values["RESULT_UUID"], "written");
  const std::vector<std::string> statements = trace.statements();
  // The statement text is compared exactly, so its spacing and the order of its conditions are
  // part of what is tested.
  EXPECT_NE(std::find(statements.begin(), statements.end(),
                      "select * from ovt_resultlist where objId ==15 AND unitId ==1234 AND "
                      "type ==0 AND actionType ==2"),
            statements.end());

  // Free practice reads no result.
  trace.clear();
  // objId 0 is free practice: the stored result keeps its defaults and no statement touches
  // ovt_resultlist.
  values = renderValues("dictation_ifm.tpl", "unitId=1234&unitType=0&objId=0");
  EXPECT_EQ(values["RESULT_SCORE"], "0");
  EXPECT_EQ(values["RESULT_UUID"], "");
  for (const std::string& statement : trace.statements()) {
    EXPECT_EQ(statement.find("ovt_resultlist"), std::string::npos) << statement;
  }
}

// --- The shuffled page.

TEST_F(DictationPagesTest, ShuffledPageDrawsOncePerRendering) {
  writeWords(1234, {{"1", "one", "", "一", "a1.mp3"},
                    {"2", "two", "", "二", "a2.mp3"},
                    {"3", "three", "", "三", "a3.mp3"},
                    {"4", "four", "", "四", "a4.mp3"}});
  // Seeded with 1 the draws are 41, 18467, 6334: item 2 goes to 41 % 2 = 1, item 3 to
  // 18467 % 3 = 2, item 4 to 6334 % 4 = 2. Seeding for each item would give 1, 4, 2, 3.
  engine_.setLocalNow(1);
  // The caller argument is handed on still percent-encoded (see _CALLER_ below).
  std::map<std::string, std::string> values = testsupport::ProbeValues(
      render("dictation_level2.tpl", "caller=%2Fx&unitId=1234&unitType=0"));
  // Builds one expected item; only the annotation is converted to the page's encoding.
  const auto item = [](const char* id, const char* content, const std::string& annotate) {
    return std::string(R"({"itemId":)") + id + R"(,"playUrl":"../unit_zip_dl/0/1234/a)" + id +
           R"(.mp3","content":")" + content + R"(","annotate":")" + annotate +
           R"(","itemScore":0.0})";
  };
  // The meaning is converted to the page's encoding; the word is not.
  EXPECT_EQ(values["LIST_XMLDATA"], R"({"xml":{"unitId":1234,"items":[)" +
                                        item("1", "one", core::Utf8ToAnsi("一")) + "," +
                                        item("2", "two", core::Utf8ToAnsi("二")) + "," +
                                        item("4", "four", core::Utf8ToAnsi("四")) + "," +
                                        item("3", "three", core::Utf8ToAnsi("三")) + "]}}");
  EXPECT_EQ(values["_CALLER_"], "%2Fx");
  EXPECT_EQ(values["LESSON_NO"], "L2");
  EXPECT_EQ(values["UNIT_NAME"], "Unit 3");

  // Any second: every item exactly once.
  for (int64_t second : {1700000000, 1700000001, 1700000002}) {
    SCOPED_TRACE(second);
    engine_.setLocalNow(second);
    const std::string data = testsupport::ProbeValues(
        render("pop_dictation_level2.tpl", "unitId=1234&unitType=0"))["LIST_XMLDATA"];
    for (const char* id : {"1", "2", "3", "4"}) {
      // The trailing comma keeps "itemId":1 from matching the start of a longer id.
      const std::string member = std::string(R"("itemId":)") + id + ",";
      const size_t at = data.find(member);
      EXPECT_NE(at, std::string::npos) << id;
      // A second search starting after the first hit must find nothing, so that a duplicated item
      // fails.
      EXPECT_EQ(data.find(member, at + 1), std::string::npos) << id;
    }
  }
}

TEST_F(DictationPagesTest, ShuffledPageWithOneOrNoItems) {
  // The second byte of 籠 in the page's encoding is "\": it stays one character.
  writeWords(1234, {{"9", "nine", "", "籠\"", "a9.mp3"}});
  // A trailing quote in the annotation is escaped as \" in the item data, and the backslash byte
  // inside 籠's encoding is left alone.
  EXPECT_EQ(testsupport::ProbeValues(
                render("dictation_level2.tpl", "unitId=1234&unitType=0"))["LIST_XMLDATA"],
            R"({"xml":{"unitId":1234,"items":[{"itemId":9,"playUrl":"../unit_zip_dl/0/1234/a9.mp3",)"
            R"("content":"nine","annotate":")" +
                core::Utf8ToAnsi("籠") + R"(\"","itemScore":0.0}]}})");
  // A unit with no package falls back to defaults: "{}" item data, empty labels, and an empty
  // _CALLER_ when the query has no caller.
  EXPECT_EQ(testsupport::ProbeValues(render("dictation_level2.tpl", "unitId=5&unitType=0")),
            (std::map<std::string, std::string>{
                {"_CALLER_", ""}, {"LIST_XMLDATA", "{}"}, {"LESSON_NO", ""}, {"UNIT_NAME", ""}}));
}

}  // namespace dictation_pages_test
}  // namespace pages
