// The paging loop: which pages it asks for, where it stops, and when the list's stamp is stored.

#include "handlers/paged_sync.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/web_api_fixture.h"
#include "webapi/task_list_request.h"

namespace handlers {
namespace {

using testsupport::RecordedRequest;
using testsupport::Reply;

// One page of a task list of `pages` pages: task 10 + page, the stamp "new".
std::string TaskPageBody(int page, int pages) {
  // For page 2 of 3 this gives totalPage 3 and taskId 12. Pages 0 to pages-1 therefore save ids
  // 10, 11, 12, and every reply carries the stamp "new".
  return R"({"result":true,"totalPage":)" + std::to_string(pages) +
         R"(,"timestamp":"new","taskList":[{"taskId":)" + std::to_string(10 + page) +
         R"(,"ftime":"f","etime":"e","remark":"r","sendDat":"s"}]})";
}

// What page 1 answers when it stops the list.
enum class SecondPage { kGood, kBrokenGzip, kResultFalse, kNoList };

class PagedSyncTest : public testsupport::LoggedInWebApiFixture {
 protected:
  // Each test starts with "old" stored. A request carrying "old" and a stored "new" afterwards
  // show which stamp the loop sends and when it writes one.
  PagedSyncTest() { engine_.setTaskListTimeStamp("old"); }

  // Serves a task list of `pages` pages (the count every reply gives) whose page 1 answers as
  // second says.
  void serveTasks(int pages, SecondPage second = SecondPage::kGood) {
    server_.route("GET", "/index.do?action=tasklist",
                  [pages, second](const RecordedRequest& request) {
                    // The query numbers pages from 0, and each reply is built from that number.
                    const int page = std::stoi(request.queryValue("pageNum"));
                    if (page == 1 && second == SecondPage::kBrokenGzip) {
                      // The case FailedGet uses half of a gzip stream sent as plain text for page
                      // 1, so getting that page fails.
                      std::string cut = Reply::gzipRaw(TaskPageBody(page, pages)).body;
                      cut.resize(cut.size() / 2);
                      return Reply::text(cut);
                    }
                    if (page == 1 && second == SecondPage::kResultFalse) {
                      // This is the NotOk case: result false, while still claiming three pages.
                      return Reply::json(R"({"result":false,"totalPage":3,"taskList":[]})");
                    }
                    if (page == 1 && second == SecondPage::kNoList) {
                      // A successful reply with its own stamp but no taskList, so saveTaskList
                      // fails (FailedSave).
                      return Reply::json(R"({"result":true,"totalPage":3,"timestamp":"x"})");
                    }
                    return Reply::json(TaskPageBody(page, pages));
                  });
  }

  bool syncTasks() {
    // The loop runs with the server base URL and the task-list stamp getter and setter. The page
    // count comes from the first page's totalPage, and the save callback ignores whether the page
    // is the first.
    return SyncPagedList<webapi::TaskListRequest>(
        engine_, engine_.getServerUrl(),
        {&core::RunningEngine::getTaskListTimeStamp, &core::RunningEngine::setTaskListTimeStamp},
        PageCount::kFromFirstPage, [](webapi::TaskListRequest& request, bool /*firstPage*/) {
          return request.saveTaskList();
        });
  }

  // The paging texts of every request so far: "<sessionKey>/<timestamp>/<pageNum>".
  std::vector<std::string> pagesAsked() const {
    std::vector<std::string> asked;
    // The list is in request order and the server keeps every request, so a second run appends
    // after the first.
    for (const RecordedRequest& r : server_.requests()) {
      asked.push_back(r.queryValue("sessionKey") + "/" + r.queryValue("timestamp") + "/" +
                      r.queryValue("pageNum"));
    }
    return asked;
  }
};

// All three pages are asked with the stamp held before the run. "new" is written only once page 2
// has been saved.
TEST_F(PagedSyncTest, WalksEveryPageWithTheOldStampAndStoresTheLastReplysStamp) {
  serveTasks(3);
  EXPECT_TRUE(syncTasks());
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"42/old/0", "42/old/1", "42/old/2"}));
  EXPECT_EQ(userRows("select taskId as x from ovt_tasklist order by taskId"), "10;11;12");
  EXPECT_EQ(engine_.getTaskListTimeStamp(), "new");
}

struct PagedStopCase {
  std::string name;
  SecondPage second;
};
// Lets gtest show a case by its name alone.
void PrintTo(const PagedStopCase& c, std::ostream* os) { *os << c.name; }

class PagedSyncStopTest : public PagedSyncTest,
                          public ::testing::WithParamInterface<PagedStopCase> {};

// When page 1 stops the loop, page 2 is never asked, page 0's row stays and the stamp remains
// "old". The next run asks page 0 again with "old".
TEST_P(PagedSyncStopTest, AStopKeepsTheOldStampAndTheSavedPagesAndTheNextRunStartsAtZero) {
  serveTasks(3, GetParam().second);
  EXPECT_FALSE(syncTasks());
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"42/old/0", "42/old/1"}));
  EXPECT_EQ(userRows("select taskId as x from ovt_tasklist order by taskId"), "10");
  EXPECT_EQ(engine_.getTaskListTimeStamp(), "old");

  // This second serveTasks gives a good page 1 for the next run.
  serveTasks(3);
  EXPECT_TRUE(syncTasks());
  // The first two entries are the stopped run's requests, followed by the full three-page run.
  EXPECT_EQ(pagesAsked(),
            (std::vector<std::string>{"42/old/0", "42/old/1", "42/old/0", "42/old/1", "42/old/2"}));
  EXPECT_EQ(engine_.getTaskListTimeStamp(), "new");
}

// Each case names one way page 1 can stop the loop.
INSTANTIATE_TEST_SUITE_P(Cases, PagedSyncStopTest,
                         ::testing::Values(PagedStopCase{"FailedGet", SecondPage::kBrokenGzip},
                                           PagedStopCase{"NotOk", SecondPage::kResultFalse},
                                           PagedStopCase{"FailedSave", SecondPage::kNoList}),
                         testsupport::CaseName<PagedStopCase>);

TEST_F(PagedSyncTest, APageCountOfZeroOrNoneSavesTheFirstPageOnly) {
  // 0 and -2 are not positive, and the string "3" is not a number. Each leaves the loop after the
  // single first page: the page is saved, but the sync answers false and the stamp is untouched.
  for (const char* count : {"0", "-2", "\"3\""}) {
    SCOPED_TRACE(count);
    // Emptying the table lets each count's row check see only its own run.
    execUser("delete from ovt_tasklist");
    server_.route(
        "GET", "/index.do?action=tasklist",
        Reply::json(std::string(R"({"result":true,"timestamp":"new","totalPage":)") + count +
                    R"(,"taskList":[{"taskId":10,"ftime":"f","etime":"e",)"
                    R"("remark":"r","sendDat":"s"}]})"));
    // The server keeps all requests, so the count is taken from before this iteration.
    const size_t before = server_.requestCount();
    EXPECT_FALSE(syncTasks());
    EXPECT_EQ(server_.requestCount(), before + 1);
    EXPECT_EQ(userRows("select taskId as x from ovt_tasklist"), "10");
    EXPECT_EQ(engine_.getTaskListTimeStamp(), "old");
  }
}

// With user and session key -1, the request still goes out with sessionKey -1, an empty stamp and
// page 0, but the sync fails.
TEST_F(PagedSyncTest, WithoutAUserDatabaseTheFirstPageFails) {
  serveTasks(1);
  engine_.switchUser(-1);
  engine_.setSessionKey(-1);
  EXPECT_FALSE(syncTasks());
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"-1//0"}));
}

}  // namespace
}  // namespace handlers
