/*
 * Renders the message centre in UTF-8. It reads the undeleted rows of ovt_noticelist from the user
 * database, highest msgId first, into the NOTICE_LIST loop, and marks the notice whose msgId
 * equals openMsgId as open.
 */
#include "pages/message_centre_pages.h"

#include <utility>

#include "core/text.h"
#include "db/schema.h"
#include "db/table.h"
#include "pages/base/page_request.h"

namespace pages {

std::string MainMsgCentrePage::render(const std::string& query) {
  PageRequest request(*this, query, PageEncoding::kUtf8);
  // "12x" gives 12, and "abc" or an absent value gives 0, so a query without openMsgId opens the
  // notice whose msgId is 0.
  const int openMsgId = request.queryNumber("openMsgId");

  const DbRead read = request.readUser([&](sql::Handle db) {
    sql::Table notices(db, "ovt_noticelist", sql::kOvtNoticeList);
    // If open returns false, NOTICE_LIST is left unset.
    if (!notices.open(" isDel == 0 ", " msgId DESC ")) return;
    tmpl::Rows rows;
    for (const PageRow& row : request.rows(notices)) {
      const int msgId = row.int32("msgId");
      tmpl::Row cells;
      cells["IS_OPEN"] = msgId == openMsgId;
      cells["NOTICE_ID"] = msgId;
      cells["TITLE"] = row.stored("title");
      cells["CONTENT"] = row.stored("content");
      cells["MSG_TYPE"] = row.int32("type");
      // The stamp may carry more than its 14 digits (milliseconds): they are not shown.
      cells["SEND_TIME"] = core::FormatDateTime14(row.stored("sendTime").substr(0, 14));
      cells["IS_READ"] = row.flag("isRead");
      // Counts the shown rows from 1, whatever their msgId.
      cells["NUM"] = row.index() + 1;
      rows.push_back(std::move(cells));
    }
    request.param("NOTICE_LIST") = rows;
  });
  // A failed read answers the empty text instead of the page.
  if (read == DbRead::kFailed) return "";
  return request.output();
}

}  // namespace pages
