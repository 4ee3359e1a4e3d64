// Task counts, day scores, notices, contests, points, exam-paper scores and the task upload
// status over a real user database in a temporary program folder, under a fixed local clock.

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "core/running_engine.h"
#include "core/text.h"
#include "core/user_database.h"
#include "db/record_set.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/value.h"
#include "tests/support/sql_trace.h"
#include "tests/support/temp_dir.h"

namespace core {
namespace {

// The fixed local time every CountsTest engine reads as "now". The task, day-score and paper-score
// cases below are built around this exact second.
constexpr char kCountsNow[] = "20240307120000";

class CountsTest : public ::testing::Test {
 protected:
  // Each test gets an empty temporary program folder and a clock frozen at kCountsNow. No user is
  // switched in yet, so tests that skip login() exercise the no-user paths.
  CountsTest() {
    engine_.configure(dir_.path(), "", "", "");
    int64_t now = 0;
    // The parsed value is the local epoch second of kCountsNow. setLocalNow keeps it until it is
    // given back with 0.
    ParseDateTime14(kCountsNow, now);
    engine_.setLocalNow(now);
  }

  void login() {
    // User 7's database file is created in the temporary folder on first open, with the program's
    // schema. That is why tables such as ovt_tasklist exist before any insert.
    engine_.switchUser(7);
    ASSERT_TRUE(engine_.openUserDatabase().isOpen());
  }

  // Runs SQL on the user database; throws sql::Exception on failure.
  void exec(const std::string& text) {
    // The query result is discarded; only the side effect on the user database and a possible
    // throw matter.
    sql::RecordSet(engine_.openUserDatabase().getHandle()).query(text);
  }

  // The text of column in every row of table, in _ID order; "NULL" for NULL.
  std::vector<std::string> column(const char* table, const sql::Field* definition,
                                  const std::string& name) {
    sql::Table rows(engine_.openUserDatabase().getHandle(), table, definition);
    // The empty filter selects every row, and ordering by _ID makes the returned vector follow
    // insertion order.
    rows.open("", "_ID");
    std::vector<std::string> values;
    for (int i = 0; i < rows.recordCount(); ++i) {
      const sql::Value* value = rows.getRecord(i)->getValue(name);
      // A missing column and a NULL value both read as "NULL", so expectations can tell them apart
      // from an empty text.
      values.push_back(value == nullptr || value->isNull() ? "NULL" : value->asString());
    }
    return values;
  }

  testsupport::TempDir dir_;
  RunningEngine engine_;
};

// --- Clock

TEST(CountsLocalClock, FixedUntilGivenBack) {
  RunningEngine engine;
  // Local time 2015-03-07 09:05:00 in the time zone the expectation on the next line was written
  // for. LocalDateTime14 renders it in 14 digits.
  engine.setLocalNow(1425690300);
  EXPECT_EQ(engine.localNow(), 1425690300);
  EXPECT_EQ(LocalDateTime14(engine.localNow()), "20150307090500");
  // Zero gives the clock back: localNow then follows std::time, bracketed by the two reads around
  // it.
  engine.setLocalNow(0);
  const int64_t before = static_cast<int64_t>(std::time(nullptr));
  const int64_t now = engine.localNow();
  EXPECT_GE(now, before);
  EXPECT_LE(now, static_cast<int64_t>(std::time(nullptr)));
}

// --- Tasks

TEST_F(CountsTest, TaskCountsAgainstTheClock) {
  login();
  struct Case {
    const char* name;
    const char* etime;
    int isSubmit;
    int open;
    int overdue;
  };
  // Against now 20240307120000, an unsubmitted task is open while its etime is at or after now and
  // overdue once it is earlier. A submitted task counts in neither. An etime that is empty or not
  // 14 characters counts in neither.
  const Case cases[] = {
      {"ends now", "20240307120000", 0, 1, 0},
      {"ended a second ago", "20240307115959", 0, 0, 1},
      {"ends tomorrow", "20240308000000", 0, 1, 0},
      {"submitted", "20240307120000", 1, 0, 0},
      {"submitted and overdue", "20200101000000", 1, 0, 0},
      {"empty etime", "", 0, 0, 0},
      {"13 characters", "2024030712000", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty table, so the counts reflect the single row inserted next.
    exec("delete from ovt_tasklist");
    exec(std::string("insert into ovt_tasklist (taskId, ftime, etime, isSubmit) values (1, '', '") +
         c.etime + "', " + std::to_string(c.isSubmit) + ")");
    EXPECT_EQ(engine_.getTaskListNum(), c.open);
    EXPECT_EQ(engine_.getTaskHistoryListNum(), c.overdue);
    // Starting from -5 proves getTaskCounts writes both outputs rather than leaving them
    // untouched.
    int open = -5;
    int overdue = -5;
    EXPECT_TRUE(engine_.getTaskCounts(open, overdue));
    EXPECT_EQ(open, c.open);
    EXPECT_EQ(overdue, c.overdue);
  }
}

TEST_F(CountsTest, TaskCountsWithoutUserTasksOrTable) {
  int open = 5;
  int overdue = 5;
  // Without a user the single counters answer -1, while getTaskCounts answers false and still
  // zeroes both outputs.
  EXPECT_EQ(engine_.getTaskListNum(), -1);
  EXPECT_EQ(engine_.getTaskHistoryListNum(), -1);
  EXPECT_FALSE(engine_.getTaskCounts(open, overdue));
  EXPECT_EQ(open, 0);
  EXPECT_EQ(overdue, 0);

  login();
  EXPECT_EQ(engine_.getTaskListNum(), 0);
  EXPECT_EQ(engine_.getTaskHistoryListNum(), 0);
  open = overdue = 5;
  EXPECT_TRUE(engine_.getTaskCounts(open, overdue));
  EXPECT_EQ(open, 0);
  EXPECT_EQ(overdue, 0);

  exec("drop table ovt_tasklist");
  // With the table gone the single counter reads 0, not -1, yet getTaskCounts reports the failure
  // with false.
  EXPECT_EQ(engine_.getTaskListNum(), 0);
  open = overdue = 5;
  EXPECT_FALSE(engine_.getTaskCounts(open, overdue));
  EXPECT_EQ(open, 0);
  EXPECT_EQ(overdue, 0);
}

// --- Day scores

TEST_F(CountsTest, DayScoreCountsTheDaysScoredFreePractice) {
  login();
  struct Row {
    int objId;
    double fraction;
    const char* taskTime;
  };
  // Only objId 0 rows with a positive fraction on the date count. For 20240307 that leaves 80 and
  // 90, so count 2 and average (80+90)/2 = 85. The zero fraction, objId 5 and the next-day row are
  // excluded.
  const Row rows[] = {
      {0, 80, "20240307090000"}, {0, 90, "20240307235959"}, {0, 0, "20240307100000"},
      {5, 70, "20240307100000"}, {0, 60, "20240308000000"},
  };
  for (const Row& r : rows) {
    exec(
        "insert into ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
        "taskTime, isLocalOnly, isReady, state, fileNo) values ('u', " +
        std::to_string(r.objId) + ", 1, 1, 1, " + std::to_string(r.fraction) + ", '" + r.taskTime +
        "', 1, 1, 0, 0)");
  }
  struct Case {
    const char* date;
    int count;
    double average;
  };
  // Quotes and wildcards of the date are matched as themselves, so they find nothing.
  const Case cases[] = {
      {"20240307", 2, 85}, {"20240306", 0, 0}, {"2024'", 0, 0},
      {"20%", 0, 0},       {"2024030_", 0, 0}, {"2024\\", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    int count = -1;
    double average = -1;
    // A date that matches nothing still succeeds, with count 0 and average 0.
    EXPECT_TRUE(engine_.getDayScore(count, average, c.date));
    EXPECT_EQ(count, c.count);
    EXPECT_DOUBLE_EQ(average, c.average);
  }
}

TEST_F(CountsTest, DayScoreStatementForADateOfDigits) {
  testsupport::SqlTrace trace;  // hooks connections opened from now on
  login();
  // Clearing after login drops the opener's schema statements, so the last statement traced is the
  // query getDayScore ran.
  trace.clear();
  int count = 0;
  double average = 0;
  ASSERT_TRUE(engine_.getDayScore(count, average, "20240307"));
  const std::vector<std::string> statements = trace.statements();
  ASSERT_FALSE(statements.empty());
  EXPECT_EQ(statements.back(),
            "select * from ovt_resultlist where objId == 0 AND fraction > 0 AND taskTime LIKE "
            "'20240307%'");
}

TEST_F(CountsTest, DayScoreWithoutUserOrTable) {
  int count = 3;
  double average = 3;
  // Without a user, and again without the table, the call fails and zeroes both outputs.
  EXPECT_FALSE(engine_.getDayScore(count, average, "20240307"));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(average, 0);
  login();
  exec("drop table ovt_resultlist");
  count = 3;
  average = 3;
  EXPECT_FALSE(engine_.getDayScore(count, average, "20240307"));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(average, 0);
}

// --- Task remarks

TEST_F(CountsTest, TaskRemarkIsTheFirstRowsContentInTheAnsiCodePage) {
  EXPECT_EQ(engine_.getTaskRemark(4), "");
  login();
  // The stored bytes are UTF-8. getTaskRemark returns the first row for the task converted to the
  // ANSI code page, which is the expected byte string below. The later 'second' row for task 4 is
  // ignored.
  exec("insert into ovt_taskremark (taskId, content) values (4, '\xE4\xB8\xAD\xE6\x96\x87')");
  exec("insert into ovt_taskremark (taskId, content) values (4, 'second')");
  exec("insert into ovt_taskremark (taskId, content) values (6, NULL)");
  EXPECT_EQ(engine_.getTaskRemark(4), "\xD6\xD0\xCE\xC4");
  // A NULL content and a task with no row both read as an empty text.
  EXPECT_EQ(engine_.getTaskRemark(6), "");
  EXPECT_EQ(engine_.getTaskRemark(5), "");
  exec("drop table ovt_taskremark");
  EXPECT_EQ(engine_.getTaskRemark(4), "");
}

// --- Notices and contests

TEST_F(CountsTest, NoticesAndContestStages) {
  login();
  exec(
      "insert into ovt_noticelist (msgId, title, isRead, isDel) values "
      "(1, 't', 0, 0), (2, 't', 0, 0), (3, 't', 1, 0), (4, 't', 0, 1)");
  exec(
      "insert into ovt_activitylist (stageId, activityId, cityId, name, startTime, endTime, "
      "activityType, status, isHome, isHot, isJoined) values "
      "(12, 1, '', 'a', '', '', 0, 0, 0, 0, 0), (13, 1, '', 'b', '', '', 0, 0, 0, 0, 0)");
  // Unread means isRead 0 and isDel 0: msgIds 1 and 2. Row 3 is read and row 4 is deleted.
  EXPECT_EQ(engine_.unreadNotice(), 2);

  // No notice has msgId 9, so nothing changes and the call reports false.
  EXPECT_FALSE(engine_.setReadNotice(9));
  EXPECT_EQ(engine_.unreadNotice(), 2);
  EXPECT_TRUE(engine_.setReadNotice(2));
  EXPECT_EQ(column("ovt_noticelist", sql::kOvtNoticeList, "isRead"),
            (std::vector<std::string>{"0", "1", "1", "0"}));
  EXPECT_EQ(engine_.unreadNotice(), 1);

  EXPECT_FALSE(engine_.setUserJoined(14));
  // A negative id addresses the stage with that magnitude: -12 marks stageId 12 joined and leaves
  // 13 alone, as the column shows.
  EXPECT_TRUE(engine_.setUserJoined(-12));
  EXPECT_EQ(column("ovt_activitylist", sql::kOvtActivityList, "isJoined"),
            (std::vector<std::string>{"1", "0"}));
  // The smallest int, whose magnitude has no int value, is rejected.
  EXPECT_FALSE(engine_.setUserJoined(-2147483647 - 1));
}

TEST_F(CountsTest, NoticesAndContestsWithoutUserOrTable) {
  EXPECT_EQ(engine_.unreadNotice(), 0);
  EXPECT_FALSE(engine_.setReadNotice(1));
  EXPECT_FALSE(engine_.setUserJoined(12));
  login();
  exec("insert into ovt_noticelist (msgId, title, isRead, isDel) values (1, 't', 0, 0)");
  // A row is inserted first so that dropping the table, not an empty table, is what makes the
  // count 0.
  exec("drop table ovt_noticelist");
  exec("drop table ovt_activitylist");
  EXPECT_EQ(engine_.unreadNotice(), 0);
  EXPECT_FALSE(engine_.setReadNotice(1));
  EXPECT_FALSE(engine_.setUserJoined(12));
}

// --- Points

TEST_F(CountsTest, PointsAreServerValuePlusWaitingAwards) {
  login();
  // (actionType, relationId, level, isUploaded, isDel)
  exec(
      "insert into ovt_integrationvaluerecord (actionType, relationId, level, fraction, "
      "isUploaded, isDel) values (3, 9, 1, 80, 0, 0), (3, 9, 1, 80, 0, 0), (3, 9, 2, 95, 0, 0), "
      "(3, 9, 3, 99, 0, 0), (3, 9, 2, 95, 1, 0), (3, 9, 2, 95, 0, 1), (3, 10, 2, 95, 0, 0), "
      "(4, 9, 2, 95, 0, 0)");
  // Rows that are uploaded, deleted, of another relationId or of another actionType take no part
  // in the pending value for (3, 9).
  EXPECT_DOUBLE_EQ(engine_.getPendingIntegrationLevel(3, 9), 2.0);
  EXPECT_DOUBLE_EQ(engine_.getIntegrationValue(3, 9), 2.0);

  exec(
      "insert into ovt_integrationvalue (actionType, actionValue, relationId, isDel) values "
      "(3, 50, 9, 1), (3, 10, 9, 0), (3, 20, 10, 0)");
  // The server value counts only undeleted rows of the same action and relation: 10, plus the
  // pending 2, gives 12. The deleted 50 and relationId 10's 20 are ignored.
  EXPECT_DOUBLE_EQ(engine_.getIntegrationValue(3, 9), 12.0);
  EXPECT_DOUBLE_EQ(engine_.getPendingIntegrationLevel(3, 9), 2.0);

  EXPECT_TRUE(engine_.saveIntegrationValue(3, 9, 1, 88.5));
  // Saving a new waiting award raises the total by 0.5, from 12 to 12.5, and appends a record
  // whose fraction is stored as given.
  EXPECT_DOUBLE_EQ(engine_.getIntegrationValue(3, 9), 12.5);
  EXPECT_EQ(
      column("ovt_integrationvaluerecord", sql::kOvtIntegrationValueRecord, "fraction").back(),
      "88.5");
}

TEST_F(CountsTest, PointsWithoutUserOrTables) {
  EXPECT_EQ(engine_.getPendingIntegrationLevel(3, 9), 0);
  EXPECT_EQ(engine_.getIntegrationValue(3, 9), 0);
  EXPECT_FALSE(engine_.saveIntegrationValue(3, 9, 1, 80));
  login();
  exec(
      "insert into ovt_integrationvalue (actionType, actionValue, relationId, isDel) values "
      "(3, 10, 9, 0)");
  exec("drop table ovt_integrationvaluerecord");
  EXPECT_EQ(engine_.getPendingIntegrationLevel(3, 9), 0);
  // Without the award table the pending part is 0, so the total is the server value alone. Saving
  // an award then fails.
  EXPECT_DOUBLE_EQ(engine_.getIntegrationValue(3, 9), 10.0);
  EXPECT_FALSE(engine_.saveIntegrationValue(3, 9, 1, 80));
}

// --- Exam-paper scores

TEST_F(CountsTest, PaperScoresStoreOneRowPerCall) {
  EXPECT_FALSE(engine_.sendEvaluationScore(40, 1, 1, "d", "r"));
  login();
  exec("insert into ovt_evaluation (paperId, unitType, paperName, testId) values (88, 1, 'p', 5)");
  // -2147483648 + 5 = -2147483643.
  const int kTest5 = -2147483643;  // the sign bit and test 5
  // While ovt_evaluation has a row with testId 5, this call is stored under that row's paperId 88
  // and testId 5. Both sign-bit calls are stored with isUploaded 1.
  ASSERT_TRUE(engine_.sendEvaluationScore(kTest5, 100, 92.5, "detail \xE4\xB8\xAD", "report"));
  exec("delete from ovt_evaluation");
  // With the evaluation row deleted, the raw id itself becomes the paperId, yet testId 5 is still
  // recorded.
  ASSERT_TRUE(engine_.sendEvaluationScore(kTest5, 100, 80, "d", "r"));
  ASSERT_TRUE(engine_.sendEvaluationScore(40, 100, 70, "d", "r"));
  // Two calls with the same id store two rows; nothing is replaced.
  ASSERT_TRUE(engine_.sendEvaluationScore(40, 100, 71, "d", "r"));
  ASSERT_TRUE(engine_.sendEvaluationScoreEx(6, 41, 100, 60, "d", "r", "result", "answer"));

  auto stored = [this](const std::string& name) {
    return column("ovt_evaluationScore", sql::kOvtEvaluationScore, name);
  };
  using Texts = std::vector<std::string>;
  EXPECT_EQ(stored("paperId"), (Texts{"88", "-2147483643", "40", "40", "41"}));
  EXPECT_EQ(stored("testId"), (Texts{"5", "5", "0", "0", "6"}));
  EXPECT_EQ(stored("isUploaded"), (Texts{"1", "1", "0", "0", "0"}));
  EXPECT_EQ(stored("isDel"), (Texts{"0", "0", "0", "0", "0"}));
  EXPECT_EQ(stored("evalScore"), (Texts{"92.5", "80.0", "70.0", "71.0", "60.0"}));
  EXPECT_EQ(stored("evalScoreDetail")[0], "detail \xE4\xB8\xAD");
  EXPECT_EQ(stored("answer"), (Texts{"NULL", "NULL", "NULL", "NULL", "answer"}));
  EXPECT_EQ(stored("resultContent"), (Texts{"NULL", "NULL", "NULL", "NULL", "result"}));
  // Every row takes evalTime from the frozen clock, hence the same 14 digits five times.
  EXPECT_EQ(stored("evalTime"), Texts(5, kCountsNow));
}

TEST_F(CountsTest, PaperScoresWithoutTable) {
  login();
  exec("drop table ovt_evaluationScore");
  EXPECT_FALSE(engine_.sendEvaluationScore(40, 100, 70, "d", "r"));
  EXPECT_FALSE(engine_.sendEvaluationScoreEx(6, 41, 100, 60, "d", "r", "result", "answer"));
}

// --- Upload status

TEST_F(CountsTest, TaskUploadStatusListsTheTasksResults) {
  // Without a user the status is an empty JSON array rather than an error.
  EXPECT_EQ(engine_.getTaskUploadStatus(31), "[]");
  login();
  auto insert = [this](int objId, const char* isUploaded, const char* isUploadedWav) {
    exec(
        "insert into ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
        "taskTime, isLocalOnly, isReady, state, fileNo, isUploaded, isUploadedWav) values ('u', " +
        std::to_string(objId) + ", 1, 1, 1, 80, '', 1, 1, 0, 0, " + isUploaded + ", " +
        isUploadedWav + ")");
  };
  insert(31, "1", "1");
  insert(31, "0", "0");
  // Explicit NULLs come back as isUploaded 1 and isUploadedWav 0 in the expectation below. The id
  // is the row's _ID in insertion order.
  insert(31, "NULL", "NULL");
  insert(32, "0", "2");
  EXPECT_EQ(engine_.getTaskUploadStatus(31),
            "[{\"id\":1,\"isUploaded\":1,\"isUploadedWav\":1},{\"id\":2,\"isUploaded\":0,"
            "\"isUploadedWav\":0},{\"id\":3,\"isUploaded\":1,\"isUploadedWav\":0}]");
  EXPECT_EQ(engine_.getTaskUploadStatus(32), "[{\"id\":4,\"isUploaded\":0,\"isUploadedWav\":2}]");
  EXPECT_EQ(engine_.getTaskUploadStatus(33), "[]");
  exec("drop table ovt_resultlist");
  // A missing table gives the same empty array as a task with no results.
  EXPECT_EQ(engine_.getTaskUploadStatus(31), "[]");
}

}  // namespace
}  // namespace core
