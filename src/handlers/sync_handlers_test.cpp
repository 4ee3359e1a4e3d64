// The seven list synchronisation messages, sent from a page: each pages through the loopback
// server into the user database and is answered under its full name.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "handlers/sync_book_exercise_list_handler.h"
#include "handlers/sync_evaluation_handler.h"
#include "handlers/sync_film_track_list_handler.h"
#include "handlers/sync_part_list_handler.h"
#include "handlers/sync_task_list_handler.h"
#include "handlers/sync_test_history_list_handler.h"
#include "handlers/sync_test_list_handler.h"
#include "tests/support/case_name.h"
#include "tests/support/handler_fixture.h"
#include "tests/support/hostile_peers.h"

namespace handlers {
namespace {

using testsupport::RecordedRequest;
using testsupport::Reply;

// The list member and one element (with the id given) of each paged action.
struct SyncListShape {
  // JSON key under which a reply carries its list, such as "taskList".
  const char* member;
  // Builds one list element whose id field holds the given id; the other fields are fixed filler.
  std::function<std::string(int)> element;
};

// Keyed by the action query value; a function-local static, so the map is built once, on first
// use.
const std::map<std::string, SyncListShape>& SyncListShapes() {
  static const std::map<std::string, SyncListShape> shapes{
      {"paperlist",
       {"paperList",
        [](int id) {
          return R"({"paperId":)" + std::to_string(id) +
                 R"(,"paperName":"p","gradeName":"g","zipFile":"z"})";
        }}},
      {"filmtracklist_new",
       {"unitList",
        [](int id) {
          return R"({"unitId":)" + std::to_string(id) +
                 R"(,"unitType":1,"unitName":"u","picurl":"p","content":"c","gradeName":"g",)"
                 R"("zipFile":"z"})";
        }}},
      {"tasklist",
       {"taskList",
        [](int id) {
          return R"({"taskId":)" + std::to_string(id) +
                 R"(,"ftime":"f","etime":"e","remark":"r","sendDat":"s"})";
        }}},
      {"taskremark",
       {"remarkList",
        [](int id) {
          return R"({"taskId":)" + std::to_string(id) + R"(,"content":"c","createTime":"t"})";
        }}},
      {"getPaperResultList",
       {"resultList",
        [](int id) {
          // The result history is keyed by paperId, with testId fixed at 1, so its test case reads
          // paperId back.
          return R"({"testId":1,"paperId":)" + std::to_string(id) +
                 R"(,"paperScore":1,"partScore":"p","resultContent":"r","reportContent":"r",)"
                 R"("createTime":"t"})";
        }}},
      {"testlist",
       {"taskList",
        [](int id) {
          // Test entries come under "taskList" like tasks, with an empty paperList.
          return R"({"testId":)" + std::to_string(id) +
                 R"(,"ftime":"f","etime":"e","remark":"r","sendDat":"s","testLong":1,)"
                 R"("showResult":1,"paperList":[]})";
        }}},
  };
  return shapes;
}
// partlist has the film tracks' shape.
const SyncListShape& SyncShapeOf(const std::string& action) {
  // partlist is redirected because it has no entry of its own; any other unlisted action makes
  // at() throw std::out_of_range.
  return SyncListShapes().at(action == "partlist" ? "filmtracklist_new" : action);
}

// Page `page` of action's list: pages pages, the element of id 10 + page, the stamp
// "new-<action>".
Reply SyncListPage(const std::string& action, int page, int pages) {
  const SyncListShape& shape = SyncShapeOf(action);
  // Example: ("tasklist", 1, 2) gives
  // {"result":true,"totalPage":2,"timestamp":"new-tasklist","taskList":[{"taskId":11,...}]}, so a
  // two-page sync saves ids 10 and 11.
  return Reply::json(R"({"result":true,"totalPage":)" + std::to_string(pages) +
                     R"(,"timestamp":"new-)" + action + R"(",")" + shape.member + R"(":[)" +
                     shape.element(10 + page) + "]}");
}

using SyncRegister = void (*)(ProcessMessageDelegateSet&);
using SyncStampGetter = std::string (core::RunningEngine::*)();
using SyncStampSetter = void (core::RunningEngine::*)(const std::string&);

// Fixture with every list handler registered, plus helpers that serve paged lists and read back
// the requests and answers.
class SyncHandlerTest : public testsupport::HandlerFixture {
 protected:
  // Registers the seven sync handlers on the fixture's delegate set, so a message sent from a page
  // reaches its handler; the teacher book-list handler is not among them.
  SyncHandlerTest() {
    for (SyncRegister registerHandler :
         {&RegisterSyncBookExerciseListHandler, &RegisterSyncEvaluationHandler,
          &RegisterSyncFilmTrackListHandler, &RegisterSyncPartListHandler,
          &RegisterSyncTestListHandler, &RegisterSyncTestHistoryListHandler,
          &RegisterSyncTaskListHandler}) {
      registerHandler(delegates());
    }
  }

  // Serves action's list with `pages` pages, each reply claiming pagesSaid(page) pages.
  void serveList(const std::string& action, std::function<int(int)> pagesSaid) {
    server_.route("GET", "/index.do?action=" + action,
                  [action, pagesSaid](const RecordedRequest& request) {
                    // Each request's pageNum picks the page; std::stoi throws if it is missing or
                    // not a number.
                    const int page = std::stoi(request.queryValue("pageNum"));
                    return SyncListPage(action, page, pagesSaid(page));
                  });
  }
  // Every page claims the same count, the common case.
  void serveList(const std::string& action, int pages) {
    serveList(action, [pages](int) { return pages; });
  }

  // The answers so far as "<name> [<bool>]".
  std::vector<std::string> answerTexts() const {
    std::vector<std::string> texts;
    for (const testsupport::HandlerAnswer& a : answers()) {
      // Anything other than exactly one bool argument shows as " [other]", so an answer of the
      // wrong shape fails the comparisons.
      const bool oneBool = a.arguments->GetSize() == 1 && a.arguments->GetType(0) == VTYPE_BOOL;
      texts.push_back(a.name +
                      (oneBool ? (a.arguments->GetBool(0) ? " [true]" : " [false]") : " [other]"));
    }
    return texts;
  }

  // "<path after the base URL>" of each request so far, with "?" and the query.
  std::vector<std::string> targets() const {
    std::vector<std::string> found;
    for (const RecordedRequest& r : server_.requests()) {
      // Drops the base URL, so the expected targets begin with "index.do" and keep their whole
      // query.
      found.push_back(r.url.substr(server_.baseUrl().size()));
    }
    return found;
  }
};

// One paged list: the message sent, the action it should request, the table it fills and the
// engine stamp it reads and writes.
struct SyncListCase {
  std::string name;
  std::string message;  // as the page sends it
  std::string action;
  // Must alias its column as x; userRows joins the values with ";", giving "10;11" for two pages.
  std::string rows;  // query of the ids saved, as column x
  SyncStampGetter getStamp;
  SyncStampSetter setStamp;
};
// gtest prints a parameter through PrintTo, so failure messages name the case.
void PrintTo(const SyncListCase& c, std::ostream* os) { *os << c.name; }

class SyncListHandlerTest : public SyncHandlerTest,
                            public ::testing::WithParamInterface<SyncListCase> {};

TEST_P(SyncListHandlerTest, PagesThroughTheListAndStoresItsStampAfterTheLastPage) {
  const SyncListCase& c = GetParam();
  (engine_.*c.setStamp)("old");
  // Two pages: ids 10 and 11 are saved and each reply carries the stamp "new-<action>".
  serveList(c.action, 2);
  sendFromPage(c.message);
  // The old stamp goes with every page, so the new one is stored only after the last; 42 is the
  // session key the fixture's engine holds.
  const std::string query = "&sessionKey=42&timestamp=old&pageNum=";
  EXPECT_EQ(targets(), (std::vector<std::string>{"index.do?action=" + c.action + query + "0",
                                                 "index.do?action=" + c.action + query + "1"}));
  EXPECT_EQ(userRows(c.rows), "10;11");
  EXPECT_EQ((engine_.*c.getStamp)(), "new-" + c.action);
  // The answer uses the message name as sent, "#" suffix included.
  EXPECT_EQ(answerTexts(), (std::vector<std::string>{c.message + " [true]"}));
}

// The task list and book exercises are left out: the task list makes two syncs in a row and book
// exercises are not paged, so each has its own test.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncListHandlerTest,
    ::testing::Values(SyncListCase{"Evaluation", "JsExt.SyncEvaluation", "paperlist",
                                   "select paperId as x from ovt_evaluation order by paperId",
                                   &core::RunningEngine::getEvaluationTimeStamp,
                                   &core::RunningEngine::setEvaluationTimeStamp},
                      SyncListCase{"TestHistoryList", "JsExt.SyncTestHistoryList#1",
                                   "getPaperResultList",
                                   "select paperId as x from ovt_evaluationScore order by paperId",
                                   &core::RunningEngine::getTestHistoryTimeStamp,
                                   &core::RunningEngine::setTestHistoryTimeStamp},
                      SyncListCase{"FilmTrackList", "JsExt.SyncFilmTrackList#2",
                                   "filmtracklist_new",
                                   "select unitId as x from ovt_filmtrackcatalog order by unitId",
                                   &core::RunningEngine::getFilmTrackCatalogTimeStamp,
                                   &core::RunningEngine::setFilmTrackCatalogTimeStamp},
                      SyncListCase{"PartList", "JsExt.SyncPartList", "partlist",
                                   "select unitId as x from ovt_partabccatalog order by unitId",
                                   &core::RunningEngine::getPartAbcCatalogTimeStamp,
                                   &core::RunningEngine::setPartAbcCatalogTimeStamp},
                      SyncListCase{"TestList", "JsExt.SyncTestList#3", "testlist",
                                   "select testId as x from ovt_testTimeInfo order by testId",
                                   &core::RunningEngine::getTestCatalogTimeStamp,
                                   &core::RunningEngine::setTestCatalogTimeStamp}),
    testsupport::CaseName<SyncListCase>);

// Tasks are paged before remarks, each request sending its own stamp and each list storing its own
// new one.
TEST_F(SyncHandlerTest, TaskListSyncsTasksThenRemarksEachWithItsStamp) {
  engine_.setTaskListTimeStamp("old-tasks");
  engine_.setTaskRemarkTimeStamp("old-remarks");
  serveList("tasklist", 2);
  serveList("taskremark", 1);
  sendFromPage("JsExt.SyncTaskList#abc");
  EXPECT_EQ(targets(),
            (std::vector<std::string>{
                "index.do?action=tasklist&sessionKey=42&timestamp=old-tasks&pageNum=0",
                "index.do?action=tasklist&sessionKey=42&timestamp=old-tasks&pageNum=1",
                "index.do?action=taskremark&sessionKey=42&timestamp=old-remarks&pageNum=0"}));
  EXPECT_EQ(userRows("select taskId as x from ovt_tasklist order by taskId"), "10;11");
  EXPECT_EQ(userRows("select taskId as x from ovt_taskremark order by taskId"), "10");
  EXPECT_EQ(engine_.getTaskListTimeStamp(), "new-tasklist");
  EXPECT_EQ(engine_.getTaskRemarkTimeStamp(), "new-taskremark");
  EXPECT_EQ(answerTexts(), (std::vector<std::string>{"JsExt.SyncTaskList#abc [true]"}));
}

TEST_F(SyncHandlerTest, AFailingTaskListStillSyncsTheRemarksButAnswersFalse) {
  engine_.setTaskListTimeStamp("old-tasks");
  // A refused tasklist page stops the task sync with its stamp kept, yet the remarks still run;
  // the answer is false because one part failed.
  server_.route("GET", "/index.do?action=tasklist", Reply::json(R"({"result":false})"));
  serveList("taskremark", 1);
  sendFromPage("JsExt.SyncTaskList");
  EXPECT_EQ(userRows("select taskId as x from ovt_taskremark"), "10");
  EXPECT_EQ(engine_.getTaskListTimeStamp(), "old-tasks");
  // The remark stamp advances though the task stamp does not.
  EXPECT_EQ(engine_.getTaskRemarkTimeStamp(), "new-taskremark");
  EXPECT_EQ(answerTexts(), (std::vector<std::string>{"JsExt.SyncTaskList [false]"}));
}

// A page nested far deeper than any reply, plain or gzip-encoded, is refused like a page the
// server did not accept; the handler answers, and the next sync works.
TEST_F(SyncHandlerTest, ADeeplyNestedPageIsRefusedAndTheNextSyncWorks) {
  // One task whose unitList nests 150000 arrays deep; the reply is otherwise a valid one-page
  // list.
  const std::string page =
      R"({"result":true,"totalPage":1,"timestamp":"deep","taskList":[{"taskId":7,"ftime":"f",)"
      R"("etime":"e","remark":"r","sendDat":"s","unitList":)" +
      testsupport::NestedArrays(150000) + "}]}";
  engine_.setTaskListTimeStamp("old-tasks");
  serveList("taskremark", 1);
  // Served plain and then gzip-encoded; each send re-routes tasklist and gets its own answer.
  for (const Reply& reply : {Reply::json(page), Reply::gzipEncoded(page)}) {
    server_.route("GET", "/index.do?action=tasklist", reply);
    sendFromPage("JsExt.SyncTaskList");
  }
  EXPECT_EQ(userRows("select taskId as x from ovt_tasklist"), "");
  // Neither reply saved a row or moved the stamp.
  EXPECT_EQ(engine_.getTaskListTimeStamp(), "old-tasks");

  // Relies on the new route replacing the deep one; the third send then saves task 10, showing the
  // refusals left nothing blocked.
  serveList("tasklist", 1);
  sendFromPage("JsExt.SyncTaskList");
  EXPECT_EQ(userRows("select taskId as x from ovt_tasklist"), "10");
  // Two refusals answer false and the last sync true, under the bare name each time.
  EXPECT_EQ(answerTexts(),
            (std::vector<std::string>{"JsExt.SyncTaskList [false]", "JsExt.SyncTaskList [false]",
                                      "JsExt.SyncTaskList [true]"}));
}

TEST_F(SyncHandlerTest, EvaluationFollowsThePageCountOfTheLatestReply) {
  // Page 0 claims 2 pages and later ones 3, so following the latest count fetches page 2 too.
  serveList("paperlist", [](int page) { return page == 0 ? 2 : 3; });
  sendFromPage("JsExt.SyncEvaluation");
  EXPECT_EQ(server_.requestCount(), 3u);
  EXPECT_EQ(userRows("select paperId as x from ovt_evaluation order by paperId"), "10;11;12");
  EXPECT_EQ(answerTexts(), (std::vector<std::string>{"JsExt.SyncEvaluation [true]"}));
}

TEST_F(SyncHandlerTest, OtherListsTakeThePageCountOfTheFirstReply) {
  serveList("testlist", [](int page) { return page == 0 ? 2 : 3; });
  sendFromPage("JsExt.SyncTestList");
  // Same replies, but only 2 requests: the test list keeps the first reply's count.
  EXPECT_EQ(server_.requestCount(), 2u);
  EXPECT_EQ(answerTexts(), (std::vector<std::string>{"JsExt.SyncTestList [true]"}));
}

TEST_F(SyncHandlerTest, BookExercisesAreOneRequestThatEmptiesTheStamp) {
  engine_.setBookExerciseTimeStamp("old");
  // A stale row that the sync must replace.
  execUser("insert into ovt_bookexercise (bookId, isDel) values (9, 0)");
  // A bare array of book ids, duplicate included; the rows come out as "3;5", so the duplicate is
  // stored once and book 9 is gone.
  server_.route("GET", "/ovt/ovtInterface/action/getExamQuestionExistBook.do",
                Reply::json("[3,5,5]"));
  sendFromPage("JsExt.SyncBookExerciseList#x");
  EXPECT_EQ(targets(),
            (std::vector<std::string>{"ovt/ovtInterface/action/getExamQuestionExistBook.do"}));
  EXPECT_EQ(userRows("select bookId as x from ovt_bookexercise order by bookId"), "3;5");
  // This sync empties the stamp rather than storing one from the reply.
  EXPECT_EQ(engine_.getBookExerciseTimeStamp(), "");
  EXPECT_EQ(answerTexts(), (std::vector<std::string>{"JsExt.SyncBookExerciseList#x [true]"}));
}

TEST_F(SyncHandlerTest, AnEmptyPageCountSavesThePageButAnswersFalse) {
  engine_.setPartAbcCatalogTimeStamp("old");
  // totalPage 0 on the only page: the page is saved yet the list counts as unfinished, so the
  // stamp stays "old" and the answer is false.
  serveList("partlist", 0);
  sendFromPage("JsExt.SyncPartList");
  EXPECT_EQ(server_.requestCount(), 1u);
  EXPECT_EQ(userRows("select unitId as x from ovt_partabccatalog"), "10");
  EXPECT_EQ(engine_.getPartAbcCatalogTimeStamp(), "old");
  EXPECT_EQ(answerTexts(), (std::vector<std::string>{"JsExt.SyncPartList [false]"}));
}

TEST_F(SyncHandlerTest, BeforeLoginTheListsAnswerFalse) {
  // No user and session key -1: the request still goes out with that key and an empty timestamp,
  // but the answer is false though the server returns a valid page.
  engine_.switchUser(-1);
  engine_.setSessionKey(-1);
  serveList("paperlist", 1);
  sendFromPage("JsExt.SyncEvaluation");
  EXPECT_EQ(
      targets(),
      (std::vector<std::string>{"index.do?action=paperlist&sessionKey=-1&timestamp=&pageNum=0"}));
  EXPECT_EQ(answerTexts(), (std::vector<std::string>{"JsExt.SyncEvaluation [false]"}));
}

}  // namespace
}  // namespace handlers
