/*
 * Checks the message centre's notice list against seeded rows: which notices appear and in what
 * order, which one is open for a given query, how send times are shown, and that stored bytes pass
 * through unchanged. A second test covers three cases: no user, no notices, and a dropped table.
 */
#include "pages/message_centre_pages.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "db/sql_text.h"
#include "tests/support/page_fixture.h"

namespace pages {
namespace {

using testsupport::ProbeEncoding;
using testsupport::ProbeHeading;

class MessageCentreTest : public testsupport::PageFixture {
 protected:
  MessageCentreTest() {
    writeProbe(
        "main_msgcentre.tpl", {},
        {{"NOTICE_LIST",
          {"IS_OPEN", "NOTICE_ID", "TITLE", "CONTENT", "MSG_TYPE", "SEND_TIME", "IS_READ", "NUM"}}},
        ProbeEncoding::kUtf8);
  }
};

// One printed NOTICE_LIST row.
std::string NoticeListed(bool open, int id, const std::string& title, const std::string& content,
                         int type, const std::string& sendTime, bool read, int number) {
  return "NOTICE_LIST{IS_OPEN=[" + std::string(open ? "1" : "0") + "]\nNOTICE_ID=[" +
         std::to_string(id) + "]\nTITLE=[" + title + "]\nCONTENT=[" + content + "]\nMSG_TYPE=[" +
         std::to_string(type) + "]\nSEND_TIME=[" + sendTime + "]\nIS_READ=[" + (read ? "1" : "0") +
         "]\nNUM=[" + std::to_string(number) + "]\n}\n";
}

TEST_F(MessageCentreTest, ListsUndeletedNoticesNewestFirstWithTheOneAskedForOpen) {
  // Notices are stored as the server's GBK bytes: they reach the page as the same bytes.
  const std::string gbkTitle = core::Utf8ToAnsi("学校通知");
  openUserDatabase(7);
  // Notice 12's send time has 17 digits; only the first 14 reach the page, shown as "2024-03-01
  // 09:30".
  const std::string gbkRow = "(12, " + sql::SqlTextLiteral(gbkTitle) +
                             ", '<p>明天放假</p>', 2, '20240301093015123', 1, 0)";
  seed(
      "insert into ovt_noticelist (msgId, title, content, type, sendTime, isRead, isDel) values "
      "(11, 'Exam', 'c11', 1, '20240301', 0, 0), " +
      gbkRow +
      ", (13, 'Deleted', 'c13', 1, '20240302080000', 0, 1), "
      "(0, 'Welcome', '', 0, '20240101080000', 0, 0);");

  // Only the leading digits count. "12x" opens 12, while "abc", an empty value and no query all
  // give 0, which opens the notice whose msgId is 0.
  const struct {
    const char* query;
    int open;
  } cases[] = {{"openMsgId=12", 12}, {"openMsgId=12x", 12}, {"openMsgId=11", 11},
               {"openMsgId=abc", 0}, {"openMsgId=", 0},     {"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    // The expected order is 12, 11, 0 by descending msgId, and 13 is left out as deleted. NUM
    // counts 1 to 3, and the 8-digit stamp of notice 11 is printed as stored.
    const std::string expected =
        ProbeHeading(ProbeEncoding::kUtf8) +
        NoticeListed(c.open == 12, 12, gbkTitle, "<p>明天放假</p>", 2, "2024-03-01 09:30", true,
                     1) +
        NoticeListed(c.open == 11, 11, "Exam", "c11", 1, "20240301", false, 2) +
        NoticeListed(c.open == 0, 0, "Welcome", "", 0, "2024-01-01 08:00", false, 3);
    EXPECT_EQ(render("main_msgcentre.tpl", c.query), expected);
  }
}

TEST_F(MessageCentreTest, AnEmptyListRendersAndAMissingTableGivesTheEmptyText) {
  const std::string noNotices = ProbeHeading(ProbeEncoding::kUtf8);
  EXPECT_EQ(render("main_msgcentre.tpl"), noNotices) << "nobody logged in";
  openUserDatabase(7);
  EXPECT_EQ(render("main_msgcentre.tpl"), noNotices) << "no notices";
  seed("drop table ovt_noticelist;");
  // Without the table, the read fails and the whole answer is empty. When the table is merely
  // empty, the page still shows its heading.
  EXPECT_EQ(render("main_msgcentre.tpl"), "") << "no table ovt_noticelist";
}

}  // namespace
}  // namespace pages
