/*
 * Tests the contest training pages by rendering them against probe templates, which print each
 * variable a page set and each row of one loop, and comparing what was printed. The fixture seeds
 * the logged-in user's tables through SQL and writes reading packages into the test folder, each a
 * list.xml with its exercise and audio. Each test sets up the stage row, contest row, results and
 * engine state it needs, renders a page by name with a query, and reads back the printed values.
 * Some tests also trace the SQL the page ran, to show which tables were read.
 */
#include "pages/contest/contest_training_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "db/sql_text.h"
#include "speech/engine/eval_engine.h"
#include "tests/support/page_fixture.h"
#include "tests/support/reading_package_fixture.h"
#include "tests/support/sql_trace.h"

// A namespace of its own: the folder's test files are compiled together in batches.
namespace pages {
namespace contest_training_pages_test {

using testsupport::FormattedWord;
using testsupport::ProbeLoopRows;
using testsupport::ProbeValues;
using Values = std::map<std::string, std::string>;
using Rows = std::vector<Values>;

using testsupport::Ansi;

// Variables the probe of velkreading_ifm.tpl prints. The defaults test compares the whole printed
// set, so a variable the page starts to set must be listed here to be seen.
const std::vector<std::string> kResourceVariables = {
    "SHOW_ANIMAL",   "STAGE_ID",      "ACTIVITY_ID",      "RESGROUP_ID",    "RES_ID",
    "PRE_GO_HIDDEN", "PRE_GO_UNITID", "NEXT_GO_HIDDEN",   "NEXT_GO_UNITID", "IS_JOINED",
    "RESULT_SCORE",  "RESULT_UUID",   "OBJ_UNIT_SENDWAV", "DISP_TITLE",     "LIST_XMLDATA",
    "RECORD_TIME",   "FILE_ID"};

// Variables the probe of velkreading_level2_ifm.tpl prints. Those the page leaves unset are not
// printed at all, which the clause tests check with count.
const std::vector<std::string> kClauseVariables = {
    "SHOW_ANIMAL",     "STAGE_ID",       "ACTIVITY_ID",      "RESGROUP_ID",
    "RES_ID",          "FILE_ID",        "CLAUSE_ID",        "PRE_GO_HIDDEN",
    "PRE_GO_CLAUSEID", "NEXT_GO_HIDDEN", "NEXT_GO_CLAUSEID", "RECORD_TIME",
    "DISP_TITLE",      "CLAUSE_CONTENT", "CLAUSE_PLAYURL",   "XML_DATA"};

// Cells of each UNIT_INFO row. A cell the page does not set is missing from the parsed row; for
// example, a scored resource has no UNIT_DEFEN_STATUS.
const std::vector<std::string> kUnitCells = {
    "UNIT_ID",        "UNIT_TYPE",    "UNIT_NAME",       "UNIT_ZIPFILE",     "UNIT_HAS_PIC",
    "UNIT_IMG_LOCAL", "UNIT_IMG_WEB", "UNIT_ZIP_STATUS", "UNIT_DISP_SCORE0", "UNIT_DEFEN_STATUS"};

// One list.xml item of a test resource.
using Clause = testsupport::SpokenClause;

// What a page with one loop printed: its variables and the loop's rows.
struct LoopOutput {
  // Only the text before the loop's opening is parsed for variables, so a loop cell with the same
  // name never lands here.
  Values values;
  // One map per printed row, in the order the page emitted them.
  Rows rows;
  bool loopPrinted = false;  // some row was printed: the loop was set and not empty
};

// Each test starts with the four probes its constructor writes. The frame templates get probes
// only in the test that renders them.
class ContestTrainingPagesTest : public testsupport::PageFixture {
 protected:
  // The second argument lists the variables to print; the third maps a loop name to the cells
  // printed for each of its rows.
  ContestTrainingPagesTest() {
    writeProbe("velkreading_ifm.tpl", kResourceVariables,
               {{"CLAUSE_INFO", {"CLAUSE_ID", "CLAUSE_CONTENT", "CLAUSE_BREAK"}}});
    writeProbe("velkreading_level2_ifm.tpl", kClauseVariables);
    writeProbe("main_trainingVelk.tpl",
               {"HAS_TRAINING", "CUR_STAGE_ID", "HAS_USER_RESGROUP", "STAGE_TIPS"},
               {{"STAGE_RESGROUP", {"RESGROUP_ID", "URL_IFM"}}});
    writeProbe("main_trainingVelk_ifm.tpl",
               {"REC_ID", "NEED_SUBMIT", "CAN_SUBMIT", "HAS_SUBMIT", "STAGE_ID", "ACTIVITY_ID",
                "RESGROUP_ID", "RESGROUP_NAME", "GROUP_NORESULT"},
               {{"UNIT_INFO", kUnitCells}});
  }

  // Writes the resource folder unit_zip_dl/AcitivityRes/<name>: list.xml with data "ex.dat",
  // the exercise (item i holding the text of the clause numbered i) and the audio files.
  void writeResource(const std::string& name, const std::vector<Clause>& clauses) {
    ASSERT_TRUE(testsupport::WriteSpokenReadingPackage(
        folder_.file("unit_zip_dl/AcitivityRes/" + name), clauses));
  }

  // Three items, the last the whole passage with 4 s of audio.
  void writeThreeItems(const std::string& name) {
    // Each clause is its item id, its text, its isblock mark, its upper-case form and its seconds
    // of audio. Item 3 holds the whole passage, so only items 1 and 2 become clause rows.
    writeResource(name, {{1, "Hello, Tom!", "Y", "HELLO TOM", 2},
                         {2, "Good morning.", "y", "GOOD MORNING", 3},
                         {3, "Hello, Tom! Good morning.", "", "HELLO TOM GOOD MORNING", 4}});
  }

  // Seeds one ovt_activitylist row. In the cases below, status 1 is open and 2 closed,
  // activityType 1 marks a contest entered at its own address, and cityId is a comma list or
  // "all".
  void addContest(int stageId, int status, int activityType, const std::string& cityId,
                  bool isJoined = false, int activityId = 3) {
    seed(
        "insert into ovt_activitylist (stageId, activityId, cityId, name, startTime, endTime, "
        "activityType, status, isHome, isHot, isJoined) values (" +
        std::to_string(stageId) + ", " + std::to_string(activityId) + ", " +
        sql::SqlTextLiteral(cityId) + ", 'C', '0', '0', " + std::to_string(activityType) + ", " +
        std::to_string(status) + ", 0, 0, " + (isJoined ? "1" : "0") + ")");
  }
  // Seeds the stage row whose resGroupList JSON the pages search. In the training-page cases,
  // areaTips is shown as STAGE_TIPS except when the contest's city list leaves out the user's
  // city, where noneAreaTips is shown.
  void addStageInfo(int stageId, const std::string& resGroupList, const std::string& areaTips = "",
                    const std::string& noneAreaTips = "") {
    seed(
        "insert into ovt_activitystageinfo (stageId, name, resGroupList, areaTips, "
        "noneAreaTips) values (" +
        std::to_string(stageId) + ", 'stage', " + sql::SqlTextLiteral(resGroupList) + ", " +
        sql::SqlTextLiteral(areaTips) + ", " + sql::SqlTextLiteral(noneAreaTips) + ")");
  }
  // Seeds a result row. As the traced statement below shows, the pages look it up by objId = minus
  // the stage id, unitId = the activity id, type = the group id and actionType = the resource id.
  // A row with isReady set counts as a submitted group.
  void addResult(const std::string& uuid, int objId, int unitId, int type, int actionType,
                 double fraction, bool isReady = false) {
    seed(
        "insert into ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
        "taskTime, isLocalOnly, isReady, state, fileNo) values ('" +
        uuid + "', " + std::to_string(objId) + ", " + std::to_string(unitId) + ", " +
        std::to_string(type) + ", " + std::to_string(actionType) + ", " + std::to_string(fraction) +
        ", '20240305100000', 0, " + (isReady ? "1" : "0") + ", 0, 0)");
  }

  // Renders the page and splits its output at the loop's opening text, giving the variables before
  // it, the rows of the loop, and whether the loop appeared at all.
  LoopOutput renderLoop(const std::string& name, const std::string& query,
                        const std::string& loop) {
    const std::string output = render(name, query);
    // find gives npos when the loop was not printed; std::min turns that into the output's size,
    // so substr keeps the whole text and loopPrinted comes out false.
    const size_t at = std::min(output.find(loop + "{"), output.size());
    return {ProbeValues(output.substr(0, at)), ProbeLoopRows(output, loop), at < output.size()};
  }
  LoopOutput renderResource(const std::string& query) {
    return renderLoop("velkreading_ifm.tpl", query, "CLAUSE_INFO");
  }
  Values renderClause(const std::string& query) {
    return ProbeValues(render("velkreading_level2_ifm.tpl", query));
  }
};

// A group of stage 7 as resGroupList spells it.
std::string Group(int id, const std::string& name, int uploadAudio, const std::string& resList) {
  // Builds the JSON by plain concatenation with no escaping, so names given here must not hold
  // quotes or backslashes.
  return "{\"id\":" + std::to_string(id) + ",\"name\":\"" + name +
         "\",\"uploadAudio\":" + std::to_string(uploadAudio) + ",\"resList\":[" + resList + "]}";
}
// The id goes in raw, so a caller can give a text id such as "\"9\"" or a negative one such as
// "-3".
std::string Resource(const std::string& id, const std::string& resName, const std::string& resPath,
                     const std::string& resImg = "") {
  return "{\"id\":" + id + ",\"resName\":\"" + resName + "\",\"resPath\":\"" + resPath +
         "\",\"resImg\":\"" + resImg + "\"}";
}

// --- The lookup of a stage's resource.

TEST_F(ContestTrainingPagesTest, FindStageResourceTakesTheFirstGroupWithTheIdOnly) {
  openUserDatabase(7);
  writeThreeItems("A01");
  // Every case looks up group 5, resource 9. The first case skips the text id "9" and takes the
  // int one. With "only the first group", the first group 5 has only resource 8, so nothing is
  // found even though the second group holds 9, and its uploadAudio 2 still gives "Y". With
  // "passed over", the first group lacks a name, the second has a text uploadAudio, and the third
  // is used.
  const struct {
    const char* label;
    std::string resGroupList;
    std::string fileId;
    std::string sendWav;
    std::string title;  // UTF-8; "" also when no list.xml was read
  } cases[] = {
      {"text id passed over, empty name, upper-case ending",
       "[" +
           Group(5, "Group A", 1,
                 Resource("\"9\"", "Text", "http://h/r/T09.zip") + "," +
                     Resource("9", "", "http://h/r/A01.ZIP")) +
           "]",
       "A01", "Y", "Group A [[未命名]]"},
      {"lower-case ending",
       "[" + Group(5, "组", 0, Resource("9", "资源", "http://h/A01.zip")) + "]", "A01", "N",
       "组 [资源]"},
      {"no ending", "[" + Group(5, "G", 0, Resource("9", "R", "A01")) + "]", "A01", "N", "G [R]"},
      {"only the first group with the id is looked at",
       "[" + Group(5, "First", 2, Resource("8", "R", "A01.zip")) + "," +
           Group(5, "Second", 0, Resource("9", "R", "A01.zip")) + "]",
       "", "Y", ""},
      {"a group without name or uploadAudio is passed over",
       "[{\"id\":5,\"uploadAudio\":1,\"resList\":[" + Resource("9", "R", "X.zip") +
           "]},{\"id\":5,\"name\":\"N\",\"uploadAudio\":\"1\"}," +
           Group(5, "Third", 0, Resource("9", "R", "A01.zip")) + "]",
       "A01", "N", "Third [R]"},
      {"a folder name that is no single name",
       "[" + Group(5, "G", 1, Resource("9", "R", "..")) + "]", "", "Y", ""},
      {"no such group", "[" + Group(6, "G", 1, Resource("9", "R", "A01.zip")) + "]", "", "N", ""},
      {"no array", "{\"id\":5}", "", "N", ""},
  };
  // Each case deletes the stage table before seeding, so exactly one stage row is read.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    seed("delete from ovt_activitystageinfo");
    addStageInfo(7, c.resGroupList);
    Values page = renderResource("stageId=7&activityId=3&resGroupId=5&resId=9").values;
    EXPECT_EQ(page["FILE_ID"], c.fileId);
    EXPECT_EQ(page["OBJ_UNIT_SENDWAV"], c.sendWav);
    // Titles are written in UTF-8 and converted with Ansi, because the page prints its texts in
    // its own encoding.
    EXPECT_EQ(page["DISP_TITLE"], Ansi(c.title));
  }
}

// --- The whole resource.

TEST_F(ContestTrainingPagesTest, ResourcePageListsTheClausesOfItsFolder) {
  openUserDatabase(7);
  // Three resources of one group: A01 with three items, A02 with one item and A03 with none, to
  // cover the clause-row cases.
  addStageInfo(7, "[" +
                      Group(5, "G", 0,
                            Resource("9", "Three", "http://h/A01.zip") + "," +
                                Resource("10", "One", "http://h/A02.zip") + "," +
                                Resource("11", "None", "http://h/A03.zip")) +
                      "]");
  writeThreeItems("A01");
  writeResource("A02", {{1, "Hello.", "Y", "HELLO", 5}});
  writeResource("A03", {});

  LoopOutput page = renderResource("stageId=7&activityId=3&resGroupId=5&resId=9");
  EXPECT_EQ(page.values["DISP_TITLE"], "G [Three]");
  // unitId is the resource id from the query, playUrl is relative to the page and points into the
  // resource folder, and every item starts with no recording and a score of 0.0.
  EXPECT_EQ(page.values["LIST_XMLDATA"],
            R"({"xml":{"unitId":9,"data":"ex.dat","items":[)"
            R"({"itemId":1,"playUrl":"../unit_zip_dl/AcitivityRes/A01/a1.wav",)"
            R"("itemWavUrl":"","itemScore":0.0},)"
            R"({"itemId":2,"playUrl":"../unit_zip_dl/AcitivityRes/A01/a2.wav",)"
            R"("itemWavUrl":"","itemScore":0.0},)"
            R"({"itemId":3,"playUrl":"../unit_zip_dl/AcitivityRes/A01/a3.wav",)"
            R"("itemWavUrl":"","itemScore":0.0}]}})");
  EXPECT_EQ(page.values["RECORD_TIME"], "6");  // 4 s of the passage
  // Item 1's isblock "Y" gives a <br/> after the clause. Item 3, the passage, gets no row.
  EXPECT_EQ(
      page.rows,
      (Rows{{{"CLAUSE_ID", "1"}, {"CLAUSE_CONTENT", "Hello, Tom!"}, {"CLAUSE_BREAK", "<br/>"}},
            {{"CLAUSE_ID", "2"},
             {"CLAUSE_CONTENT", "Good morning."},
             {"CLAUSE_BREAK", ""}}}));  // isblock "y" is no break
  // Navigation stays at its defaults here, even though resources 10 and 11 follow 9 in the group.
  EXPECT_EQ(page.values["PRE_GO_HIDDEN"], "go_hidden");
  EXPECT_EQ(page.values["NEXT_GO_UNITID"], "0");

  // One item: the passage alone, no clause row.
  page = renderResource("stageId=7&activityId=3&resGroupId=5&resId=10");
  // With one item, that item is the passage, so the loop is not printed at all.
  EXPECT_FALSE(page.loopPrinted);
  EXPECT_NE(page.values["LIST_XMLDATA"].find(R"("items":[{"itemId":1,)"), std::string::npos);
  // The 5 s of A02's single item give 8, just as 4 s gave 6 above.
  EXPECT_EQ(page.values["RECORD_TIME"], "8");

  // No items.
  page = renderResource("stageId=7&activityId=3&resGroupId=5&resId=11");
  EXPECT_FALSE(page.loopPrinted);
  // An empty package still yields the JSON frame with its resource id, the record time falls back
  // to 3, and FILE_ID still names the folder.
  EXPECT_EQ(page.values["LIST_XMLDATA"], R"({"xml":{"unitId":11,"data":"ex.dat","items":[]}})");
  EXPECT_EQ(page.values["RECORD_TIME"], "3");
  EXPECT_EQ(page.values["FILE_ID"], "A03");

  // Once the speech engine runs, clauses are formatted and nothing stays loaded.
  engine_.evalEngineStarted = true;
  page = renderResource("stageId=7&activityId=3&resGroupId=5&resId=9");
  ASSERT_EQ(page.rows.size(), 2u);
  EXPECT_EQ(page.rows[0]["CLAUSE_CONTENT"],
            FormattedWord(1, "Hello") + ", " + FormattedWord(1, "Tom") + "!");
  EXPECT_EQ(page.rows[1]["CLAUSE_CONTENT"],
            FormattedWord(1, "Good") + " " + FormattedWord(1, "morning") + ".");
  // Item 1 holds no text after the render returns, so the page leaves nothing loaded in the
  // engine.
  EXPECT_EQ(speech::EvalItemText(1), "");
}

TEST_F(ContestTrainingPagesTest, NamesLeavingTheResourceFolderCountAsMissing) {
  openUserDatabase(7);
  addStageInfo(7, "[" + Group(5, "G", 0, Resource("9", "R", "A01.zip")) + "]");
  // An exercise and an audio file beside the folder, named with "..".
  writeResource("B01", {{1, "Hello, Tom!", "", "HELLO TOM", 0}, {2, "Hello, Tom!", "", "X", 4}});
  // A01's list.xml names its exercise and its passage audio through "../B01", a folder beside it
  // that does hold both files.
  folder_.write("unit_zip_dl/AcitivityRes/A01/list.xml",
                "<xml><data>../B01/ex.dat</data><items>"
                "<item><itemId>1</itemId><content>Hello, Tom!</content></item>"
                "<item><itemId>2</itemId><content>All</content>"
                "<playUrl>../B01/a2.wav</playUrl></item></items></xml>");
  engine_.evalEngineStarted = true;
  LoopOutput page = renderResource("stageId=7&activityId=3&resGroupId=5&resId=9");
  // B01's a2.wav holds 4 s, which would give 6; the fallback 3 shows the audio named with ".." was
  // not read.
  EXPECT_EQ(page.values["RECORD_TIME"], "3");
  ASSERT_EQ(page.rows.size(), 1u);
  // The clause stays unformatted even with the engine started, since the exercise named with ".."
  // is not loaded. Item 2 is the passage, so only one row remains.
  EXPECT_EQ(page.rows[0]["CLAUSE_CONTENT"], "Hello, Tom!");
}

TEST_F(ContestTrainingPagesTest, ResultIsReadOnlyForGroupsThatUploadAudio) {
  testsupport::SqlTrace trace;  // before the connection opens
  openUserDatabase(7);
  engine_.setCurUserGradeName(Ansi("二年级"));
  // Both groups hold resource 9, so only each group's uploadAudio decides whether a result is
  // looked up.
  addStageInfo(7, "[" + Group(5, "Quiet", 0, Resource("9", "R", "A01.zip")) + "," +
                      Group(6, "Loud", 1, Resource("9", "R", "A01.zip")) + "]");
  addResult("quiet", -7, 3, 5, 9, 70);
  addResult("loud", -7, 3, 6, 9, 88.5);

  trace.clear();
  // Group 5 has uploadAudio 0: the score and uuid keep their defaults, and the loop below checks
  // that no statement touched ovt_resultlist.
  Values page = renderResource("stageId=7&activityId=3&resGroupId=5&resId=9").values;
  EXPECT_EQ(page["OBJ_UNIT_SENDWAV"], "N");
  EXPECT_EQ(page["RESULT_SCORE"], "0");
  EXPECT_EQ(page["RESULT_UUID"], "");
  // SHOW_ANIMAL is 1 once a user database is open; the test without a user expects 0.
  EXPECT_EQ(page["SHOW_ANIMAL"], "1");
  for (const std::string& statement : trace.statements()) {
    EXPECT_EQ(statement.find("ovt_resultlist"), std::string::npos) << statement;
  }

  trace.clear();
  page = renderResource("stageId=7&activityId=3&resGroupId=6&resId=9").values;
  EXPECT_EQ(page["OBJ_UNIT_SENDWAV"], "Y");
  // The stored 88.5 is printed as is, while the group page below prints 87 as "87.0".
  EXPECT_EQ(page["RESULT_SCORE"], "88.5");
  EXPECT_EQ(page["RESULT_UUID"], "loud");
  const std::vector<std::string> statements = trace.statements();
  // The statement is matched text for text, which pins down the mapping from query values to
  // result columns: stage 7 becomes objId -7, activity 3, group 6 and resource 9.
  EXPECT_NE(std::find(statements.begin(), statements.end(),
                      "select * from ovt_resultlist where objId ==-7 AND unitId ==3 AND type ==6 "
                      "AND actionType ==9"),
            statements.end());
}

TEST_F(ContestTrainingPagesTest, JoinedFlagTakesTheStageIdOnlyAsADecimalNumber) {
  testsupport::SqlTrace trace;
  openUserDatabase(7);
  // Stage 1 is joined and stage 2 is not, so a stage id text that carried more than a number would
  // find a joined row if it reached the statement unchanged.
  addContest(7, 1, 0, "all", true);
  addContest(1, 1, 0, "all", true);
  addContest(2, 1, 0, "all", false);
  const struct {
    const char* stageId;  // as the address holds it
    const char* joined;
    // The expected statements are compared exactly, double space included. A rejected id yields
    // "where 0", which selects no row.
    const char* statement;
  } cases[] = {
      {"7", "1", "select * from ovt_activitylist where  stageId == 7 "},
      {"+7", "1", "select * from ovt_activitylist where  stageId == +7 "},
      {"-7", "0", "select * from ovt_activitylist where  stageId == -7 "},
      {"2", "0", "select * from ovt_activitylist where  stageId == 2 "},
      {"1%20OR%201=1", "0", "select * from ovt_activitylist where 0"},
      {"2 OR 1=1", "0", "select * from ovt_activitylist where 0"},
      {"7;delete from ovt_activitylist", "0", "select * from ovt_activitylist where 0"},
      {"7.0", "0", "select * from ovt_activitylist where 0"},
      {"", "0", "select * from ovt_activitylist where 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stageId);
    trace.clear();
    // Only stageId is given, so the lookup finds nothing; the test watches only IS_JOINED and the
    // contest statement.
    EXPECT_EQ(renderResource(std::string("stageId=") + c.stageId).values["IS_JOINED"], c.joined);
    std::vector<std::string> contestStatements;
    for (const std::string& statement : trace.statements()) {
      if (statement.find("ovt_activitylist") != std::string::npos) {
        contestStatements.push_back(statement);
      }
    }
    // Exactly one statement per render reads the contest table.
    EXPECT_EQ(contestStatements, std::vector<std::string>{c.statement});
  }
}

TEST_F(ContestTrainingPagesTest, WithoutUserTheResourcePageKeepsItsDefaults) {
  writeThreeItems("A01");
  // Without a user nothing is found, so LIST_XMLDATA stays "{}" even though folder A01 exists on
  // disk.
  EXPECT_EQ(renderResource("stageId=7&activityId=3&resGroupId=5&resId=9").values,
            (Values{{"SHOW_ANIMAL", "0"},
                    {"STAGE_ID", "7"},
                    {"ACTIVITY_ID", "3"},
                    {"RESGROUP_ID", "5"},
                    {"RES_ID", "9"},
                    {"PRE_GO_HIDDEN", "go_hidden"},
                    {"PRE_GO_UNITID", "0"},
                    {"NEXT_GO_HIDDEN", "go_hidden"},
                    {"NEXT_GO_UNITID", "0"},
                    {"IS_JOINED", "0"},
                    {"RESULT_SCORE", "0"},
                    {"RESULT_UUID", ""},
                    {"OBJ_UNIT_SENDWAV", "N"},
                    {"DISP_TITLE", ""},
                    {"LIST_XMLDATA", "{}"},
                    {"RECORD_TIME", "3"},
                    {"FILE_ID", ""}}));
}

// --- One clause.

TEST_F(ContestTrainingPagesTest, ClausePageWalksToTheNeighboursButNeverToThePassage) {
  openUserDatabase(7);
  addStageInfo(7, "[" + Group(5, "G", 0, Resource("9", "R", "A01.zip")) + "]");
  // Item 4 is the passage. Clause 1 has 4 s of audio, clause 2 has 2 s, and clause 3 has none.
  writeResource("A01", {{1, "One.", "", "ONE", 4},
                        {2, "Two.", "", "TWO", 2},
                        {3, "Three.", "", "THREE", 0},
                        {4, "One. Two. Three.", "", "ONE TWO THREE", 9}});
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
    Values page = renderClause(
        std::string("stageId=7&activityId=3&resGroupId=5&resId=9&fileId=A01&cId=") + c.cId);
    EXPECT_EQ(page["CLAUSE_ID"], c.clauseId);
    EXPECT_EQ(page["PRE_GO_HIDDEN"], c.preHidden);
    EXPECT_EQ(page["PRE_GO_CLAUSEID"], c.preId);
    EXPECT_EQ(page["NEXT_GO_HIDDEN"], c.nextHidden);
    EXPECT_EQ(page["NEXT_GO_CLAUSEID"], c.nextId);
    EXPECT_EQ(page["RECORD_TIME"], c.recordTime);
    EXPECT_EQ(page["DISP_TITLE"], "G [R]");
    EXPECT_EQ(page["FILE_ID"], "A01");
  }

  // Without activityId the clause is still read from the folder named by fileId.
  Values page = renderClause("stageId=7&resGroupId=5&resId=9&fileId=A01&cId=2");
  EXPECT_EQ(page["CLAUSE_CONTENT"], "Two.");
  // The audio path is built from fileId and the item's own file.
  EXPECT_EQ(page["CLAUSE_PLAYURL"], "../unit_zip_dl/AcitivityRes/A01/a2.wav");
  EXPECT_EQ(page["XML_DATA"], "ex.dat");

  // For a cId with no item, the three clause variables stay unset rather than empty.
  page = renderClause("stageId=7&resGroupId=5&resId=9&fileId=A01&cId=9");
  EXPECT_EQ(page.count("CLAUSE_CONTENT"), 0u);
  EXPECT_EQ(page.count("CLAUSE_PLAYURL"), 0u);
  EXPECT_EQ(page.count("XML_DATA"), 0u);

  engine_.evalEngineStarted = true;
  // Only fileId and cId are needed to format the clause text once the engine runs.
  page = renderClause("fileId=A01&cId=2");
  EXPECT_EQ(page["CLAUSE_CONTENT"], FormattedWord(1, "Two") + ".");
}

TEST_F(ContestTrainingPagesTest, ClausePageReadsOnlyASingleFolderName) {
  // Packages where a name leading elsewhere would find one.
  writeResource("A01", {{1, "One.", "", "ONE", 0}, {2, "All.", "", "ALL", 0}});
  // These list.xml files sit where "../x", the resource root itself (fileId "") and "a/b" would
  // lead, so any of those ids that got through would find item 1.
  folder_.write("unit_zip_dl/x/list.xml",
                "<xml><items><item><itemId>1</itemId></item></items></xml>");
  folder_.write("unit_zip_dl/AcitivityRes/list.xml",
                "<xml><items><item><itemId>1</itemId></item></items></xml>");
  folder_.write("unit_zip_dl/AcitivityRes/a/b/list.xml",
                "<xml><items><item><itemId>1</itemId></item></items></xml>");
  // Both the raw and the percent-encoded slash, the backslash, the empty id and ".." all leave the
  // clause unread.
  for (const char* fileId : {"../x", "..%2Fx", "a/b", "a\\b", "", ".."}) {
    SCOPED_TRACE(fileId);
    Values page = renderClause(std::string("cId=1&fileId=") + fileId);
    EXPECT_EQ(page["DISP_TITLE"], "");
    // CLAUSE_ID is echoed from the query even when nothing is read.
    EXPECT_EQ(page["CLAUSE_ID"], "1");
    EXPECT_EQ(page["NEXT_GO_HIDDEN"], "go_hidden");
    EXPECT_EQ(page.count("CLAUSE_CONTENT"), 0u);
  }
  // Nobody logged in: the folder of the address is read all the same.
  Values page = renderClause("cId=1&fileId=A01");
  // With nobody logged in, the group and resource names are empty, so the title is just their
  // joining: a space and empty brackets.
  EXPECT_EQ(page["DISP_TITLE"], " []");
  EXPECT_EQ(page["CLAUSE_CONTENT"], "One.");
  EXPECT_EQ(page["SHOW_ANIMAL"], "0");
}

// --- The frames.

TEST_F(ContestTrainingPagesTest, FramesHandTheQueryOn) {
  // Variables printed by the frames of the whole resource; the clause frames add FILE_ID and
  // CLAUSE_ID.
  const std::vector<std::string> frame = {"_CALLER_", "STAGE_ID", "ACTIVITY_ID", "RESGROUP_ID",
                                          "RES_ID"};
  std::vector<std::string> clauseFrame = frame;
  clauseFrame.insert(clauseFrame.end(), {"FILE_ID", "CLAUSE_ID"});
  for (const char* name : {"velkreading.tpl", "pop_velkreading.tpl"}) {
    writeProbe(name, frame, {{"PLAYLIST_INFO", {"PLAYLIST_ID", "PLAYLIST_NAME"}}});
  }
  for (const char* name : {"velkreading_level2.tpl", "pop_velkreading_level2.tpl"}) {
    writeProbe(name, clauseFrame);
  }
  // caller is passed on still percent-encoded, as "%2Fa".
  const std::string query =
      "caller=%2Fa&stageId=7&activityId=3&resGroupId=5&resId=9&fileId=A01&cId=2";
  const Values values = {{"_CALLER_", "%2Fa"},
                         {"STAGE_ID", "7"},
                         {"ACTIVITY_ID", "3"},
                         {"RESGROUP_ID", "5"},
                         {"RES_ID", "9"}};
  Values clauseValues = values;
  clauseValues["FILE_ID"] = "A01";
  clauseValues["CLAUSE_ID"] = "2";
  for (const char* name : {"velkreading_level2.tpl", "pop_velkreading_level2.tpl"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ProbeValues(render(name, query)), clauseValues);
  }

  // The frame of the whole resource lists the playlists, once there are any.
  for (const char* name : {"velkreading.tpl", "pop_velkreading.tpl"}) {
    SCOPED_TRACE(name);
    // Before any database is open, the frames print the query values and no playlist row.
    EXPECT_EQ(renderLoop(name, query, "PLAYLIST_INFO").values, values);
    EXPECT_FALSE(renderLoop(name, query, "PLAYLIST_INFO").loopPrinted);
  }
  // The playlist rows appear only after the user's database holds one.
  openUserDatabase(7);
  seed("insert into ovt_playlist (playListId, playListName) values ('p1', '我的')");
  const LoopOutput page = renderLoop("velkreading.tpl", query, "PLAYLIST_INFO");
  EXPECT_EQ(page.values, values);
  // The playlist name is compared in the page's encoding.
  EXPECT_EQ(page.rows, (Rows{{{"PLAYLIST_ID", "p1"}, {"PLAYLIST_NAME", Ansi("我的")}}}));
}

// --- The training page of a stage.

TEST_F(ContestTrainingPagesTest, TrainingPageOffersTheGroupsOfTheUsersGrade) {
  // City and grade are set on the engine; the database is opened later, so the first renders run
  // without it.
  engine_.setCurUserCityId("3301");
  engine_.setCurUserGradeName(Ansi("高一"));
  // A negative stage id renders the empty text, not the template.
  EXPECT_EQ(render("main_trainingVelk.tpl", "stageId=-1"), "");
  // With no database, HAS_USER_RESGROUP keeps its default of 1.
  EXPECT_EQ(ProbeValues(render("main_trainingVelk.tpl", "stageId=7")),
            (Values{{"HAS_TRAINING", "0"},
                    {"CUR_STAGE_ID", "7"},
                    {"HAS_USER_RESGROUP", "1"},
                    {"STAGE_TIPS", ""}}));

  openUserDatabase(7);
  // In the expected URLs, the user's grade matches the entry g10 only as a whole comma-list entry.
  // Group 4's "g1" does not match, and group 6 is passed over for its text id even though its
  // gradeIds is "g10".
  const std::string groups =
      R"([{"id":4,"gradeIds":"g1"},{"id":5,"gradeIds":"g9,g10"},{"id":"6","gradeIds":"g10"},)"
      R"({"id":8,"gradeIds":",g10,"}])";
  // The "another city" list holds "330", a prefix of 3301 that does not match, so the user gets
  // the noneAreaTips text. An empty resGroupList leaves HAS_USER_RESGROUP at 1, while a list
  // without a group for the grade sets it to 0.
  const struct {
    const char* label;
    int status;  // -1: no contest row
    int activityType;
    const char* cityId;
    std::string resGroupList;
    Values values;
    std::vector<std::string> urls;  // of STAGE_RESGROUP
  } cases[] = {
      {"open",
       1,
       0,
       "3302,3301",
       groups,
       {{"HAS_TRAINING", "1"},
        {"CUR_STAGE_ID", "7"},
        {"HAS_USER_RESGROUP", "1"},
        {"STAGE_TIPS", "area"}},
       {"main_trainingVelk_ifm.tpl?stageId=7&groupId=5",
        "main_trainingVelk_ifm.tpl?stageId=7&groupId=8"}},
      {"all cities",
       1,
       0,
       "all",
       groups,
       {{"HAS_TRAINING", "1"},
        {"CUR_STAGE_ID", "7"},
        {"HAS_USER_RESGROUP", "1"},
        {"STAGE_TIPS", "area"}},
       {"main_trainingVelk_ifm.tpl?stageId=7&groupId=5",
        "main_trainingVelk_ifm.tpl?stageId=7&groupId=8"}},
      {"closed",
       2,
       0,
       "all",
       groups,
       {{"HAS_TRAINING", "0"},
        {"CUR_STAGE_ID", "7"},
        {"HAS_USER_RESGROUP", "1"},
        {"STAGE_TIPS", "area"}},
       {}},
      {"entered at its own address",
       1,
       1,
       "all",
       groups,
       {{"HAS_TRAINING", "0"},
        {"CUR_STAGE_ID", "7"},
        {"HAS_USER_RESGROUP", "1"},
        {"STAGE_TIPS", "area"}},
       {}},
      {"no contest row",
       -1,
       0,
       "all",
       groups,
       {{"HAS_TRAINING", "0"},
        {"CUR_STAGE_ID", "7"},
        {"HAS_USER_RESGROUP", "1"},
        {"STAGE_TIPS", "area"}},
       {}},
      {"another city",
       1,
       0,
       "3302,330",
       groups,
       {{"HAS_TRAINING", "0"},
        {"CUR_STAGE_ID", "7"},
        {"HAS_USER_RESGROUP", "1"},
        {"STAGE_TIPS", "elsewhere"}},
       {}},
      {"no group of the grade",
       1,
       0,
       "",
       R"([{"id":4,"gradeIds":"g1"}])",
       {{"HAS_TRAINING", "0"},
        {"CUR_STAGE_ID", "7"},
        {"HAS_USER_RESGROUP", "0"},
        {"STAGE_TIPS", "area"}},
       {}},
      {"no list",
       1,
       0,
       "",
       "",
       {{"HAS_TRAINING", "0"},
        {"CUR_STAGE_ID", "7"},
        {"HAS_USER_RESGROUP", "1"},
        {"STAGE_TIPS", "area"}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Both tables are cleared so each case sees only its own contest and stage rows.
    seed("delete from ovt_activitylist; delete from ovt_activitystageinfo");
    // A status of -1 leaves the contest table empty for that case.
    if (c.status >= 0) addContest(7, c.status, c.activityType, c.cityId);
    addStageInfo(7, c.resGroupList, "area", "elsewhere");
    const LoopOutput page = renderLoop("main_trainingVelk.tpl", "stageId=7", "STAGE_RESGROUP");
    EXPECT_EQ(page.values, c.values);
    std::vector<std::string> urls;
    for (const Values& row : page.rows) urls.push_back(row.at("URL_IFM"));
    EXPECT_EQ(urls, c.urls);
  }

  // No stage row: empty tips. A failed read answers the empty text.
  seed("delete from ovt_activitystageinfo");
  // An empty query gives stage 0, which has no stage row, so STAGE_TIPS is empty.
  EXPECT_EQ(ProbeValues(render("main_trainingVelk.tpl", "")), (Values{{"HAS_TRAINING", "0"},
                                                                      {"CUR_STAGE_ID", "0"},
                                                                      {"HAS_USER_RESGROUP", "1"},
                                                                      {"STAGE_TIPS", ""}}));
  // With the stage table gone, the read fails and the page answers with the empty text.
  seed("drop table ovt_activitystageinfo");
  EXPECT_EQ(render("main_trainingVelk.tpl", "stageId=7"), "");
}

// --- The resources of a group.

class ContestGroupPageTest : public ContestTrainingPagesTest {
 protected:
  LoopOutput renderGroup(const std::string& query) {
    return renderLoop("main_trainingVelk_ifm.tpl", query, "UNIT_INFO");
  }
};

TEST_F(ContestGroupPageTest, ResourcesWithTheirPackagesPicturesAndScores) {
  openUserDatabase(7);
  addContest(7, 1, 0, "all", false, 42);
  // Resource 9 has an upper-case ending and a picture, 10 has no name, "s1" is a text id with no
  // path, and -3 is a negative id.
  addStageInfo(7, "[" +
                      Group(5, "组五", 1,
                            Resource("9", "Nine", "http://h/r/A01.ZIP", "http://img/p9.png") + "," +
                                Resource("10", "", "http://h/r/A02.zip") + "," +
                                Resource("\"s1\"", "Sync", "") + "," +
                                Resource("-3", "Minus", "http://h/r/A03.zip")) +
                      "]");
  // A __ovt__ file inside the folder marks A01's package as there; A02 has none, so it shows
  // none_zipfile.
  folder_.write("unit_zip_dl/AcitivityRes/A01/__ovt__", "");
  // Two rows for the same resource: the expected 87.0 shows the first row is the one used.
  addResult("a", -7, 42, 5, 9, 87);
  addResult("b", -7, 42, 5, 9, 60);   // a later row of the same resource
  // This row has type 6, another group, so it plays no part in group 5's rows.
  addResult("c", -7, 42, 6, 10, 50);  // another group

  LoopOutput page = renderGroup("stageId=7&groupId=5");
  // ACTIVITY_ID 42 comes from the contest row. REC_ID is 1 when a stage row was read (0 in the
  // unknown cases). NEED_SUBMIT and CAN_SUBMIT follow uploadAudio 1. GROUP_NORESULT is not set
  // because the group was found.
  EXPECT_EQ(page.values, (Values{{"REC_ID", "1"},
                                 {"NEED_SUBMIT", "1"},
                                 {"CAN_SUBMIT", "1"},
                                 {"HAS_SUBMIT", "0"},
                                 {"STAGE_ID", "7"},
                                 {"ACTIVITY_ID", "42"},
                                 {"RESGROUP_ID", "5"},
                                 {"RESGROUP_NAME", Ansi("组五")}}));
  // The picture's local path takes the file name of resImg under ../activity_img_dl, while
  // UNIT_HAS_PIC stays 0. The text id "s1" prints as UNIT_ID -1, and both it and -3 get the fixed
  // name [同步训练] and already_zipfile, even though -3 has a resName and no __ovt__ marker.
  const Rows expected = {
      {{"UNIT_ID", "9"},
       {"UNIT_TYPE", "1"},
       {"UNIT_NAME", "Nine"},
       {"UNIT_ZIPFILE", "http://h/r/A01.ZIP"},
       {"UNIT_HAS_PIC", "0"},
       {"UNIT_IMG_LOCAL", "../activity_img_dl/p9.png"},
       {"UNIT_IMG_WEB", "http://img/p9.png"},
       {"UNIT_ZIP_STATUS", "already_zipfile"},
       {"UNIT_DISP_SCORE0", "87.0"}},
      {{"UNIT_ID", "10"},
       {"UNIT_TYPE", "1"},
       {"UNIT_NAME", Ansi("[未命名]")},
       {"UNIT_ZIPFILE", "http://h/r/A02.zip"},
       {"UNIT_HAS_PIC", "0"},
       {"UNIT_IMG_LOCAL", ""},
       {"UNIT_IMG_WEB", ""},
       {"UNIT_ZIP_STATUS", "none_zipfile"},
       {"UNIT_DISP_SCORE0", ""},
       {"UNIT_DEFEN_STATUS", "none_defen"}},
      {{"UNIT_ID", "-1"},
       {"UNIT_TYPE", "1"},
       {"UNIT_NAME", Ansi("[同步训练]")},
       {"UNIT_ZIPFILE", ""},
       {"UNIT_HAS_PIC", "0"},
       {"UNIT_IMG_LOCAL", ""},
       {"UNIT_IMG_WEB", ""},
       {"UNIT_ZIP_STATUS", "already_zipfile"},
       {"UNIT_DISP_SCORE0", ""},
       {"UNIT_DEFEN_STATUS", "none_defen"}},
      {{"UNIT_ID", "-3"},
       {"UNIT_TYPE", "1"},
       {"UNIT_NAME", Ansi("[同步训练]")},
       {"UNIT_ZIPFILE", "http://h/r/A03.zip"},
       {"UNIT_HAS_PIC", "0"},
       {"UNIT_IMG_LOCAL", ""},
       {"UNIT_IMG_WEB", ""},
       {"UNIT_ZIP_STATUS", "already_zipfile"},
       {"UNIT_DISP_SCORE0", ""},
       {"UNIT_DEFEN_STATUS", "none_defen"}},
  };
  EXPECT_EQ(page.rows, expected);

  // Submitted: every package counts as there, no score is shown.
  addResult("d", -7, 42, 5, 11, 40, true);
  page = renderGroup("stageId=7&groupId=5");
  EXPECT_EQ(page.values["HAS_SUBMIT"], "1");
  ASSERT_EQ(page.rows.size(), 4u);
  for (Values& row : page.rows) {
    SCOPED_TRACE(row["UNIT_ID"]);
    EXPECT_EQ(row["UNIT_ZIP_STATUS"], "already_zipfile");
    EXPECT_EQ(row["UNIT_DISP_SCORE0"], "");
    EXPECT_EQ(row["UNIT_DEFEN_STATUS"], "none_defen");
  }
}

TEST_F(ContestGroupPageTest, GroupsThatDoNotUploadReadNoResults) {
  testsupport::SqlTrace trace;
  openUserDatabase(7);
  // uploadAudio 0 while a ready result exists, to show it is not even looked up.
  addStageInfo(7, "[" + Group(5, "G", 0, Resource("9", "Nine", "A01.zip")) + "]");
  addResult("a", -7, 3, 5, 9, 87, true);
  trace.clear();
  LoopOutput page = renderGroup("stageId=7&groupId=5");
  EXPECT_EQ(page.values["NEED_SUBMIT"], "0");
  EXPECT_EQ(page.values["CAN_SUBMIT"], "0");
  EXPECT_EQ(page.values["HAS_SUBMIT"], "0");
  // With no contest row the activity id falls back to -1.
  EXPECT_EQ(page.values["ACTIVITY_ID"], "-1");  // no contest row
  ASSERT_EQ(page.rows.size(), 1u);
  // A01 has no folder or __ovt__ marker here, so the package counts as missing.
  EXPECT_EQ(page.rows[0]["UNIT_ZIP_STATUS"], "none_zipfile");
  EXPECT_EQ(page.rows[0]["UNIT_DEFEN_STATUS"], "none_defen");
  for (const std::string& statement : trace.statements()) {
    EXPECT_EQ(statement.find("ovt_resultlist"), std::string::npos) << statement;
  }
}

TEST_F(ContestGroupPageTest, UnknownGroupsAndFailedReads) {
  const Values unknown = {
      {"REC_ID", "0"},      {"NEED_SUBMIT", "0"},  {"CAN_SUBMIT", "0"},
      {"HAS_SUBMIT", "0"},  {"STAGE_ID", "7"},     {"ACTIVITY_ID", "-1"},
      {"RESGROUP_ID", "6"}, {"RESGROUP_NAME", ""}, {"GROUP_NORESULT", "noresult"}};
  // Nobody logged in, and no stage row.
  LoopOutput page = renderGroup("stageId=7&groupId=6");
  EXPECT_EQ(page.values, unknown);
  openUserDatabase(7);
  page = renderGroup("stageId=7&groupId=6");
  EXPECT_EQ(page.values, unknown);

  // A stage row without the group: an empty UNIT_INFO.
  addStageInfo(7, "[" + Group(5, "G", 1, Resource("9", "Nine", "A01.zip")) + "]");
  page = renderGroup("stageId=7&groupId=6");
  Values withRecord = unknown;
  withRecord["REC_ID"] = "1";
  EXPECT_EQ(page.values, withRecord);
  EXPECT_TRUE(page.rows.empty());

  // A failing read renders what came before it: nothing of the stage row, nor its group.
  seed("drop table ovt_activitylist");
  page = renderGroup("stageId=7&groupId=5");
  EXPECT_FALSE(page.loopPrinted);
  // REC_ID stays 0 although the stage row holds group 5, so the contest table is read before the
  // stage row, and a failure there ends the gathering.
  EXPECT_EQ(page.values, (Values{{"REC_ID", "0"},
                                 {"NEED_SUBMIT", "0"},
                                 {"CAN_SUBMIT", "0"},
                                 {"HAS_SUBMIT", "0"},
                                 {"STAGE_ID", "7"},
                                 {"ACTIVITY_ID", "-1"},
                                 {"RESGROUP_ID", "5"},
                                 {"RESGROUP_NAME", ""},
                                 {"GROUP_NORESULT", "noresult"}}));
}

}  // namespace contest_training_pages_test
}  // namespace pages
