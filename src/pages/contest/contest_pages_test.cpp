/*
 * Drives the four contest pages through probe templates that print each variable as NAME=[value],
 * with rows seeded by SQL into a user database. The fixture writes the templates and sets the
 * user's city and grade. Each test opens the database when it needs a user, seeds contest and
 * stage-info rows through addStage and addStageInfo, renders, and reads values back with
 * ProbeValue, ProbeRows and listed. The trace test checks the exact statements of both city
 * passes. The other tests check order, join flags, year bounds, action rules and the empty answer
 * on a failed read.
 */
#include "pages/contest/contest_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/text.h"
#include "db/sql_text.h"
#include "pages/homework_page_fixture.h"
#include "tests/support/page_fixture.h"
#include "tests/support/sql_trace.h"

// A namespace of its own: the folder's test files are compiled together in batches.
namespace pages {
namespace contest_pages_test {

// These are the cells each STAGE_INFO row of the probe prints, in this order. ListRowShowsTheStage
// expects exactly this sequence.
const std::vector<std::string> kListCells = {
    "STAGE_ID",       "STAGE_STATUS",    "STAGE_STATUSDESC", "STAGE_NAME",
    "STAGE_ORGANIZER", "STAGE_TIMELINE", "STAGE_IS_HOT",     "STAGE_HAS_PIC",
    "STAGE_IMG_LOCAL", "STAGE_IMG_WEB",  "STAGE_COULD_JOIN", "STAGE_IS_JOINED"};

// The detail variables in print order. The whole-page expectations below follow this order, and
// variables a render never sets are left out of its output.
const std::vector<std::string> kDetailVariables = {
    "STAGE_HAS_PIC",  "STAGE_IMG_LOCAL",   "STAGE_IMG_WEB",    "STAGE_STATUS",
    "STAGE_STATUSDESC", "STAGE_NAME",      "STAGE_ORGANIZER",  "STAGE_TIMELINE",
    "STAGE_STAGEDESC", "STAGE_IS_HOT",     "STATE_BELONG_TYPE", "STAGE_IS_JOINED",
    "ACTION_ONE_TITLE", "ACTION_ONE_URL",  "ACTION_TWO_TITLE", "ACTION_TWO_URL",
    "STAGE_ID"};

// Milliseconds since 1970 of a 14-digit local time, as the contest tables store them.
std::string Millis(const std::string& dateTime14) {
  // The parse result is not checked, so a malformed text gives seconds 0 and therefore "0". For
  // 2017 times the result has 13 digits, which the history bounds' text comparison relies on.
  int64_t seconds = 0;
  core::ParseDateTime14(dateTime14, seconds);
  return std::to_string(seconds * 1000);
}

// One row of a contest table; texts in UTF-8.
struct Stage {
  // Braced initializers fill stageId, cityId, status, activityType and belongType in that order,
  // so {4, "3301", 1, 0, 1} has belongType 1.
  int stageId;
  // The defaults describe a stage the user could join: "all" passes the city check, status 1 is
  // open, and activityType 0 is joined from the list.
  std::string cityId = "all";
  int status = 1;
  int activityType = 0;
  int belongType = 0;
  bool isJoined = false;
  // This end time falls inside 2017, so the history page lists the stage under filterYear 2017.
  std::string endTime = Millis("20170315120000");
  std::string img = "";
  std::string url = "http://contest.test/enter";
};

// A resource-group list with one group of the grade codes.
std::string GroupFor(const std::string& gradeIds) {
  // gradeIds goes in unescaped, so callers pass only plain grade codes.
  return "[{\"id\":1,\"name\":\"group\",\"gradeIds\":\"" + gradeIds + "\",\"resList\":[]}]";
}

class ContestPagesTest : public testsupport::PageFixture {
 protected:
  ContestPagesTest() {
    writeProbe("content_contestlist.tpl", {"BELONG_TYPE", "CUR_STAGE_ID"},
               {{"STAGE_INFO", kListCells}});
    writeProbe("content_contestlist_history.tpl", {"FILTER_YEAR", "BELONG_TYPE", "CUR_STAGE_ID"},
               {{"STAGE_INFO", kListCells}});
    writeProbe("content_contestdetail.tpl", kDetailVariables);
    writeProbe("content_contestdetail_history.tpl", kDetailVariables);
    // City 3301 is the own city of the list passes. The grade is set through Ansi(), and the cases
    // below show 四年级 matching code g4.
    engine_.setCurUserCityId("3301");
    engine_.setCurUserGradeName(Ansi("四年级"));
  }

  void addStage(const std::string& table, const Stage& stage) {
    // Texts the test chooses go through SqlTextLiteral. The name, statusDesc '进行中', isHot 1 and
    // startTime 2017-03-01 10:00 are fixed, which is why every timeline reads
    // 2017.03.1-2017.03.15.
    seed("insert into " + table +
         " (stageId, activityId, cityId, name, description, img, startTime, endTime, "
         "activityType, status, statusDesc, isHome, isHot, url, organizer, belongType, isJoined) "
         "values (" +
         std::to_string(stage.stageId) + ", 90, " + sql::SqlTextLiteral(stage.cityId) +
         ", '比赛" + std::to_string(stage.stageId) + "', 'about', " +
         sql::SqlTextLiteral(stage.img) + ", " + sql::SqlTextLiteral(Millis("20170301100000")) +
         ", " + sql::SqlTextLiteral(stage.endTime) + ", " + std::to_string(stage.activityType) +
         ", " + std::to_string(stage.status) + ", '进行中', 0, 1, " +
         sql::SqlTextLiteral(stage.url) + ", 'Org', " + std::to_string(stage.belongType) + ", " +
         (stage.isJoined ? "1" : "0") + ")");
  }
  void addCurrent(const Stage& stage) { addStage("ovt_activitylist", stage); }
  void addPast(const Stage& stage) { addStage("ovt_activityhistorylist", stage); }
  void addStageInfo(int stageId, const std::string& resGroupList,
                    const std::string& actions = "'Go', 'http://a/1', 'More', 'http://a/2'") {
    // actions is pasted into the SQL as it stands, so a case can pass NULL for those columns.
    seed("insert into ovt_activitystageinfo (stageId, name, actionOneTitle, actionOneUrl, "
         "actionTwoTitle, actionTwoUrl, resGroupList) values (" +
         std::to_string(stageId) + ", 'stage', " + actions + ", " +
         sql::SqlTextLiteral(resGroupList) + ")");
  }

  // The values of one cell in the rows of STAGE_INFO, in list order.
  std::vector<std::string> listed(const std::string& page, const std::string& cell) {
    std::vector<std::string> values;
    for (const std::string& row : ProbeRows(page, "STAGE_INFO")) {
      // Cells a row lacks show as "(unset)", so a missing value differs from an empty one.
      values.push_back(ProbeValue(row, cell).value_or("(unset)"));
    }
    return values;
  }
};

using Ids = std::vector<std::string>;

TEST_F(ContestPagesTest, ListRunsBothCityPassesWithTheCityAsALiteral) {
  testsupport::SqlTrace trace;  // before the database opens, so that its statements are seen
  openUserDatabase(7);
  const struct {
    const char* page;
    const char* city;
    std::vector<std::string> statements;
  } cases[] = {
      {"content_contestlist.tpl",
       "3301",
       {"select * from ovt_activitylist  where belongType == 0  AND cityId == '3301'  order by  "
        "_ID ASC",
        "select * from ovt_activitylist  where belongType == 0  AND cityId != '3301'  order by  "
        "_ID ASC"}},
      {"content_contestlist.tpl",
       "33'01",
       {"select * from ovt_activitylist  where belongType == 0  AND cityId == '33''01'  order "
        "by  _ID ASC",
        "select * from ovt_activitylist  where belongType == 0  AND cityId != '33''01'  order "
        "by  _ID ASC"}},
      {"content_contestlist_history.tpl",
       "33'01",
       {"select * from ovt_activityhistorylist  where belongType == 0 AND cityId == '33''01'  "
        "and endTime >= '1483200000'  and endTime < '1514736000'  order by  endTime DESC",
        "select * from ovt_activityhistorylist  where belongType == 0 AND cityId != '33''01'  "
        "and endTime >= '1483200000'  and endTime < '1514736000'  order by  endTime DESC"}},
  };
  // The double spaces and the quote doubled in '33''01' are matched exactly. The history bounds
  // are YearStart(2017) and YearStart(2018) in seconds for the test's zone.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + c.city);
    engine_.setCurUserCityId(c.city);
    trace.clear();
    const std::string page = render(c.page, "belongType=0&filterYear=2017");
    // No rows were seeded, so no row sets curStageId and it stays -1.
    EXPECT_EQ(ProbeValue(page, "CUR_STAGE_ID"), "-1");
    EXPECT_EQ(trace.statements(), c.statements);
  }
}

TEST_F(ContestPagesTest, ListShowsTheOwnCityFirst) {
  openUserDatabase(7);
  // Stages 2 and 3 come from the own-city pass and stage 1 from the second pass, each pass in _ID
  // order. So stage 2 leads and becomes CUR_STAGE_ID.
  addCurrent({1, "all"});
  addCurrent({2, "3301"});
  addCurrent({3, "3301"});
  addCurrent({4, "3301", 1, 0, 1});  // another belong type
  for (int stageId : {1, 2, 3}) addStageInfo(stageId, GroupFor("g4"));

  std::string page = render("content_contestlist.tpl", "belongType=0");
  EXPECT_EQ(listed(page, "STAGE_ID"), (Ids{"2", "3", "1"}));
  EXPECT_EQ(ProbeValue(page, "CUR_STAGE_ID"), "2");
  EXPECT_EQ(ProbeValue(page, "BELONG_TYPE"), "0");

  // "3301" is no city of a user of 330: listed in the second pass, not to be joined.
  engine_.setCurUserCityId("330");
  // For city 330 the first pass finds nothing. CityAdmits does not take "3301" for "330", so only
  // stage 1 ("all") can be joined.
  page = render("content_contestlist.tpl", "belongType=0");
  EXPECT_EQ(listed(page, "STAGE_ID"), (Ids{"1", "2", "3"}));
  EXPECT_EQ(listed(page, "STAGE_COULD_JOIN"), (Ids{"1", "0", "0"}));
  EXPECT_EQ(ProbeValue(page, "CUR_STAGE_ID"), "1");

  // Stage 4 has no stage-info row yet is still listed, because only the join check depends on that
  // row.
  page = render("content_contestlist.tpl", "belongType=1");
  EXPECT_EQ(listed(page, "STAGE_ID"), (Ids{"4"}));
  EXPECT_EQ(ProbeValue(page, "BELONG_TYPE"), "1");
}

TEST_F(ContestPagesTest, ListWithoutUserHasNoStages) {
  // No user database is open, so STAGE_INFO is never set. The page still renders rather than
  // answering "".
  const std::string page = render("content_contestlist.tpl", "belongType=1");
  EXPECT_EQ(ProbeValue(page, "BELONG_TYPE"), "1");
  EXPECT_EQ(ProbeValue(page, "CUR_STAGE_ID"), "-1");
  EXPECT_EQ(page.find("STAGE_INFO"), std::string::npos);
}

TEST_F(ContestPagesTest, ListRowShowsTheStage) {
  openUserDatabase(7);
  Stage stage{5, "3301"};
  // This is a relative img with no file in activity_img_dl. HAS_PIC stays 0, the local address
  // takes the file name, and the web address prefixes the test server.
  stage.img = "pic/a.png";
  addCurrent(stage);
  addStageInfo(5, GroupFor("g4"));
  // Without a query, belongType is 0.
  const std::vector<std::string> rows =
      ProbeRows(render("content_contestlist.tpl"), "STAGE_INFO");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], "STAGE_ID=[5]\nSTAGE_STATUS=[1]\nSTAGE_STATUSDESC=[" + Ansi("进行中") +
                         "]\nSTAGE_NAME=[" + Ansi("比赛5") +
                         "]\nSTAGE_ORGANIZER=[Org]\nSTAGE_TIMELINE=[2017.03.1-2017.03.15]\n"
                         "STAGE_IS_HOT=[1]\nSTAGE_HAS_PIC=[0]\n"
                         "STAGE_IMG_LOCAL=[../activity_img_dl/a.png]\n"
                         "STAGE_IMG_WEB=[" +
                         std::string(testsupport::kPageTestServerUrl) +
                         "pic/a.png]\nSTAGE_COULD_JOIN=[1]\nSTAGE_IS_JOINED=[0]\n");
}

TEST_F(ContestPagesTest, CouldJoinStageNeedsAnOpenContestTheCityAndTheGrade) {
  openUserDatabase(7);
  // City 3302 must match a whole piece of cityId. "3301,,33020" has no such piece, while an empty
  // list admits the user.
  engine_.setCurUserCityId("3302");
  const std::string g4 = GroupFor("g3,g4");
  // The cases show 高一 matching code g10 but not g1, and an empty grade code matching nothing, even
  // in a list of empty pieces. A joined stage reports 0 even though it could be joined.
  const struct {
    const char* name;
    int status;
    int activityType;
    std::string cityId;
    std::string grade;  // UTF-8
    std::optional<std::string> resGroupList;
    bool isJoined;
    const char* couldJoin;
  } cases[] = {
      {"open to the user", 1, 0, "3301,3302", "四年级", g4, false, "1"},
      {"joined already", 1, 0, "3301,3302", "四年级", g4, true, "0"},
      {"pieces compare whole", 1, 0, "3301,3302", "高一", GroupFor("g1"), false, "0"},
      {"code g10", 1, 0, "3301,3302", "高一", GroupFor("g1,g10"), false, "1"},
      {"no grade code", 1, 0, "3301,3302", "", GroupFor(","), false, "0"},
      {"not open", 2, 0, "3301,3302", "四年级", g4, false, "0"},
      {"not joined from the list", 1, 1, "3301,3302", "四年级", g4, false, "0"},
      {"other cities", 1, 0, "3301,,33020", "四年级", g4, false, "0"},
      {"empty city list", 1, 0, "", "四年级", g4, false, "1"},
      {"no stage row", 1, 0, "all", "四年级", std::nullopt, false, "0"},
      {"no groups", 1, 0, "all", "四年级", "", false, "0"},
      {"no array", 1, 0, "all", "四年级", "{\"id\":1,\"gradeIds\":\"g4\"}", false, "0"},
      {"broken text", 1, 0, "all", "四年级", "[{\"id\":1,\"gradeIds\":\"g4\"", false, "0"},
      {"groups without gradeIds or integer id are passed over", 1, 0, "all", "四年级",
       "[{\"id\":1},{\"id\":2,\"gradeIds\":7},{\"id\":\"3\",\"gradeIds\":\"g4\"},"
       "{\"id\":4,\"gradeIds\":\"g4\"}]",
       false, "1"},
      {"only such groups", 1, 0, "all", "四年级",
       "[{\"id\":1},{\"id\":1.5,\"gradeIds\":\"g4\"},7]", false, "0"},
      // 乗 is 0x81 0x5C in the ANSI code page: the list must be parsed before conversion.
      {"texts with a backslash byte", 1, 0, "all", "四年级",
       "[{\"id\":1,\"name\":\"乗\",\"gradeIds\":\"g4\"}]", false, "1"},
  };
  // Each case starts from empty contest tables and a single stage 8 with c.cityId as its city
  // list, so the page lists exactly one row.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seed("delete from ovt_activitylist; delete from ovt_activitystageinfo");
    engine_.setCurUserGradeName(Ansi(c.grade));
    Stage stage{8, c.cityId, c.status, c.activityType};
    stage.isJoined = c.isJoined;
    addCurrent(stage);
    // Without a stage-info row, couldJoinStage reads an empty resGroupList, which yields no
    // groups.
    if (c.resGroupList) addStageInfo(8, *c.resGroupList);
    const std::string page = render("content_contestlist.tpl");
    EXPECT_EQ(listed(page, "STAGE_COULD_JOIN"), (Ids{c.couldJoin}));
    // STAGE_IS_JOINED follows the row alone, whatever the join check answers.
    EXPECT_EQ(listed(page, "STAGE_IS_JOINED"), (Ids{c.isJoined ? "1" : "0"}));
  }
}

TEST_F(ContestPagesTest, ListAnswersEmptyWhenAReadFails) {
  openUserDatabase(7);
  addCurrent({1, "3301"});
  // Dropping the table makes couldJoinStage throw inside the read, which fails the whole render.
  seed("drop table ovt_activitystageinfo");
  EXPECT_EQ(render("content_contestlist.tpl"), "");
}

TEST_F(ContestPagesTest, HistoryListsTheStagesThatEndedInTheYear) {
  openUserDatabase(7);
  const auto ended = [](int stageId, const std::string& cityId, const char* when) {
    Stage stage{stageId, cityId};
    stage.endTime = Millis(when);
    return stage;
  };
  // The bounds are 2017-01-01 00:00, inclusive, and 2018-01-01 00:00, exclusive. Stage 1 misses by
  // a second, stage 2 sits on the lower bound and stage 5 on the upper. As texts, "1483199999000"
  // sorts below "1483200000", and "1514736000000" sorts above "1514736000", since a longer text
  // with the same start sorts after it.
  addPast(ended(1, "all", "20161231235959"));
  addPast(ended(2, "all", "20170101000000"));
  addPast(ended(3, "all", "20171230120000"));
  addPast(ended(4, "all", "20171231120000"));
  addPast(ended(5, "all", "20180101000000"));
  addPast(ended(6, "3301", "20170601000000"));
  addCurrent(ended(7, "3301", "20170601000000"));  // current contests are not past ones
  // Stage 6 comes first from the own-city pass, and the others follow by endTime descending.
  const Ids ids = {"6", "4", "3", "2"};

  std::string page = render("content_contestlist_history.tpl", "filterYear=2017");
  EXPECT_EQ(listed(page, "STAGE_ID"), ids);
  EXPECT_EQ(ProbeValue(page, "FILTER_YEAR"), "2017");
  EXPECT_EQ(ProbeValue(page, "CUR_STAGE_ID"), "6");
  // The history rows carry neither a status nor a join check.
  EXPECT_EQ(listed(page, "STAGE_STATUS"), Ids(4, "(unset)"));
  EXPECT_EQ(listed(page, "STAGE_COULD_JOIN"), Ids(4, "(unset)"));

  // With filterYear empty the year comes from the clock, which setNow puts in 2017.
  setNow("20170615080000");
  page = render("content_contestlist_history.tpl", "filterYear=");
  EXPECT_EQ(listed(page, "STAGE_ID"), ids);
  EXPECT_EQ(ProbeValue(page, "FILTER_YEAR"), "2017");

  // Stage 5, excluded above by the upper bound, is the only stage ending in 2018.
  page = render("content_contestlist_history.tpl", "filterYear=2018");
  EXPECT_EQ(listed(page, "STAGE_ID"), (Ids{"5"}));
  EXPECT_EQ(ProbeValue(page, "CUR_STAGE_ID"), "5");
}

TEST_F(ContestPagesTest, HistoryWithoutUserStillGivesTheYear) {
  // The year is worked out before the read, so it is set even with nobody logged in.
  setNow("20190301080000");
  const std::string page = render("content_contestlist_history.tpl", "belongType=1");
  EXPECT_EQ(ProbeValue(page, "FILTER_YEAR"), "2019");
  EXPECT_EQ(ProbeValue(page, "BELONG_TYPE"), "1");
  EXPECT_EQ(ProbeValue(page, "CUR_STAGE_ID"), "-1");
  EXPECT_EQ(page.find("STAGE_INFO"), std::string::npos);
}

// --- Detail pages.

TEST_F(ContestPagesTest, DetailShowsTheStageAndItsActions) {
  openUserDatabase(7);
  Stage open{3, "all"};
  // This is a full address whose file is present under activity_img_dl. HAS_PIC is 1, the local
  // address uses the file name, and the web address stays empty.
  open.img = "http://cdn.test/s/c3.png";
  addCurrent(open);
  addStageInfo(3, "[]");
  // The bytes are written so that the cached picture exists under that name.
  folder_.write("activity_img_dl/c3.png", std::string("\x89PNG\r\n\x1a\n", 8));

  // Variables appear in kDetailVariables order, including STAGE_STATUS, which only the
  // current-contest detail sets.
  EXPECT_EQ(render("content_contestdetail.tpl", "stageId=3"),
            testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi) +
                "STAGE_HAS_PIC=[1]\nSTAGE_IMG_LOCAL=[../activity_img_dl/c3.png]\n"
                "STAGE_IMG_WEB=[]\nSTAGE_STATUS=[1]\nSTAGE_STATUSDESC=[" +
                Ansi("进行中") + "]\nSTAGE_NAME=[" + Ansi("比赛3") +
                "]\nSTAGE_ORGANIZER=[Org]\nSTAGE_TIMELINE=[2017.03.1-2017.03.15]\n"
                "STAGE_STAGEDESC=[about]\nSTAGE_IS_HOT=[1]\nSTATE_BELONG_TYPE=[0]\n"
                "STAGE_IS_JOINED=[0]\nACTION_ONE_TITLE=[Go]\nACTION_ONE_URL=[http://a/1]\n"
                "ACTION_TWO_TITLE=[More]\nACTION_TWO_URL=[http://a/2]\nSTAGE_ID=[3]\n");
}

TEST_F(ContestPagesTest, DetailActionRule) {
  openUserDatabase(7);
  addCurrent({1, "all", 1, 0});
  addStageInfo(1, "[]");
  addCurrent({2, "all", 1, 1});
  addStageInfo(2, "[]");
  addStageInfo(3, "[]");  // a stage row without contest row
  addCurrent({4, "all", 1, 1});
  addStageInfo(4, "[]", "'Go', NULL, NULL, NULL");
  addCurrent({5, "all", 1, 0});  // a contest row without stage row

  const struct {
    const char* query;
    const char* oneTitle;
    const char* oneUrl;
    const char* twoTitle;
    const char* twoUrl;
    bool hasRow;
  } cases[] = {
      {"stageId=1", "Go", "http://a/1", "More", "http://a/2", true},
      {"stageId=2", "Go", "http://contest.test/enter", "", "", true},
      {"stageId=3", "Go", "", "", "", false},
      {"stageId=4", "Go", "http://contest.test/enter", "", "", true},
      {"stageId=5", "", "", "", "", true},
  };
  // Stage 1 is type 0 and keeps its own actions. Stages 2 and 4 are type 1, so ACTION_ONE_URL
  // becomes the contest url and the second action is cleared while the first title stays. Stage 3
  // has no contest row, so it falls back to type 1 with an empty url. Stage 5 has no stage row and
  // so gets no actions.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const std::string page = render("content_contestdetail.tpl", c.query);
    EXPECT_EQ(ProbeValue(page, "ACTION_ONE_TITLE"), c.oneTitle);
    EXPECT_EQ(ProbeValue(page, "ACTION_ONE_URL"), c.oneUrl);
    EXPECT_EQ(ProbeValue(page, "ACTION_TWO_TITLE"), c.twoTitle);
    EXPECT_EQ(ProbeValue(page, "ACTION_TWO_URL"), c.twoUrl);
    EXPECT_EQ(ProbeValue(page, "STAGE_NAME").has_value(), c.hasRow);
    // No stage has img set, so the picture keeps the defaults set before the read.
    EXPECT_EQ(ProbeValue(page, "STAGE_HAS_PIC"), "0");
    EXPECT_EQ(ProbeValue(page, "STAGE_IMG_LOCAL"), "");
  }
}

TEST_F(ContestPagesTest, DetailStageIds) {
  openUserDatabase(7);
  addCurrent({0, "all"});
  // A negative stageId answers "" before any read.
  EXPECT_EQ(render("content_contestdetail.tpl", "stageId=-1"), "");
  EXPECT_EQ(render("content_contestdetail_history.tpl", "stageId=-1"), "");

  // With no stageId in the query it counts as 0, and stage 0 is found like any other.
  const std::string page = render("content_contestdetail.tpl");
  EXPECT_EQ(ProbeValue(page, "STAGE_ID"), "0");
  EXPECT_EQ(ProbeValue(page, "STAGE_NAME"), Ansi("比赛0"));
}

TEST_F(ContestPagesTest, DetailHistoryReadsPastContestsOnly) {
  openUserDatabase(7);
  Stage current{1, "all"};
  current.url = "http://current.test/";
  addCurrent(current);
  addStageInfo(1, "[]");
  // Status 3, activityType 0, belongType 1: type 0 keeps the second action, and the history detail
  // sets no STAGE_STATUS.
  Stage past{2, "all", 3, 0, 1};
  past.isJoined = true;
  addPast(past);
  addStageInfo(2, "[]");

  // Stage 1 exists only among current contests, which this page never reads.
  std::string page = render("content_contestdetail_history.tpl", "stageId=1");
  EXPECT_FALSE(ProbeValue(page, "STAGE_NAME"));
  EXPECT_EQ(ProbeValue(page, "ACTION_ONE_URL"), "");  // no row: type 1 without address

  page = render("content_contestdetail_history.tpl", "stageId=2");
  EXPECT_EQ(ProbeValue(page, "STAGE_NAME"), Ansi("比赛2"));
  EXPECT_FALSE(ProbeValue(page, "STAGE_STATUS"));
  EXPECT_EQ(ProbeValue(page, "STATE_BELONG_TYPE"), "1");
  EXPECT_EQ(ProbeValue(page, "STAGE_IS_JOINED"), "1");
  EXPECT_EQ(ProbeValue(page, "ACTION_TWO_URL"), "http://a/2");
}

TEST_F(ContestPagesTest, DetailWithoutUserGivesDefaults) {
  // Without a user, only the picture defaults, the four action variables and STAGE_ID are set, and
  // the contest fields are missing.
  EXPECT_EQ(render("content_contestdetail.tpl", "stageId=4"),
            testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi) +
                "STAGE_HAS_PIC=[0]\nSTAGE_IMG_LOCAL=[]\nSTAGE_IMG_WEB=[]\n"
                "ACTION_ONE_TITLE=[]\nACTION_ONE_URL=[]\nACTION_TWO_TITLE=[]\n"
                "ACTION_TWO_URL=[]\nSTAGE_ID=[4]\n");
}

TEST_F(ContestPagesTest, DetailAnswersEmptyWhenAReadFails) {
  openUserDatabase(7);
  addCurrent({1, "all"});
  addPast({1, "all"});
  // The detail reads ovt_activitystageinfo after the contest row, so the missing table fails both
  // details.
  seed("drop table ovt_activitystageinfo");
  EXPECT_EQ(render("content_contestdetail.tpl", "stageId=1"), "");
  EXPECT_EQ(render("content_contestdetail_history.tpl", "stageId=1"), "");
}

}  // namespace contest_pages_test
}  // namespace pages
