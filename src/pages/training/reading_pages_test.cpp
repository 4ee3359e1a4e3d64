/*
 * Tests the reading pages by rendering probe templates that print each variable, and each
 * CLAUSE_INFO row, as text that can be compared exactly. The fixture writes unit packages into its
 * folder, registers ready packages with the engine and seeds the user database. Each test then
 * renders a page with a query and checks the printed values. The tests cover the unit pages, the
 * clause page and the outer frames, including defaults, navigation, stored results, recording
 * times and the shared pattern budget.
 */
#include "pages/training/reading_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/engine_units.h"
#include "core/text.h"
#include "pages/base/unit_package_paths.h"
#include "pages/training/inner_template_formatter.h"
#include "speech/engine/eval_engine.h"
#include "tests/support/file_open_counter.h"
#include "tests/support/page_fixture.h"
#include "tests/support/reading_package_fixture.h"
#include "tests/support/repeated_runs.h"
#include "tests/support/sql_trace.h"

// A namespace of its own: the folder's test files are compiled together in batches.
namespace pages {
namespace reading_pages_test {

using testsupport::FormattedWord;

// One list.xml item of a test unit.
using Clause = testsupport::SpokenClause;

// The variables that every frame probe prints. Only the level2 frames set CLAUSE_ID, so the other
// frames leave it out of their output.
const std::vector<std::string> kFrameVariables = {"EVAL_STATE", "_CALLER_",  "UNIT_ID",
                                                  "UNIT_TYPE",  "OBJ_ID",    "BOOK_TYPE",
                                                  "BOOK_ID",    "LESSON_ID", "CLAUSE_ID"};

// What both unit inner frames print, including the navigation variables that SetUnitNavigation
// fills in.
const std::vector<std::string> kUnitVariables = {
    "SHOW_ANIMAL",    "EVAL_STATE",     "UNIT_ID",      "UNIT_TYPE",     "OBJ_ID",
    "BOOK_TYPE",      "BOOK_ID",        "LESSON_ID",    "PRE_GO_HIDDEN", "PRE_GO_UNITID",
    "NEXT_GO_HIDDEN", "NEXT_GO_UNITID", "RESULT_SCORE", "RESULT_UUID",   "OBJ_UNIT_SENDWAV",
    "LESSON_NO",      "UNIT_NAME",      "DISP_TITLE",   "LIST_XMLDATA",  "RECORD_TIME"};

// What the clause inner frame prints. CLAUSE_CONTENT, CLAUSE_PLAYURL and XML_DATA appear only when
// the chosen clause is found.
const std::vector<std::string> kClauseVariables = {
    "SHOW_ANIMAL",   "EVAL_STATE",      "UNIT_ID",        "UNIT_TYPE",        "CLAUSE_ID",
    "PRE_GO_HIDDEN", "PRE_GO_CLAUSEID", "NEXT_GO_HIDDEN", "NEXT_GO_CLAUSEID", "RECORD_TIME",
    "LESSON_NO",     "UNIT_NAME",       "CLAUSE_CONTENT", "CLAUSE_PLAYURL",   "XML_DATA"};

// What a unit page printed: its variables and the CLAUSE_INFO rows as the probe prints them.
struct UnitOutput {
  std::map<std::string, std::string> values;
  // The text from the first CLAUSE_INFO row to the end, or "" when the page set no rows.
  std::string clauses;
};

class ReadingPagesTest : public testsupport::PageFixture {
 protected:
  ReadingPagesTest() {
    // The recitation unit page goes through the same RenderReadingUnit, so it gets the same probe
    // and loop.
    for (const char* name : {"reading_ifm.tpl", "recite_ifm.tpl"}) {
      writeProbe(name, kUnitVariables,
                 {{"CLAUSE_INFO", {"CLAUSE_ID", "CLAUSE_CONTENT", "CLAUSE_BREAK"}}});
    }
    writeProbe("reading_level2_ifm.tpl", kClauseVariables);
  }

  // Writes the package unit_zip_dl/<unitType>/<unitId>: list.xml of lesson "L1", unit
  // "Unit A", exercise "ex.dat" (item i holding the text of the clause numbered i) and audio.
  void writeUnit(int unitType, int unitId, const std::vector<Clause>& clauses) {
    // An ASSERT in a void helper only leaves the helper, so a failed write shows up here but the
    // calling test still runs on.
    ASSERT_TRUE(testsupport::WriteSpokenReadingPackage(
        folder_.file("unit_zip_dl/" + std::to_string(unitType) + "/" + std::to_string(unitId)),
        clauses, "<lessonNo>L1</lessonNo><unitName>Unit A</unitName>"));
  }

  // Three items of unit 12 (type 1), the last the whole passage with lastSeconds of audio.
  void writeThreeItems(double lastSeconds = 5) {
    // Items 1 and 2 become rows and item 3 is the passage. Item 1 has isblock "Y", so its row ends
    // with "<br/>"; item 2's row has no break.
    writeUnit(1, 12,
              {{1, "Hello, Tom!", "Y", "HELLO TOM", 2},
               {2, "Good morning.", "", "GOOD MORNING", 3},
               {3, "Hello, Tom! Good morning.", "", "HELLO TOM GOOD MORNING", lastSeconds}});
  }

  void ready(int unitType, std::vector<int> unitIds) {
    // Registers each listed unit in the engine's package map, which the navigation consults;
    // erasing an entry makes that unit count as not ready.
    engine_.changeUnitPackages([&](core::UnitPackageMap& packages) {
      for (int id : unitIds) {
        packages[{unitType, id}] = {unitType, id, UnitPackageFolder(unitType, id), true, 100};
      }
    });
  }

  void addResult(const std::string& uuid, int objId, int unitId, int type, int actionType,
                 double fraction) {
    // std::to_string gives the fraction with six decimals, such as "77.500000", yet the page
    // prints the fraction as 77.5.
    seed(
        "insert into ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
        "taskTime, isLocalOnly, isReady, state, fileNo) values ('" +
        uuid + "', " + std::to_string(objId) + ", " + std::to_string(unitId) + ", " +
        std::to_string(type) + ", " + std::to_string(actionType) + ", " + std::to_string(fraction) +
        ", '20240305100000', 0, 1, 0, 0)");
  }

  UnitOutput renderUnit(const std::string& name, const std::string& query) {
    const std::string output = render(name, query);
    // find returns npos when there are no rows; taking the smaller value with size makes
    // substr(size) give "" instead of going past the end.
    const size_t loops = std::min(output.find("CLAUSE_INFO{"), output.size());
    return {testsupport::ProbeValues(output.substr(0, loops)), output.substr(loops)};
  }
};

// --- The unit pages.

TEST_F(ReadingPagesTest, UnitPageDefaultsWithoutUserOrPackage) {
  for (const char* name : {"reading_ifm.tpl", "recite_ifm.tpl"}) {
    SCOPED_TRACE(name);
    // Nothing is set up here, neither a database nor a package, so only the query texts differ
    // from the defaults. OBJ_ID is "5", but without a task the send flag stays "N".
    UnitOutput page = renderUnit(name, "unitId=12&unitType=1&objId=5&bookId=3");
    EXPECT_EQ(page.values, (std::map<std::string, std::string>{{"SHOW_ANIMAL", "0"},
                                                               {"EVAL_STATE", "0"},
                                                               {"UNIT_ID", "12"},
                                                               {"UNIT_TYPE", "1"},
                                                               {"OBJ_ID", "5"},
                                                               {"BOOK_TYPE", ""},
                                                               {"BOOK_ID", "3"},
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
                                                               {"LIST_XMLDATA", "{}"},
                                                               {"RECORD_TIME", "3"}}));
    EXPECT_EQ(page.clauses, "");  // CLAUSE_INFO unset
  }
}

TEST_F(ReadingPagesTest, ResultOfTheOwnActionTypeAndTheTasksSendFlag) {
  testsupport::SqlTrace trace;  // before the connection opens
  openUserDatabase(7);
  engine_.setCurUserGradeName(core::Utf8ToAnsi("三年级"));
  seed(
      "insert into ovt_tasklist (taskId, ftime, etime, sendDat, isSubmit) values "
      "(5, '', '', 'Y', 0)");
  // The stored result belongs to recitation (actionType 2) of unit 12, type 1, under task 5.
  addResult("recited", 5, 12, 1, 2, 77.5);

  // Free practice: no task, no result, whatever is stored.
  UnitOutput page = renderUnit("recite_ifm.tpl", "unitId=12&unitType=1");
  // Without objId the page looks up no result, although one matches the unit.
  EXPECT_EQ(page.values["OBJ_UNIT_SENDWAV"], "N");
  EXPECT_EQ(page.values["RESULT_SCORE"], "0");
  EXPECT_EQ(page.values["RESULT_UUID"], "");
  // The grade name set above makes SHOW_ANIMAL "1", while the default is "0".
  EXPECT_EQ(page.values["SHOW_ANIMAL"], "1");

  trace.clear();
  page = renderUnit("reading_ifm.tpl", "unitId=12&unitType=1&objId=5");
  // The task's flag is "Y", but the reading page asks for actionType 1, so the recitation result
  // is not found.
  EXPECT_EQ(page.values["OBJ_UNIT_SENDWAV"], "Y");
  EXPECT_EQ(page.values["RESULT_SCORE"], "0");
  EXPECT_EQ(page.values["RESULT_UUID"], "");
  std::vector<std::string> statements = trace.statements();
  // The statement is compared as exact text, spacing included, which pins the actionType that each
  // page asks for.
  EXPECT_NE(std::find(statements.begin(), statements.end(),
                      "select * from ovt_resultlist where objId ==5 AND unitId ==12 AND type ==1 "
                      "AND actionType ==1"),
            statements.end());

  trace.clear();
  page = renderUnit("recite_ifm.tpl", "unitId=12&unitType=1&objId=5");
  EXPECT_EQ(page.values["OBJ_UNIT_SENDWAV"], "Y");
  // The recitation page asks for actionType 2 and so finds the stored result.
  EXPECT_EQ(page.values["RESULT_SCORE"], "77.5");
  EXPECT_EQ(page.values["RESULT_UUID"], "recited");
  statements = trace.statements();
  EXPECT_NE(std::find(statements.begin(), statements.end(),
                      "select * from ovt_resultlist where objId ==5 AND unitId ==12 AND type ==1 "
                      "AND actionType ==2"),
            statements.end());

  // A missing task table: "N", and the page still renders with its result.
  seed("drop table ovt_tasklist");
  page = renderUnit("recite_ifm.tpl", "unitId=12&unitType=1&objId=5");
  // Without the task table, the flag falls back to "N" while the result lookup still succeeds.
  EXPECT_EQ(page.values["OBJ_UNIT_SENDWAV"], "N");
  EXPECT_EQ(page.values["RESULT_UUID"], "recited");
}

TEST_F(ReadingPagesTest, NavigationOffersReadyReadingUnitsOfTheLesson) {
  openUserDatabase(7);
  // Lesson 7: reading units 11, 13, 14 with a word unit 12 and a malformed unit between.
  seed(
      R"(insert into ovt_bookcatalog (bookId, bookName, lessonList, isDel) values (3, 'B', '[)"
      R"({"lessonId":7,"lessonNo":"L1","unitList":[{"unitId":11,"unitType":1},)"
      R"({"unitId":12,"unitType":0},{"unitId":"x","unitType":1},{"unitId":13,"unitType":1},)"
      R"({"unitId":14,"unitType":1}]},{"lessonId":8,"unitList":[{"unitId":21,"unitType":1}]}]', 0),)"
      R"((4, 'Deleted', '[{"lessonId":7,"unitList":[{"unitId":11,"unitType":1},)"
      R"({"unitId":13,"unitType":1}]}]', 1))");
  // The extension catalog, used for bookType 1, lists 13 and 15 in lesson 7.
  seed(
      R"(insert into ovt_bookextcatalog (bookId, bookName, lessonList, isDel) values (3, 'E', '[)"
      R"({"lessonId":7,"unitList":[{"unitId":13,"unitType":1},{"unitId":15,"unitType":1}]}]', 0))");
  // Every reading unit in the catalogs is ready here, and the word unit 12 too, so only the unit
  // type and the lesson order decide what is offered.
  ready(1, {11, 13, 14, 15});
  ready(0, {12});

  // Trace for unitId 13 in lesson 7 of book 3: the lesson holds 11, 12 (word), "x" (malformed), 13
  // and 14. Keeping only reading units gives 11 before 13 and 14 after it. A lessonId of 0 or none
  // gives the same neighbours. Unit 99 is not in the lesson, so the last unit, 14, becomes its
  // previous one. A task (objId 5), bookType 2, the deleted book 4, book 0 and lesson 9 each offer
  // nothing.
  const struct {
    const char* query;
    const char* preHidden;
    const char* preId;
    const char* nextHidden;
    const char* nextId;
  } cases[] = {
      {"unitId=13&unitType=1&bookType=0&bookId=3&lessonId=7", "", "11", "", "14"},
      {"unitId=13&unitType=1&bookType=0&bookId=3&lessonId=0", "", "11", "", "14"},
      {"unitId=13&unitType=1&bookType=0&bookId=3", "", "11", "", "14"},
      {"unitId=11&unitType=1&bookType=0&bookId=3&lessonId=7", "go_hidden", "0", "", "13"},
      {"unitId=99&unitType=1&bookType=0&bookId=3&lessonId=7", "", "14", "go_hidden", "0"},
      {"unitId=13&unitType=1&bookType=1&bookId=3&lessonId=7", "go_hidden", "0", "", "15"},
      {"unitId=13&unitType=1&bookType=0&bookId=3&lessonId=7&objId=5", "go_hidden", "0", "go_hidden",
       "0"},
      {"unitId=13&unitType=1&bookType=2&bookId=3&lessonId=7", "go_hidden", "0", "go_hidden", "0"},
      {"unitId=13&unitType=1&bookType=0&bookId=4&lessonId=7", "go_hidden", "0", "go_hidden", "0"},
      {"unitId=13&unitType=1&bookType=0&bookId=0&lessonId=7", "go_hidden", "0", "go_hidden", "0"},
      {"unitId=13&unitType=1&bookType=0&bookId=3&lessonId=9", "go_hidden", "0", "go_hidden", "0"},
  };
  // Both unit pages share the navigation, so each case is checked on each of them.
  for (const char* name : {"reading_ifm.tpl", "recite_ifm.tpl"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(name) + "?" + c.query);
      UnitOutput page = renderUnit(name, c.query);
      EXPECT_EQ(page.values["PRE_GO_HIDDEN"], c.preHidden);
      EXPECT_EQ(page.values["PRE_GO_UNITID"], c.preId);
      EXPECT_EQ(page.values["NEXT_GO_HIDDEN"], c.nextHidden);
      EXPECT_EQ(page.values["NEXT_GO_UNITID"], c.nextId);
    }
  }

  // A neighbour whose package is not ready is not offered.
  engine_.changeUnitPackages([](core::UnitPackageMap& packages) { packages.erase({1, 14}); });
  // With 14 erased, 13 still gets 11 before it, but no unit after it.
  UnitOutput page = renderUnit("reading_ifm.tpl", "unitId=13&unitType=1&bookId=3&lessonId=7");
  EXPECT_EQ(page.values["PRE_GO_UNITID"], "11");
  EXPECT_EQ(page.values["NEXT_GO_HIDDEN"], "go_hidden");
  EXPECT_EQ(page.values["NEXT_GO_UNITID"], "0");
}

// No database is opened; the package alone fills the names, the list data and the rows.
TEST_F(ReadingPagesTest, ClauseRowsListDataAndTitle) {
  writeThreeItems();
  UnitOutput page = renderUnit("reading_ifm.tpl", "unitId=12&unitType=1");
  EXPECT_EQ(page.values["LESSON_NO"], "L1");
  EXPECT_EQ(page.values["UNIT_NAME"], "Unit A");
  EXPECT_EQ(page.values["DISP_TITLE"], "L1 [Unit A]");
  // All three items appear in the list data, the passage included, while only the first two become
  // rows.
  EXPECT_EQ(
      page.values["LIST_XMLDATA"],
      R"({"xml":{"unitId":12,"data":"ex.dat","items":[)"
      R"({"itemId":1,"playUrl":"../unit_zip_dl/1/12/a1.wav","itemWavUrl":"","itemScore":0.0},)"
      R"({"itemId":2,"playUrl":"../unit_zip_dl/1/12/a2.wav","itemWavUrl":"","itemScore":0.0},)"
      R"({"itemId":3,"playUrl":"../unit_zip_dl/1/12/a3.wav","itemWavUrl":"","itemScore":0.0}]}})");
  // The speech engine has not been started: plain contents.
  EXPECT_EQ(page.clauses,
            "CLAUSE_INFO{CLAUSE_ID=[1]\nCLAUSE_CONTENT=[Hello, Tom!]\nCLAUSE_BREAK=[<br/>]\n}\n"
            "CLAUSE_INFO{CLAUSE_ID=[2]\nCLAUSE_CONTENT=[Good morning.]\nCLAUSE_BREAK=[]\n}\n");
}

TEST_F(ReadingPagesTest, ClausesAreFormattedOnceTheSpeechEngineRuns) {
  writeThreeItems();
  // The formatted words come from each item's exercise text, which is loaded only for this render.
  engine_.evalEngineStarted = true;
  UnitOutput page = renderUnit("recite_ifm.tpl", "unitId=12&unitType=1");
  EXPECT_EQ(page.clauses, "CLAUSE_INFO{CLAUSE_ID=[1]\nCLAUSE_CONTENT=[" +
                              FormattedWord(1, "Hello") + ", " + FormattedWord(1, "Tom") +
                              "!]\nCLAUSE_BREAK=[<br/>]\n}\n"
                              "CLAUSE_INFO{CLAUSE_ID=[2]\nCLAUSE_CONTENT=[" +
                              FormattedWord(1, "Good") + " " + FormattedWord(1, "morning") +
                              ".]\nCLAUSE_BREAK=[]\n}\n");
  EXPECT_EQ(speech::EvalItemText(1), "");  // nothing left loaded

  // Without its exercise file a clause shows its content.
  std::remove(folder_.file("unit_zip_dl/1/12/ex.dat").c_str());
  // With ex.dat removed, the engine is still started but the clause falls back to its content.
  EXPECT_NE(renderUnit("reading_ifm.tpl", "unitId=12&unitType=1")
                .clauses.find("CLAUSE_CONTENT=[Hello, Tom!]"),
            std::string::npos);
}

// The clause patterns of one page share one budget: after clauses that spend it, an ordinary
// clause shows its plain content too, on the unit page and on the clause page alike.
TEST_F(ReadingPagesTest, ClausesAfterTheRendersBudgetIsSpentShowTheirContent) {
  // Twelve clauses whose patterns, tried against these runs of a, spend the render's shared budget
  // before clause 12 is reached.
  const std::string runs = testsupport::RepeatedRuns(24, 'a', "!", kMaxPatternBytes);
  std::vector<testsupport::ReadingClause> clauses;
  std::vector<std::string> itemTexts;
  std::string rows;
  for (int i = 0; i < 12; ++i) {
    // The alternation over a and aa, followed by a required c or d, is tried against text made of
    // a runs, so a match is searched for at length.
    clauses.push_back({i, runs, "", "<tpl_cnt>(a|aa)*[cd]</tpl_cnt><tpl_dat>(X)</tpl_dat>"});
    itemTexts.push_back("X");
    rows += "CLAUSE_INFO{CLAUSE_ID=[" + std::to_string(i) + "]\nCLAUSE_CONTENT=[" + runs +
            "]\nCLAUSE_BREAK=[]\n}\n";
  }
  // Item 12 is an ordinary clause, and item 13 is the passage, which gets no row.
  clauses.push_back({12, "Good morning.", "", ""});
  itemTexts.push_back("GOOD MORNING");
  clauses.push_back({13, "whole", "", ""});
  itemTexts.push_back("WHOLE");
  ASSERT_TRUE(
      testsupport::WriteReadingPackage(folder_.file("unit_zip_dl/1/12"), clauses, itemTexts));
  engine_.evalEngineStarted = true;

  // On the unit page, clause 12 comes after the spent budget and so shows "Good morning."
  // unformatted.
  EXPECT_EQ(
      renderUnit("reading_ifm.tpl", "unitId=12&unitType=1").clauses,
      rows + "CLAUSE_INFO{CLAUSE_ID=[12]\nCLAUSE_CONTENT=[Good morning.]\nCLAUSE_BREAK=[]\n}\n");
  // One clause is a render of its own.
  EXPECT_EQ(testsupport::ProbeValues(
                render("reading_level2_ifm.tpl", "unitId=12&unitType=1&cId=12"))["CLAUSE_CONTENT"],
            FormattedWord(1, "Good") + " " + FormattedWord(1, "morning") + ".");
}

// A unit of 1,000 clauses whose patterns compare the rest of the text at every start with a
// back-reference repeated a count of times shows every clause's plain content, and so does one
// of them on the clause page.
TEST_F(ReadingPagesTest, AUnitOfRepeatedBackReferencesShowsThePlainContent) {
  // Each pattern kind is written into the same package, replacing the previous one, and the same
  // text of kMaxPatternBytes a's serves as every clause's content.
  const std::string as(kMaxPatternBytes, 'a');
  engine_.evalEngineStarted = true;
  for (const testsupport::HostileClausePatterns& kind :
       testsupport::RepeatedBackReferencePatterns()) {
    SCOPED_TRACE(kind.name);
    ASSERT_TRUE(testsupport::WriteRepeatedReadingPackage(folder_.file("unit_zip_dl/1/12"), 1000, as,
                                                         kind.elements, kind.itemText));
    std::string rows;
    for (int i = 0; i < 1000; ++i) {
      rows += "CLAUSE_INFO{CLAUSE_ID=[" + std::to_string(i) + "]\nCLAUSE_CONTENT=[" + as +
              "]\nCLAUSE_BREAK=[]\n}\n";
    }

    // All 1,000 rows show the plain text, and the clause page for cId 999 does too, within its own
    // render.
    EXPECT_EQ(renderUnit("reading_ifm.tpl", "unitId=12&unitType=1").clauses, rows);
    EXPECT_EQ(testsupport::ProbeValues(render("reading_level2_ifm.tpl",
                                              "unitId=12&unitType=1&cId=999"))["CLAUSE_CONTENT"],
              as);
  }
}

// A page reads the exercise file of its unit once, however many clauses it formats.
TEST_F(ReadingPagesTest, APageLoadsTheExerciseOnce) {
  // Here 1,000 formatted clauses and one passage are written; the test counts how often the
  // exercise file is opened.
  std::vector<Clause> clauses;
  std::string rows;
  for (int i = 0; i < 1000; ++i) {
    const std::string word = "w" + std::to_string(i);
    clauses.push_back({i, word + "!", "", word, 0});
    rows += "CLAUSE_INFO{CLAUSE_ID=[" + std::to_string(i) + "]\nCLAUSE_CONTENT=[" +
            FormattedWord(1, word) + "!]\nCLAUSE_BREAK=[]\n}\n";
  }
  clauses.push_back({1000, "whole", "", "WHOLE", 0});
  writeUnit(1, 12, clauses);
  testsupport::FileOpenCounter exercise(folder_.file("unit_zip_dl/1/12/ex.dat"));
  // Without a working counter the open counts below would mean nothing, so the test stops here.
  ASSERT_TRUE(exercise.watching());
  engine_.evalEngineStarted = true;

  EXPECT_EQ(renderUnit("reading_ifm.tpl", "unitId=12&unitType=1").clauses, rows);
  // Formatting all 1,000 clauses opened ex.dat once.
  EXPECT_EQ(exercise.opens(), 1);
  // The clause page formats clause 999 and leaves the count at one.
  EXPECT_EQ(testsupport::ProbeValues(
                render("reading_level2_ifm.tpl", "unitId=12&unitType=1&cId=999"))["CLAUSE_CONTENT"],
            FormattedWord(1, "w999") + "!");
  EXPECT_EQ(exercise.opens(), 1);
}

// Worked numbers: a 5-second passage gives 7.5 at factor 1.5, printed as 8, and 10 at factor 2. A
// 1-second passage gives 1.5 or 2, below the minimum, so both print 3; so does a missing file.
TEST_F(ReadingPagesTest, RecordTimeStretchesTheLastItemsAudio) {
  const struct {
    double lastSeconds;
    const char* reading;
    const char* recitation;
  } cases[] = {{5, "8", "10"}, {1, "3", "3"}, {0, "3", "3"}};  // 0: no audio file
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastSeconds);
    // The audio is removed on each pass so that a file from an earlier pass does not remain for
    // the 0 case.
    std::remove(folder_.file("unit_zip_dl/1/12/a3.wav").c_str());
    writeThreeItems(c.lastSeconds);
    EXPECT_EQ(renderUnit("reading_ifm.tpl", "unitId=12&unitType=1").values["RECORD_TIME"],
              c.reading);
    EXPECT_EQ(renderUnit("recite_ifm.tpl", "unitId=12&unitType=1").values["RECORD_TIME"],
              c.recitation);
  }
}

TEST_F(ReadingPagesTest, AListThatDoesNotLoadKeepsTheDefaults) {
  writeThreeItems();
  // Unit 13 has a truncated list.xml and unit 14 has no package at all; both keep the defaults.
  folder_.write("unit_zip_dl/1/13/list.xml", "<xml><items><item>");
  for (const char* query : {"unitId=13&unitType=1", "unitId=14&unitType=1"}) {
    SCOPED_TRACE(query);
    UnitOutput page = renderUnit("reading_ifm.tpl", query);
    EXPECT_EQ(page.values["LIST_XMLDATA"], "{}");
    EXPECT_EQ(page.values["RECORD_TIME"], "3");
    EXPECT_EQ(page.values["DISP_TITLE"], "");
    EXPECT_EQ(page.clauses, "");
  }
}

// --- The clause page.

TEST_F(ReadingPagesTest, ClausePageWalksToTheNeighboursButNeverToThePassage) {
  // Four items of which the last is the passage; clause 3 has no audio, so it gets the minimum
  // time.
  writeUnit(1, 12,
            {{1, "One.", "", "ONE", 4},
             {2, "Two.", "", "TWO", 2},
             {3, "Three.", "", "THREE", 0},
             {4, "One. Two. Three.", "", "ONE TWO THREE", 9}});
  // Trace: cId 1 has no previous clause (-1) and 2 after it, at 4 s × 1.5 = 6. cId 3 has 2 before
  // it, and the passage after it is never offered. cId 9 matches nothing, so every item counts as
  // before it, previous is 4 and the time stays 3.
  const struct {
    const char* cId;
    const char* clauseId;
    const char* preHidden;
    const char* preId;
    const char* nextHidden;
    const char* nextId;
    const char* recordTime;
  } cases[] = {
      {"1", "1", "go_hidden", "-1", "", "2", "6"},
      {"2", "2", "", "1", "", "3", "3"},
      {"3", "3", "", "2", "go_hidden", "-1", "3"},
      {"9", "9", "", "4", "go_hidden", "-1", "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cId);
    std::map<std::string, std::string> page = testsupport::ProbeValues(
        render("reading_level2_ifm.tpl", std::string("unitId=12&unitType=1&cId=") + c.cId));
    EXPECT_EQ(page["CLAUSE_ID"], c.clauseId);
    EXPECT_EQ(page["PRE_GO_HIDDEN"], c.preHidden);
    EXPECT_EQ(page["PRE_GO_CLAUSEID"], c.preId);
    EXPECT_EQ(page["NEXT_GO_HIDDEN"], c.nextHidden);
    EXPECT_EQ(page["NEXT_GO_CLAUSEID"], c.nextId);
    EXPECT_EQ(page["RECORD_TIME"], c.recordTime);
    EXPECT_EQ(page["LESSON_NO"], "L1");
    EXPECT_EQ(page["UNIT_NAME"], "Unit A");
  }

  std::map<std::string, std::string> page =
      testsupport::ProbeValues(render("reading_level2_ifm.tpl", "unitId=12&unitType=1&cId=2"));
  EXPECT_EQ(page["CLAUSE_CONTENT"], "Two.");
  // The play address is the package prefix followed by the item's playUrl.
  EXPECT_EQ(page["CLAUSE_PLAYURL"], "../unit_zip_dl/1/12/a2.wav");
  EXPECT_EQ(page["XML_DATA"], "ex.dat");

  // For an unknown clause the page leaves the found-only variables unset, so the probe does not
  // print them.
  page = testsupport::ProbeValues(render("reading_level2_ifm.tpl", "unitId=12&unitType=1&cId=9"));
  EXPECT_EQ(page.count("CLAUSE_CONTENT"), 0u);
  EXPECT_EQ(page.count("CLAUSE_PLAYURL"), 0u);
  EXPECT_EQ(page.count("XML_DATA"), 0u);

  // The same clause page, once the engine has started, formats the clause.
  engine_.evalEngineStarted = true;
  page = testsupport::ProbeValues(render("reading_level2_ifm.tpl", "unitId=12&unitType=1&cId=2"));
  EXPECT_EQ(page["CLAUSE_CONTENT"], FormattedWord(1, "Two") + ".");
}

// Without a package the defaults stay; EVAL_STATE shows 1 because the query's evalState decides
// it.
TEST_F(ReadingPagesTest, ClausePageWithoutPackageRendersTheDefaults) {
  const std::map<std::string, std::string> page = testsupport::ProbeValues(
      render("reading_level2_ifm.tpl", "unitId=12&unitType=1&cId=2&evalState=1"));
  EXPECT_EQ(page, (std::map<std::string, std::string>{{"SHOW_ANIMAL", "0"},
                                                      {"EVAL_STATE", "1"},
                                                      {"UNIT_ID", "12"},
                                                      {"UNIT_TYPE", "1"},
                                                      {"CLAUSE_ID", "2"},
                                                      {"PRE_GO_HIDDEN", "go_hidden"},
                                                      {"PRE_GO_CLAUSEID", "-1"},
                                                      {"NEXT_GO_HIDDEN", "go_hidden"},
                                                      {"NEXT_GO_CLAUSEID", "-1"},
                                                      {"RECORD_TIME", "3"},
                                                      {"LESSON_NO", ""},
                                                      {"UNIT_NAME", ""}}));
}

// --- The frames.

TEST_F(ReadingPagesTest, FramesHandTheQueryOn) {
  const std::vector<std::string> frames = {
      "reading.tpl",   "pop_reading.tpl",   "reading_level2.tpl", "pop_reading_level2.tpl",
      "dictation.tpl", "pop_dictation.tpl", "recite.tpl",         "pop_recite.tpl"};
  for (const std::string& name : frames) writeProbe(name, kFrameVariables);
  // The caller stays percent-encoded as "%2Fa", since the frames pass on the address text
  // undecoded.
  const std::string query =
      "caller=%2Fa&unitId=12&unitType=1&objId=5&bookType=0&bookId=3&lessonId=7&evalState=2&cId=4";
  for (const std::string& name : frames) {
    SCOPED_TRACE(name);
    std::map<std::string, std::string> expected = {
        {"EVAL_STATE", "2"}, {"_CALLER_", "%2Fa"}, {"UNIT_ID", "12"}, {"UNIT_TYPE", "1"},
        {"OBJ_ID", "5"},     {"BOOK_TYPE", "0"},   {"BOOK_ID", "3"},  {"LESSON_ID", "7"}};
    // Only the clause frames hand on the query's cId.
    if (name.find("level2") != std::string::npos) expected["CLAUSE_ID"] = "4";
    EXPECT_EQ(testsupport::ProbeValues(render(name, query)), expected);

    std::map<std::string, std::string> empty = {
        {"EVAL_STATE", "0"}, {"_CALLER_", ""},  {"UNIT_ID", ""}, {"UNIT_TYPE", ""},
        {"OBJ_ID", ""},      {"BOOK_TYPE", ""}, {"BOOK_ID", ""}, {"LESSON_ID", ""}};
    if (name.find("level2") != std::string::npos) empty["CLAUSE_ID"] = "";
    // Without a query every text is empty and EVAL_STATE is "0".
    EXPECT_EQ(testsupport::ProbeValues(render(name)), empty);
  }
}

TEST_F(ReadingPagesTest, ReadingFrameListsThePlaylists) {
  writeProbe("reading.tpl", {"UNIT_ID"}, {{"PLAYLIST_INFO", {"PLAYLIST_ID", "PLAYLIST_NAME"}}});
  // With no user database open, the frame prints UNIT_ID and no playlist rows.
  EXPECT_EQ(render("reading.tpl", "unitId=12"),
            testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi) + "UNIT_ID=[12]\n");
  openUserDatabase(7);
  const std::string none = render("reading.tpl", "unitId=12");
  // An open database with no playlists also prints no rows.
  EXPECT_EQ(none.find("PLAYLIST_INFO"), std::string::npos);
  seed(
      "insert into ovt_playlist (playListId, playListName) values ('p2', 'Later'), "
      "('p1', 'Mine')");
  const std::string two = render("reading.tpl", "unitId=12");
  // The rows come in insert order, p2 before p1, not sorted by id.
  EXPECT_NE(two.find("PLAYLIST_INFO{PLAYLIST_ID=[p2]\nPLAYLIST_NAME=[Later]\n}\n"
                     "PLAYLIST_INFO{PLAYLIST_ID=[p1]\nPLAYLIST_NAME=[Mine]\n}"),
            std::string::npos);
}

}  // namespace reading_pages_test
}  // namespace pages
