/*
 * Writes one page of published tracks. pageList hands over the reply's "resultList" array, and
 * SaveListPage runs the lambda with a database handle. There each element is read through
 * ElementReader, skipped when a required member is missing, and matched to a stored row by userId
 * and unitId. A pair with no stored row is inserted, and a stored one is overwritten only when its
 * taskTime is older. Both paths use the one setter, so inserted and replaced rows carry the same
 * columns, always published and ready with an empty sendData.
 */
#include "webapi/shared_track_list_request.h"

#include <cstdint>
#include <utility>

#include "core/text.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/text_constants.h"
#include "webapi/element_reader.h"
#include "webapi/list_page_saver.h"

namespace webapi {

SharedTrackListRequest::SharedTrackListRequest(std::string baseUrl, core::RunningEngine& engine)
    : PagedListRequest(std::move(baseUrl), sql::kActionSharedTrackList, engine) {}

bool SharedTrackListRequest::saveSharedTrackList() {
  const rapidjson::Value* list = pageList("resultList");
  if (list == nullptr) return false;
  return SaveListPage(engine(), nullptr, [list](const sql::Handle& handle) {
    sql::Table tracks(handle, "ovt_filmsharedtrack", sql::kOvtFilmSharedTrack);
    for (const rapidjson::Value& element : list->GetArray()) {
      ElementReader track(element);
      const int64_t userId = track.integer("userId");
      const int64_t unitId = track.integer("unitId");
      const int64_t publicType = track.integer("publicType");
      const double fraction = track.number("fraction");
      const bool isDel = track.boolean("isDel", false);
      const std::string publicName = track.text("publicName");
      const std::string mp3File = track.text("mp3File");
      const std::string taskTime = track.text("taskTime");
      // Every member is read before this check, so complete() covers all required ones; isDel
      // carries a default and does not make an element incomplete.
      if (!track.complete()) continue;
      auto set = [&](sql::Record& row) {
        row.setInteger("userId", userId);
        row.setInteger("unitId", unitId);
        row.setInteger("publicType", publicType);
        row.setDouble("fraction", fraction);
        row.setString("taskTime", core::AnsiToUtf8(taskTime));
        row.setString("publicName", core::AnsiToUtf8(publicName));
        row.setString("mp3File", core::AnsiToUtf8(mp3File));
        row.setBool("isPublished", true);
        row.setBool("isReady", true);
        row.setString("sendData", "");
        row.setBool("isDel", isDel);
      };
      tracks.open("userId == " + std::to_string(userId) +
                  " AND unitId == " + std::to_string(unitId));
      // Only the first stored row of the pair is compared and possibly overwritten; any further
      // rows with the same pair are left as they are.
      sql::Record* stored = tracks.getTopRecord();
      if (stored == nullptr) {
        sql::Record row(tracks.fields());
        set(row);
        tracks.addRecord(&row);
        continue;
      }
      // Only a newer recording replaces the stored one; an unreadable time keeps it.
      const sql::Value* storedTime = stored->getValue("taskTime");
      int64_t storedSeconds = 0;
      int64_t replySeconds = 0;
      // The stored time is converted back from UTF-8 so both sides are parsed in the reply's
      // encoding. If the stored time is one second earlier than the reply's, storedSeconds is one
      // less than replySeconds and the row is overwritten; equal times or a later stored time keep
      // it.
      if (storedTime != nullptr &&
          core::ParseDateTime14(core::Utf8ToAnsi(storedTime->asString()), storedSeconds) &&
          core::ParseDateTime14(taskTime, replySeconds) && storedSeconds < replySeconds) {
        set(*stored);
        tracks.updateRecord(stored);
      }
    }
  });
}

}  // namespace webapi
