/*
 * Mirrors the session's notice list into ovt_noticelist. url() reads the key that setParams sets;
 * saveNoticeList writes each complete element in one transaction, keyed on msgId, then counts
 * unread, undeleted rows and returns the list as ANSI JSON text.
 */
#include "webapi/get_notice_list_request.h"

#include <utility>

#include "core/text.h"
#include "core/user_database.h"
#include "db/exception.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/text_constants.h"
#include "db/transaction.h"
#include "webapi/json_reply.h"
#include "webapi/list_page_saver.h"

namespace webapi {

GetNoticeListRequest::GetNoticeListRequest(std::string baseUrl, core::RunningEngine& engine)
    : ApiRequest(std::move(baseUrl), 6, 20, false, engine) {}

void GetNoticeListRequest::setParams(int64_t sessionKey) { sessionKey_ = sessionKey; }

std::string GetNoticeListRequest::url() {
  return baseUrl() + sql::kActionGetNoticeList + "&sessionKey=" + core::Int64ToString(sessionKey_);
}

int GetNoticeListRequest::saveNoticeList(std::string& out) {
  // A refused reply, or a missing or non-array "noticeList", returns 0 before out is touched.
  const rapidjson::Value* list =
      isResultOk() ? ArrayMember(replyDocument(), "noticeList") : nullptr;
  if (list == nullptr) return 0;
  int count = 0;
  const core::UserDatabase database = engine().openUserDatabase();
  // Without an open user database nothing is written or counted, yet out is still filled below.
  if (database.isOpen()) {
    try {
      sql::Table notices(database.getHandle(), "ovt_noticelist", sql::kOvtNoticeList);
      sql::KeyedRows noticesById(notices, {{"msgId"}});
      {
        sql::Transaction transaction;
        if (transaction.begin(database.getHandle())) {
          for (const rapidjson::Value& element : list->GetArray()) {
            int msgId = 0;
            int type = 0;
            std::string title;
            std::string content;
            std::string sendTime;
            // An element lacking a field, or holding one of the wrong type, is skipped alone; the
            // rest of the page is still written.
            if (!ReadInt(element, "msgId", msgId) || !ReadString(element, "title", title) ||
                !ReadString(element, "content", content) || !ReadInt(element, "type", type) ||
                !ReadString(element, "sendTime", sendTime)) {
              continue;
            }
            WriteRow(noticesById, {msgId}, false, [&](sql::Record& row, bool inserting) {
              // The flags are set only on insert, so a notice read or deleted locally keeps that
              // mark when the server sends it again.
              if (inserting) {
                row.setInteger("msgId", msgId);
                row.setBool("isRead", false);
                row.setBool("isDel", false);
              }
              row.setString("title", title);
              row.setString("content", content);
              row.setInteger("type", type);
              row.setString("sendTime", sendTime);
            });
          }
          transaction.commit(database.getHandle());
        }
      }
      // Counts the whole table, including rows from earlier replies that this one no longer lists.
      notices.open("isRead == 0 AND isDel == 0");
      count = notices.recordCount();
    } catch (const sql::Exception&) {
      // Returns before out is assigned, so a failed statement leaves the caller's text as it was.
      return 0;
    }
  }
  out = core::Utf8ToAnsi(CompactJsonUtf8(*list));
  return count;
}

}  // namespace webapi
