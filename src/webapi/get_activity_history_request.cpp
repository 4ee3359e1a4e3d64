/*
 * Fetches one kind of past contest and writes it into ovt_activityhistorylist. setParams feeds
 * url(), parseReply() parses the array once, and saveHistoryList() walks the array from last to
 * first, skipping elements that ContestElement cannot read. A new row copies its joined flag from
 * the matching ovt_activitylist row through isJoined(); an updated row keeps its own.
 */
#include "webapi/get_activity_history_request.h"

#include <utility>

#include "core/user_database.h"
#include "db/exception.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/text_constants.h"
#include "webapi/contest_element.h"
#include "webapi/list_page_saver.h"

namespace webapi {

GetActivityHistoryRequest::GetActivityHistoryRequest(std::string baseUrl,
                                                     core::RunningEngine& engine)
    : GzipApiRequest(std::move(baseUrl), 6, 20, true, engine) {}

void GetActivityHistoryRequest::setParams(int userId, int belongType) {
  userId_ = userId;
  belongType_ = belongType;
}

std::string GetActivityHistoryRequest::url() {
  return baseUrl() + sql::kOvtGetActivityHistory + "?userId=" + std::to_string(userId_) +
         "&belongType=" + std::to_string(belongType_);
}

bool GetActivityHistoryRequest::parseReply() { return reply_.parse(replyText()); }

bool GetActivityHistoryRequest::saveHistoryList(bool clearFirst) {
  if (!parseReply()) return false;
  const rapidjson::Value& list = reply_.array();
  // Passing the table name lets SaveListPage empty ovt_activityhistorylist itself when clearFirst
  // is set; the contest and stage tables are left alone.
  return SaveListPage(
      engine(), clearFirst ? "ovt_activityhistorylist" : nullptr, [&](const sql::Handle& handle) {
        sql::Table contests(handle, "ovt_activityhistorylist", sql::kOvtActivityHistoryList);
        sql::KeyedRows contestsByStage(contests, {{"stageId"}});
        for (rapidjson::SizeType i = list.Size(); i-- > 0;) {
          ContestElement contest;
          if (!contest.read(list[i])) continue;
          // Looked up for every element, but only a newly inserted row uses it.
          const bool joined = isJoined(contest.stageId);
          WriteRow(contestsByStage, {contest.stageId}, false,
                   [&](sql::Record& row, bool inserting) {
                     if (inserting) {
                       row.setInteger("stageId", contest.stageId);
                       row.setBool("isJoined", joined);
                     }
                     contest.setColumns(row, belongType_);
                   });
        }
      });
}

bool GetActivityHistoryRequest::isJoined(int stageId) {
  const core::UserDatabase database = engine().openUserDatabase();
  if (!database.isOpen()) return false;
  try {
    sql::Table contests(database.getHandle(), "ovt_activitylist", sql::kOvtActivityList);
    contests.open("stageId == " + std::to_string(stageId));
    const sql::Record* first = contests.getTopRecord();
    const sql::Value* joined = first != nullptr ? first->getValue("isJoined") : nullptr;
    // Only a stored value reading exactly "1" counts as joined; no row, no column or any other
    // text gives false.
    return joined != nullptr && joined->asString() == "1";
  } catch (const sql::Exception&) {
    return false;
  }
}

}  // namespace webapi
