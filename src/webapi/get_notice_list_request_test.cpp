// The user's notices (kept in the ANSI code page for the message centre) and the read mark
// sent to the server.

#include "webapi/get_notice_list_request.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/text.h"
#include "tests/support/web_api_fixture.h"
#include "webapi/read_notice_request.h"

namespace webapi {
namespace {

using testsupport::Reply;

// One notice element in JSON text.
std::string NoticeItem(int msgId, const std::string& title) {
  // The title is spliced into the JSON unescaped, so callers write any JSON escape themselves.
  return R"({"msgId":)" + std::to_string(msgId) + R"(,"title":")" + title +
         R"(","content":"c","type":2,"sendTime":"2024-01-02"})";
}

class NoticeRequestTest : public testsupport::LoggedInWebApiFixture {
 protected:
  // Sends the notice list request; the server answers body (UTF-8). Answers the saver's count.
  int saveNotices(const std::string& body, std::string& out) {
    server_.route("GET", "/index.do?action=getNoticeList", Reply::json(body));
    GetNoticeListRequest request(server_.baseUrl(), engine_);
    request.setParams(testsupport::kTestSessionKey);
    // Expected to succeed even for a body that is not JSON; refusal is judged by saveNoticeList
    // alone.
    EXPECT_TRUE(request.get());
    return request.saveNoticeList(out);
  }

  // "<msgId>:<title>:<isRead>:<isDel>" per row, in row order; titles as stored.
  std::string noticeRows() {
    // Ordered by _ID, so rows appear in insertion order and a newly added notice comes last.
    return userRows(
        "select msgId || ':' || title || ':' || isRead || ':' || isDel as x from ovt_noticelist "
        "order by _ID");
  }
};

TEST_F(NoticeRequestTest, SavesNewNoticesKeepsLocalFlagsAndCountsEveryUnreadRow) {
  // Seed rows: 1 is read, 2 is deleted, and 3 is unread and absent from the reply.
  execUser(
      "insert into ovt_noticelist (msgId, title, isRead, isDel) values (1, 'old', 1, 0), "
      "(2, 'old', 0, 1), (3, 'kept', 0, 0)");
  std::string out;
  const std::string list = "[" + NoticeItem(1, "one") + "," + NoticeItem(2, "two") + "," +
                           NoticeItem(4, "four") + R"(,{"msgId":5,"title":"no type"}])";
  // Count 2: row 3 and new row 4 are unread and undeleted. Row 1 is read and row 2 deleted.
  // Element 5 lacks fields and is skipped.
  EXPECT_EQ(saveNotices(R"({"result":true,"noticeList":)" + list + "}", out), 2);
  // Titles of 1 and 2 are replaced while their 1:0 and 0:1 flags survive; row 3 is untouched; no
  // row exists for 5.
  EXPECT_EQ(noticeRows(), "1:one:1:0;2:two:0:1;3:kept:0:0;4:four:0:0");
  EXPECT_EQ(userRows("select content || type || sendTime as x from ovt_noticelist where msgId = 4"),
            "c22024-01-02");
  // out holds the whole array, skipped element included, unchanged because the input was already
  // compact ASCII.
  EXPECT_EQ(out, list);
}

TEST_F(NoticeRequestTest, KeepsTitlesAsAnsiBytesAndAnswersAnsiJson) {
  std::string out;
  // In the JSON text the title carries an escaped quote.
  EXPECT_EQ(saveNotices(R"({"result":true,"noticeList":[)" + NoticeItem(1, "通知\\\"") + "]}", out),
            1);
  // Stored with the escape resolved and in the ANSI code page.
  EXPECT_EQ(userRows("select title as x from ovt_noticelist"), core::Utf8ToAnsi("通知\""));
  // The answer keeps the escape and is converted as a whole.
  EXPECT_EQ(out, core::Utf8ToAnsi("[" + NoticeItem(1, "通知\\\"") + "]"));
}

TEST_F(NoticeRequestTest, RefusedReplyAnswersZeroAndKeepsOut) {
  // Refusals: result false, no list, a list that is an object, and a body that is not JSON.
  for (const char* body : {R"({"result":false,"noticeList":[]})", R"({"result":true})",
                           R"({"result":true,"noticeList":{}})", "not json"}) {
    std::string out = "kept";
    EXPECT_EQ(saveNotices(body, out), 0) << body;
    EXPECT_EQ(out, "kept") << body;
  }
  EXPECT_EQ(noticeRows(), "");
}

TEST_F(NoticeRequestTest, ClosedUserDatabaseStillAnswersTheList) {
  // With user -1 the user database is not open: the count is 0 but out still gets the list.
  engine_.switchUser(-1);
  std::string out;
  EXPECT_EQ(saveNotices(R"({"result":true,"noticeList":[)" + NoticeItem(1, "one") + "]}", out), 0);
  EXPECT_EQ(out, "[" + NoticeItem(1, "one") + "]");
}

TEST_F(NoticeRequestTest, FailedStatementAnswersZeroAndKeepsOut) {
  // Without the table a statement fails, so 0 returns before out is assigned.
  execUser("drop table ovt_noticelist");
  std::string out = "kept";
  EXPECT_EQ(saveNotices(R"({"result":true,"noticeList":[)" + NoticeItem(1, "one") + "]}", out), 0);
  EXPECT_EQ(out, "kept");
}

TEST_F(NoticeRequestTest, ReadMarkIsAcceptedOnlyWithResultTrue) {
  // Only a JSON true counts: the string "true" and an empty body are both refused.
  for (const auto& [body, ok] : {std::pair<std::string, bool>{R"({"result":true})", true},
                                 {R"({"result":false})", false},
                                 {R"({"result":"true"})", false},
                                 {"", false}}) {
    server_.route("GET", "/index.do?action=readNotice", Reply::json(body));
    ReadNoticeRequest request(server_.baseUrl(), engine_);
    request.setParams(testsupport::kTestSessionKey, 3);
    // The transfer succeeds for every body, so only isResultOk decides.
    ASSERT_TRUE(request.get());
    EXPECT_EQ(request.isResultOk(), ok) << body;
  }
}

}  // namespace
}  // namespace webapi
