/*
 * Tests FindStoredResult and TaskSendFlag on a fixture user database: matching on all four
 * numbers, taking the first of several matches, NULL against empty recorded answers, negative
 * contest ids, page encodings, missing or unreadable tables, and the exact-Y task flag. SqlTrace
 * captures the statements run, and find keeps databaseFailed so a failed read can be told from no
 * match.
 */
#include "pages/base/stored_results.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/text.h"
#include "pages/base/page_request.h"
#include "tests/support/page_fixture.h"
#include "tests/support/sql_trace.h"

namespace pages {
namespace {

// A page for making requests; never rendered.
class RequestOnlyPage : public PageModel {
 public:
  using PageModel::PageModel;
  // Never called; only PageRequest needs the page.
  std::string render(const std::string&) override { return std::string(); }
};

class StoredResultsTest : public testsupport::PageFixture {
 protected:
  // Adds a result row; sendData "NULL" stores NULL.
  void addResult(const std::string& uuid, int objId, int unitId, int type, int actionType,
                 double fraction, const std::string& sendDataSql = "NULL") {
    // sendDataSql goes into the statement as SQL, so callers pass a quoted text or NULL.
    seed(
        "insert into ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
        "taskTime, isLocalOnly, isReady, sendData, state, fileNo) values ('" +
        uuid + "', " + std::to_string(objId) + ", " + std::to_string(unitId) + ", " +
        std::to_string(type) + ", " + std::to_string(actionType) + ", " + std::to_string(fraction) +
        ", '20240305100000', 0, 1, " + sendDataSql + ", 0, 0)");
  }

  std::optional<StoredResult> find(int objId, int unitId, int unitType, int actionType,
                                   PageEncoding encoding = PageEncoding::kAnsi) {
    RequestOnlyPage page(templatePath("probe.tpl"));
    // The encoding given here decides how the found texts arrive.
    PageRequest request(page, "", encoding);
    std::optional<StoredResult> found =
        FindStoredResult(request, objId, unitId, unitType, actionType);
    // Read from the request before it ends, as the flag is kept on it.
    failed_ = request.databaseFailed();
    return found;
  }

  bool failed_ = false;
};

TEST_F(StoredResultsTest, FindsTheFirstRowOfAllFourNumbers) {
  testsupport::SqlTrace trace;
  openUserDatabase(7);
  // Rows that differ from the wanted one in one number each.
  addResult("obj", 16, 1234, 0, 2, 10);
  addResult("unit", 15, 1235, 0, 2, 11);
  addResult("type", 15, 1234, 1, 2, 12);
  addResult("action", 15, 1234, 0, 1, 13);
  // 'first' and 'second' both match; 'first' is stored first and is the one expected.
  addResult("first", 15, 1234, 0, 2, 88.5, "'7@1@x@A'");
  addResult("second", 15, 1234, 0, 2, 90, "'later'");
  // Drops the inserts, so the last statement is the lookup's own.
  trace.clear();

  const std::optional<StoredResult> found = find(15, 1234, 0, 2);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->resultUuid, "first");
  EXPECT_EQ(found->fraction, 88.5);
  EXPECT_EQ(found->sendData, "7@1@x@A");
  EXPECT_FALSE(failed_);
  const std::vector<std::string> statements = trace.statements();
  ASSERT_FALSE(statements.empty());
  // The condition is checked as built, with no blank after ==.
  EXPECT_EQ(statements.back(),
            "select * from ovt_resultlist where objId ==15 AND unitId ==1234 AND type ==0 AND "
            "actionType ==2");
}

TEST_F(StoredResultsTest, NullAndEmptyRecordedAnswersDiffer) {
  openUserDatabase(7);
  // The two rows differ only in unitId, which picks NULL or empty.
  addResult("null", 15, 1, 5, 0, 1);
  addResult("empty", 15, 2, 5, 0, 1, "''");
  ASSERT_TRUE(find(15, 1, 5, 0));
  EXPECT_EQ(find(15, 1, 5, 0)->sendData, std::nullopt);
  EXPECT_EQ(find(15, 2, 5, 0)->sendData, "");
}

TEST_F(StoredResultsTest, ContestResultsHaveANegativeObjId) {
  openUserDatabase(7);
  addResult("contest", -3, 40, 2, 9, 75);
  const std::optional<StoredResult> found = find(-3, 40, 2, 9);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->resultUuid, "contest");
  // The sign matters: a task id 3 finds no contest row.
  EXPECT_FALSE(find(3, 40, 2, 9));
}

TEST_F(StoredResultsTest, TextsArriveInThePageEncoding) {
  openUserDatabase(7);
  addResult("u", 15, 1, 5, 0, 1, "'7@1@x@答'");
  // One stored text, read in each page encoding.
  EXPECT_EQ(find(15, 1, 5, 0, PageEncoding::kAnsi)->sendData, core::Utf8ToAnsi("7@1@x@答"));
  EXPECT_EQ(find(15, 1, 5, 0, PageEncoding::kUtf8)->sendData, "7@1@x@答");
}

TEST_F(StoredResultsTest, NoneWithoutDatabaseTableOrReadableTable) {
  // Nobody logged in.
  EXPECT_FALSE(find(15, 1, 5, 0));
  // This is no match, not a failure.
  EXPECT_FALSE(failed_);

  openUserDatabase(7);
  // A missing table is also no match without failure.
  seed("drop table ovt_resultlist");
  EXPECT_FALSE(find(15, 1, 5, 0));
  EXPECT_FALSE(failed_);

  // A table without the columns of the condition: the read fails, and says so.
  seed("create table ovt_resultlist (resultUuid text)");
  EXPECT_FALSE(find(15, 1, 5, 0));
  EXPECT_TRUE(failed_);
}

TEST_F(StoredResultsTest, TaskSendFlagIsYOnlyForATaskThatAsksExactlyY) {
  openUserDatabase(7);
  // Rows 2, 4 and 5 hold y, NULL and Y with a trailing blank; task 6 has no row.
  seed(
      "insert into ovt_tasklist (taskId, ftime, etime, sendDat, isSubmit) values "
      "(1, '', '', 'Y', 0), (2, '', '', 'y', 0), (3, '', '', 'N', 0), (4, '', '', NULL, 0), "
      "(5, '', '', 'Y ', 0)");
  RequestOnlyPage page(templatePath("probe.tpl"));
  PageRequest request(page, "");
  const struct {
    int objId;
    const char* flag;
  } cases[] = {{1, "Y"}, {2, "N"}, {3, "N"}, {4, "N"}, {5, "N"}, {6, "N"}};
  for (const auto& c : cases) EXPECT_EQ(TaskSendFlag(request, c.objId), c.flag) << c.objId;

  // Free practice never reads a task, not even one numbered 0 or below.
  seed(
      "insert into ovt_tasklist (taskId, ftime, etime, sendDat, isSubmit) values "
      "(0, '', '', 'Y', 0), (-1, '', '', 'Y', 0)");
  // Started after the seeding, so only TaskSendFlag's statements are counted.
  testsupport::SqlTrace trace;
  EXPECT_EQ(TaskSendFlag(request, 0), "N");
  EXPECT_EQ(TaskSendFlag(request, -1), "N");
  EXPECT_TRUE(trace.statements().empty());

  seed("drop table ovt_tasklist");
  EXPECT_EQ(TaskSendFlag(request, 1), "N");
  // A missing table gives N and does not mark the read failed.
  EXPECT_FALSE(request.databaseFailed());
}

TEST_F(StoredResultsTest, TaskSendFlagIsNWithoutAUser) {
  RequestOnlyPage page(templatePath("probe.tpl"));
  // Built before any user database is opened.
  PageRequest request(page, "");
  EXPECT_EQ(TaskSendFlag(request, 1), "N");
}

}  // namespace
}  // namespace pages
