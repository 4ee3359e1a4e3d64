/*
 * Fetches the contest stages for one stage id and writes them into ovt_activitystageinfo. url()
 * joins the base URL, the path constant and the encoded stageId_ set by setStageId. After the
 * send, saveStageInfo parses the reply through reply_ and hands SaveListPage a callback that
 * writes every usable element as a row matched by stageId, all within one page write.
 */
#include "webapi/get_activity_list_stage_request.h"

#include <cstddef>
#include <iterator>
#include <utility>

#include "core/text.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/text_constants.h"
#include "webapi/element_reader.h"
#include "webapi/json_reply.h"
#include "webapi/list_page_saver.h"

namespace webapi {

GetActivityListStageRequest::GetActivityListStageRequest(std::string baseUrl,
                                                         core::RunningEngine& engine)
    : GzipApiRequest(std::move(baseUrl), 6, 20, true, engine) {}

void GetActivityListStageRequest::setStageId(std::string stageId) { stageId_ = std::move(stageId); }

std::string GetActivityListStageRequest::url() {
  return baseUrl() + sql::kOvtGetActivityListStage +
         "?stageId=" + core::EncodeQueryValue(stageId_, true);
}

bool GetActivityListStageRequest::parseReply() { return reply_.parse(replyText()); }

bool GetActivityListStageRequest::saveStageInfo(bool clearFirst) {
  if (!parseReply()) return false;
  const rapidjson::Value& list = reply_.array();
  return SaveListPage(
      engine(), clearFirst ? "ovt_activitystageinfo" : nullptr, [&](const sql::Handle& handle) {
        sql::Table stages(handle, "ovt_activitystageinfo", sql::kOvtActivityStageInfo);
        sql::KeyedRows stagesById(stages, {{"stageId"}});
        // Column names and texts[] share one index, so the reading loop and the writing loop
        // depend on this single order.
        static const char* const kTextColumns[] = {
            "name",         "actionOneTitle", "actionOneUrl", "actionTwoTitle",
            "actionTwoUrl", "areaTips",       "noneAreaTips"};
        // Walks from the last element down to index 0, and an empty array runs no pass; since an
        // existing row is updated, an earlier element with a duplicate stageId is written last and
        // its values remain.
        for (rapidjson::SizeType i = list.Size(); i-- > 0;) {
          ElementReader stage(list[i]);
          int stageId = 0;
          // Read straight from the element, so a missing or non-integer stageId skips it without
          // touching the reader's completeness.
          if (!ReadInt(list[i], "stageId", stageId)) continue;
          std::string texts[std::size(kTextColumns)];
          for (size_t t = 0; t < std::size(kTextColumns); ++t) {
            texts[t] = stage.text(kTextColumns[t]);
          }
          // False when any of the seven texts above could not be read; the whole element is then
          // skipped.
          if (!stage.complete()) continue;
          const rapidjson::Value* groups = stage.optionalArray("resGroupList");
          const std::string resGroupList =
              groups != nullptr ? CompactJsonUtf8(*groups) : std::string();
          // false lets an existing row be updated; stageId is set only on insert, because an
          // updated row already carries it.
          WriteRow(stagesById, {stageId}, false, [&](sql::Record& row, bool inserting) {
            if (inserting) row.setInteger("stageId", stageId);
            for (size_t t = 0; t < std::size(kTextColumns); ++t) {
              row.setString(kTextColumns[t], core::AnsiToUtf8(texts[t]));
            }
            row.setString("resGroupList", resGroupList);
          });
        }
      });
}

}  // namespace webapi
