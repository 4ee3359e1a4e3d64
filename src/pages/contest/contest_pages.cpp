#include "pages/contest/contest_pages.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "core/running_engine.h"
#include "core/text.h"
#include "db/schema.h"
#include "db/sql_text.h"
#include "db/table.h"
#include "pages/base/cached_pictures.h"
#include "pages/base/grade_names.h"
#include "pages/base/page_request.h"
#include "pages/contest/contest_rules.h"

namespace pages {
namespace {

// The contest table a page reads: current or past contests. Both have one column layout.
struct ContestTable {
  const char* name;
  sql::TableDefinition definition;
  bool current;  // ovt_activitylist: the stages carry a status the pages show
};

constexpr ContestTable kCurrentContests = {"ovt_activitylist", sql::kOvtActivityList, true};
constexpr ContestTable kPastContests = {"ovt_activityhistorylist", sql::kOvtActivityHistoryList,
                                        false};

// "2017.03.1-2017.03.15": the local dates of the stored start and end milliseconds.
std::string TimeSpan(const PageRow& row) {
  return core::FormatMillisDate(row.stored("startTime")) + "-" +
         core::FormatMillisDate(row.stored("endTime"));
}

// The cells both lists set for a stage. Contest texts are the service's own and go in as they
// are.
tmpl::Row StageCells(const PageRow& row) {
  tmpl::Row cells;
  cells["STAGE_ID"] = row.int32("stageId");
  cells["STAGE_STATUSDESC"] = row.text("statusDesc");
  cells["STAGE_NAME"] = row.text("name");
  cells["STAGE_ORGANIZER"] = row.text("organizer");
  cells["STAGE_TIMELINE"] = TimeSpan(row);
  cells["STAGE_IS_HOT"] = row.flag("isHot");
  SetPictureCells(cells, "STAGE", DescribeCachedPicture(PictureFolder::kContest, row.text("img")));
  cells["STAGE_IS_JOINED"] = row.flag("isJoined");
  return cells;
}

// The select of a list's two passes, own city first: head, the city condition of the pass and
// the user's city, a blank, tail.
struct ListSelect {
  std::string head;
  const char* ownCity;      // the condition of the first pass, up to the city's literal
  const char* otherCities;  // the same for the second pass
  std::string tail;
};

// Runs both passes of select on table and answers the rows in list order, setting curStageId
// from the first; rowCells builds each row's cells. The city enters as a text literal, so no
// city id can end it early. Throws sql::Exception.
template <typename RowCells>
tmpl::Rows ListStages(const PageRequest& request, sql::Table& table, const ListSelect& select,
                      int& curStageId, RowCells&& rowCells) {
  const std::string city = sql::SqlTextLiteral(UserCityId(request));
  tmpl::Rows rows;
  for (const char* condition : {select.ownCity, select.otherCities}) {
    table.query(select.head + condition + city + " " + select.tail);
    for (const PageRow& row : request.rows(table)) {
      if (rows.empty()) curStageId = row.int32("stageId");
      rows.push_back(rowCells(row));
    }
  }
  return rows;
}

// Seconds since 1970 of 1 January of year, 00:00 local time; -1 when the year has no such
// time (it then bounds no stored end time, since "-" sorts before every digit).
int64_t YearStart(int64_t year) {
  if (year - 1900 < INT_MIN || year - 1900 > INT_MAX) return -1;
  std::tm tm{};
  tm.tm_year = static_cast<int>(year - 1900);
  tm.tm_mday = 1;
  tm.tm_isdst = -1;  // whatever the zone's rule is on that day
  return static_cast<int64_t>(std::mktime(&tm));
}

// The local calendar year of now.
int CurrentYear(const PageRequest& request) {
  const std::string now14 = core::LocalDateTime14(request.now());
  return now14.size() > 10 ? std::atoi(now14.substr(0, now14.size() - 10).c_str()) : 0;
}

// The detail page of a stage of table.
std::string RenderDetail(const PageModel& page, const std::string& query, ContestTable table) {
  PageRequest request(page, query);
  const int stageId = request.queryNumber("stageId");
  if (stageId < 0) return "";  // the template file is read only by output()

  std::string actionOneTitle, actionOneUrl, actionTwoTitle, actionTwoUrl;
  SetPictureParams(request, "STAGE", CachedPicture{});
  const DbRead read = request.readUser([&](sql::Handle db) {
    sql::Table contests(db, table.name, table.definition);
    contests.open(StageCondition(stageId));
    int activityType = 1;  // a stage without contest row follows the rule of type 1
    std::string url;
    if (const std::optional<PageRow> row = request.firstRow(contests)) {
      activityType = row->int32("activityType");
      url = row->text("url");
      if (table.current) request.param("STAGE_STATUS") = row->int32("status");
      request.param("STAGE_STATUSDESC") = row->text("statusDesc");
      request.param("STAGE_NAME") = row->text("name");
      request.param("STAGE_ORGANIZER") = row->text("organizer");
      request.param("STAGE_TIMELINE") = TimeSpan(*row);
      request.param("STAGE_STAGEDESC") = row->text("description");
      request.param("STAGE_IS_HOT") = row->flag("isHot");
      request.param("STATE_BELONG_TYPE") = row->int32("belongType");
      request.param("STAGE_IS_JOINED") = row->flag("isJoined");
      const std::string img = row->text("img");
      if (!img.empty()) {
        const CachedPicture picture = DescribeCachedPicture(PictureFolder::kContest, img);
        SetPictureParams(request, "STAGE", picture);
      }
    }
    sql::Table stages(db, "ovt_activitystageinfo", sql::kOvtActivityStageInfo);
    stages.open(StageCondition(stageId));
    if (const std::optional<PageRow> stage = request.firstRow(stages)) {
      actionOneTitle = stage->text("actionOneTitle");
      actionOneUrl = stage->text("actionOneUrl");
      actionTwoTitle = stage->text("actionTwoTitle");
      actionTwoUrl = stage->text("actionTwoUrl");
    }
    // A contest of type 1 is entered at its own address; it offers no second action.
    if (activityType == 1) {
      actionOneUrl = url;
      actionTwoTitle.clear();
      actionTwoUrl.clear();
    }
  });
  if (read == DbRead::kFailed) return "";
  request.param("ACTION_ONE_URL") = actionOneUrl;
  request.param("ACTION_TWO_URL") = actionTwoUrl;
  request.param("ACTION_ONE_TITLE") = actionOneTitle;
  request.param("ACTION_TWO_TITLE") = actionTwoTitle;
  request.param("STAGE_ID") = stageId;
  return request.output();
}

}  // namespace

bool ContentContestListPage::couldJoinStage(const PageRequest& request, sql::Handle db, int stageId,
                                            int status, const std::string& cityIds,
                                            int activityType) {
  const std::string gradeCode = GradeCode(request.engine().getCurUserGradeName());
  sql::Table stages(db, "ovt_activitystageinfo", sql::kOvtActivityStageInfo);
  stages.open(StageCondition(stageId));
  const std::optional<PageRow> stage = request.firstRow(stages);
  if (activityType != 0 || status != 1) return false;
  if (!CityAdmits(cityIds, UserCityId(request))) return false;
  const std::optional<ResGroups> groups =
      ReadResGroupList(stage ? stage->stored("resGroupList") : std::string());
  if (!groups) return false;
  for (const ResGroup& group : *groups) {
    if (GroupAdmitsGrade(group, gradeCode)) return true;
  }
  return false;
}

std::string ContentContestListPage::render(const std::string& query) {
  PageRequest request(*this, query);
  const int belongType = request.queryNumber("belongType");
  int curStageId = -1;
  const DbRead read = request.readUser([&](sql::Handle db) {
    sql::Table contests(db, kCurrentContests.name, kCurrentContests.definition);
    const ListSelect select = {
        std::string("select * from ") + kCurrentContests.name +
            "  where belongType == " + std::to_string(belongType),
        "  AND cityId == ", "  AND cityId != ", std::string(" order by ") + " _ID ASC"};
    request.param("STAGE_INFO") =
        ListStages(request, contests, select, curStageId, [&](const PageRow& row) {
          tmpl::Row cells = StageCells(row);
          const int status = row.int32("status");
          cells["STAGE_STATUS"] = status;
          const bool couldJoin = couldJoinStage(request, db, row.int32("stageId"), status,
                                                row.stored("cityId"), row.int32("activityType"));
          cells["STAGE_COULD_JOIN"] = couldJoin && !row.flag("isJoined") ? 1 : 0;
          return cells;
        });
  });
  if (read == DbRead::kFailed) return "";
  request.param("BELONG_TYPE") = belongType;
  request.param("CUR_STAGE_ID") = curStageId;
  return request.output();
}

std::string ContentContestListHistoryPage::render(const std::string& query) {
  PageRequest request(*this, query);
  const int belongType = request.queryNumber("belongType");
  const int year = request.queryText("filterYear").empty() ? CurrentYear(request)
                                                           : request.queryNumber("filterYear");
  // The stored end times are milliseconds and the bounds seconds, compared as texts: while both
  // have their usual digit counts (13 and 10) the texts order as the times themselves.
  const std::string lower = std::to_string(YearStart(year));
  const std::string upper = std::to_string(YearStart(int64_t{year} + 1));
  int curStageId = -1;
  const DbRead read = request.readUser([&](sql::Handle db) {
    sql::Table contests(db, kPastContests.name, kPastContests.definition);
    const ListSelect select = {std::string("select * from ") + kPastContests.name +
                                   "  where belongType == " + std::to_string(belongType),
                               " AND cityId == ", " AND cityId != ",
                               " and endTime >= '" + lower + "' " + " and endTime < '" + upper +
                                   "' " + " order by " + " endTime DESC"};
    request.param("STAGE_INFO") = ListStages(request, contests, select, curStageId, StageCells);
  });
  if (read == DbRead::kFailed) return "";
  request.param("FILTER_YEAR") = year;
  request.param("BELONG_TYPE") = belongType;
  request.param("CUR_STAGE_ID") = curStageId;
  return request.output();
}

std::string ContentContestDetailPage::render(const std::string& query) {
  return RenderDetail(*this, query, kCurrentContests);
}

std::string ContentContestDetailHistoryPage::render(const std::string& query) {
  return RenderDetail(*this, query, kPastContests);
}

}  // namespace pages
