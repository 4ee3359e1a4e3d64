/*
 * Fetches one kind of current contest and writes it into ovt_activitylist. setParams feeds url()
 * and the belongType stored on each row, parseReply() parses the array once, and
 * saveActivityList() writes it inside one SaveListPage transaction.
 */
#include "webapi/get_activity_home_request.h"

#include <utility>

#include "db/record_set.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/text_constants.h"
#include "webapi/contest_element.h"
#include "webapi/list_page_saver.h"

namespace webapi {

GetActivityHomeRequest::GetActivityHomeRequest(std::string baseUrl, core::RunningEngine& engine)
    : GzipApiRequest(std::move(baseUrl), 6, 20, true, engine) {}

void GetActivityHomeRequest::setParams(int userId, int belongType) {
  userId_ = userId;
  belongType_ = belongType;
}

std::string GetActivityHomeRequest::url() {
  return baseUrl() + sql::kOvtGetActivityHome + "?userId=" + std::to_string(userId_) +
         "&belongType=" + std::to_string(belongType_);
}

bool GetActivityHomeRequest::parseReply() { return reply_.parse(replyText()); }

bool GetActivityHomeRequest::saveActivityList(bool clearFirst) {
  if (!parseReply()) return false;
  const rapidjson::Value& list = reply_.array();
  // nullptr: the clearing is done in the callback instead, so both tables are emptied under the
  // same handle as the writes.
  return SaveListPage(engine(), nullptr, [&](const sql::Handle& handle) {
    // The stages belong to the contests: a fresh contest list drops them too.
    if (clearFirst) {
      sql::RecordSet(handle).query(
          "delete from ovt_activitylist; delete from ovt_activitystageinfo");
    }
    sql::Table contests(handle, "ovt_activitylist", sql::kOvtActivityList);
    sql::KeyedRows contestsByStage(contests, {{"stageId"}});
    // Last to first: of a contest listed twice, the element that comes first is written last.
    for (rapidjson::SizeType i = list.Size(); i-- > 0;) {
      ContestElement contest;
      if (!contest.read(list[i])) continue;
      WriteRow(contestsByStage, {contest.stageId}, false, [&](sql::Record& row, bool inserting) {
        // Only a new row gets stageId and an unjoined flag; an update leaves both and rewrites the
        // rest.
        if (inserting) {
          row.setInteger("stageId", contest.stageId);
          row.setBool("isJoined", false);
        }
        contest.setColumns(row, belongType_);
      });
    }
  });
}

}  // namespace webapi
