// The paged list replies and the savers that write one page each into the user database.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>

#include "tests/support/case_name.h"
#include "tests/support/web_api_fixture.h"
#include "webapi/film_track_list_new_request.h"
#include "webapi/get_exam_question_exist_book_request.h"
#include "webapi/get_paper_result_list_request.h"
#include "webapi/paper_list_request.h"
#include "webapi/part_list_request.h"
#include "webapi/task_list_request.h"
#include "webapi/task_remark_request.h"
#include "webapi/test_list_request.h"

namespace webapi {
namespace {

using testsupport::Reply;

// Fixture for the paged savers: fetchPage sends one request for page 0 and returns it for the test
// to read or save.
class PagedSaverTest : public testsupport::LoggedInWebApiFixture {
 protected:
  // A request of class Request sent for page 0, its reply being body (UTF-8 JSON).
  template <typename Request>
  std::unique_ptr<Request> fetchPage(const std::string& body) {
    // Both routes get the same body, so the request is answered whichever of the two servers it is
    // built for.
    server_.route("GET", "/index.do", Reply::json(body));
    server_.route("GET", "/ovt/ovtInterface/action/getExamQuestionExistBook.do", Reply::json(body));
    // Only the book-exercise request is built on the second server's base URL; every other request
    // class uses the first.
    const bool second = std::is_same_v<Request, GetExamQuestionExistBookRequest>;
    auto request = std::make_unique<Request>(second ? secondBaseUrl() : server_.baseUrl(), engine_);
    // Session key 42, an empty stamp and page 0: every test here works on a single first page.
    request->setPaging("42", "", "0");
    // EXPECT rather than ASSERT, so the request is still returned and the test goes on to its own
    // checks if get() fails.
    EXPECT_TRUE(request->get());
    return request;
  }
};

// One reply body with the expected isResultOk(), totalPage() and replyTimestamp().
struct PagedReplyCase {
  std::string name;
  std::string body;
  bool ok;
  int pages;
  std::string stamp;
};
// Prints only the case name, so a failure shows the label rather than the whole body.
void PrintTo(const PagedReplyCase& c, std::ostream* os) { *os << c.name; }

class PagedReplyTest : public PagedSaverTest,
                       public ::testing::WithParamInterface<PagedReplyCase> {};

// Checks the readers PagedListRequest gives every paged request, through TaskListRequest.
TEST_P(PagedReplyTest, ReadsResultPageCountAndStamp) {
  const PagedReplyCase& c = GetParam();
  std::unique_ptr<TaskListRequest> request = fetchPage<TaskListRequest>(c.body);
  EXPECT_EQ(request->isResultOk(), c.ok);
  EXPECT_EQ(request->totalPage(), c.pages);
  EXPECT_EQ(request->replyTimestamp(), c.stamp);
}

// ResultFalse: the members are present, but a refused reply still reads as -1 and an empty stamp.
// MembersOfOtherTypes: the text "3" and the number 5 are rejected by type. ResultAsText: the text
// "true" is no boolean, so the reply is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, PagedReplyTest,
    ::testing::Values(
        PagedReplyCase{"Complete", R"({"result":true,"totalPage":3,"timestamp":"2024a"})", true, 3,
                       "2024a"},
        PagedReplyCase{"ResultFalse", R"({"result":false,"totalPage":3,"timestamp":"2024a"})",
                       false, -1, ""},
        PagedReplyCase{"MembersMissing", R"({"result":true})", true, -1, ""},
        PagedReplyCase{"MembersOfOtherTypes", R"({"result":true,"totalPage":"3","timestamp":5})",
                       true, -1, ""},
        PagedReplyCase{"ResultAsText", R"({"result":"true","totalPage":3,"timestamp":"x"})", false,
                       -1, ""},
        PagedReplyCase{"NotJson", "<html>busy</html>", false, -1, ""}),
    testsupport::CaseName<PagedReplyCase>);

// The book-exercise endpoint may answer with a bare array, which counts as one page with no stamp.
// An object reply fails parseReply(), and its save answers false.
TEST_F(PagedSaverTest, BookExerciseReplyIsOnePageWithoutStampWhenItIsAnArray) {
  std::unique_ptr<GetExamQuestionExistBookRequest> array =
      fetchPage<GetExamQuestionExistBookRequest>("[3,5]");
  EXPECT_TRUE(array->parseReply());
  EXPECT_EQ(array->totalPage(), 1);
  EXPECT_EQ(array->replyTimestamp(), "");

  std::unique_ptr<GetExamQuestionExistBookRequest> object =
      fetchPage<GetExamQuestionExistBookRequest>(R"({"result":true,"timestamp":"x"})");
  EXPECT_FALSE(object->parseReply());
  EXPECT_FALSE(object->saveBookExercises(true));
}

// With true, the stored row 9 is gone after the save. The repeated 5 becomes one row and the text
// "7" is dropped, leaving 3:0 and 5:0.
TEST_F(PagedSaverTest, BookExercisesReplaceTheTableOncePerId) {
  execUser("insert into ovt_bookexercise (bookId, isDel) values (9, 1)");
  EXPECT_TRUE(
      fetchPage<GetExamQuestionExistBookRequest>(R"([3,5,5,"7"])")->saveBookExercises(true));
  EXPECT_EQ(userRows("select bookId || ':' || isDel as x from ovt_bookexercise order by bookId"),
            "3:0;5:0");
}

// The grade rule fills unitType: 八年级 gives 92, 高三 93, 一年级 91, and an empty name 91. Paper 5's own
// unitType 7 wins over the rule. The element without paperId and the one with the text "6" are
// skipped, and testId and content default to 0 and empty.
TEST_F(PagedSaverTest, PapersTakeTheGradeRuleAndDefaultsPerElement) {
  const std::string page = R"({"result":true,"totalPage":1,"timestamp":"t","paperList":[
      {"paperId":1,"paperName":"p1","gradeName":"八年级","zipFile":"z1","isDel":true},
      {"paperId":2,"paperName":"p2","gradeName":"高三","zipFile":"z2"},
      {"paperId":3,"paperName":"p3","gradeName":"一年级","zipFile":"z3"},
      {"paperId":4,"paperName":"p4","gradeName":"","zipFile":"z4"},
      {"paperId":5,"unitType":7,"paperName":"p5","gradeName":"高三","zipFile":"z5","content":"c"},
      {"paperName":"no id","gradeName":"高一","zipFile":"z6"},
      {"paperId":"6","paperName":"p6","gradeName":"高一","zipFile":"z6"}]})";
  EXPECT_TRUE(fetchPage<PaperListRequest>(page)->savePaperList());
  const std::string query =
      "select paperId || ':' || unitType || ':' || isDel || ':' || testId || ':' || content || "
      "':' || gradeName as x from ovt_evaluation order by paperId";
  EXPECT_EQ(userRows(query),
            "1:92:1:0::八年级;2:93:0:0::高三;3:91:0:0::一年级;4:91:0:0::;"
            "5:7:0:0:c:高三");

  // A later page updates the free paper in place: isDel falls back to false.
  EXPECT_TRUE(fetchPage<PaperListRequest>(R"({"result":true,"paperList":[
      {"paperId":1,"paperName":"p1","gradeName":"高一","zipFile":"z1"}]})")
                  ->savePaperList());
  // Paper 1 keeps its row; its unitType follows the new grade name 高一 to 93.
  EXPECT_EQ(userRows("select paperId || ':' || unitType || ':' || isDel as x from ovt_evaluation "
                     "where paperId = 1"),
            "1:93:0");
}

// Of the two taskId 7 elements, the first listed is what remains, its unitList stored as JSON
// text. The text "no" leaves task 8's unitList empty. Task 9 lacks "remark" and is skipped.
TEST_F(PagedSaverTest, TasksKeepTheFirstOfARepeatedIdAndTheirSubmission) {
  const std::string page = R"({"result":true,"taskList":[
      {"taskId":7,"ftime":"f","etime":"e","remark":"first","sendDat":"s",
       "unitList":[{"unitId":1,"name":"单元 一"}]},
      {"taskId":7,"ftime":"f","etime":"e","remark":"second","sendDat":"s"},
      {"taskId":8,"ftime":"f","etime":"e","remark":"eight","sendDat":"s","unitList":"no"},
      {"taskId":9,"ftime":"f","etime":"e","sendDat":"s"}]})";
  EXPECT_TRUE(fetchPage<TaskListRequest>(page)->saveTaskList());
  const std::string query =
      "select taskId || ':' || remark || ':' || isSubmit || ':' || unitList as x from "
      "ovt_tasklist order by taskId";
  // The stored unitList is the element's JSON array re-serialised, with the non-ASCII name kept as
  // UTF-8.
  EXPECT_EQ(userRows(query), R"(7:first:0:[{"unitId":1,"name":"单元 一"}];8:eight:0:)");

  // isSubmit is set only locally. The next save of task 7 keeps it at 1, replaces remark and
  // empties unitList, which the later element lacks.
  execUser("update ovt_tasklist set isSubmit = 1 where taskId = 7");
  EXPECT_TRUE(fetchPage<TaskListRequest>(R"({"result":true,"taskList":[
      {"taskId":7,"ftime":"f2","etime":"e2","remark":"later","sendDat":"s2"}]})")
                  ->saveTaskList());
  EXPECT_EQ(userRows(query), "7:later:1:;8:eight:0:");
}

// Both remarks of task 7 land on one row, the later one (c2) winning. Task 8's remark has no
// content and is skipped.
TEST_F(PagedSaverTest, ALaterRemarkOfATaskReplacesTheEarlierOne) {
  EXPECT_TRUE(fetchPage<TaskRemarkRequest>(R"({"result":true,"remarkList":[
      {"taskId":7,"content":"好","createTime":"c1"},
      {"taskId":7,"content":"better","createTime":"c2"},
      {"taskId":8,"createTime":"c3"}]})")
                  ->saveRemarkList());
  EXPECT_EQ(userRows("select taskId || ':' || content || ':' || createTime as x from "
                     "ovt_taskremark order by taskId"),
            "7:better:c2");
}

// paperScore goes to evalScore, while the paperScore column reads 0.0. partScore goes to
// evalScoreDetail and createTime to evalTime; isUploaded is 1 and answer stays null. The element
// without paperId is skipped. A second page with the same testId and paperId changes nothing.
TEST_F(PagedSaverTest, PaperResultsAreInsertedOnce) {
  const std::string query =
      "select testId || ':' || paperId || ':' || evalScore || ':' || paperScore || ':' || "
      "evalScoreDetail || ':' || isUploaded || ':' || isDel || ':' || evalTime || ':' || "
      "ifnull(answer, 'null') as x from ovt_evaluationScore order by paperId";
  EXPECT_TRUE(fetchPage<GetPaperResultListRequest>(R"({"result":true,"resultList":[
      {"testId":1,"paperId":2,"paperScore":88.5,"partScore":"p","resultContent":"r",
       "reportContent":"rep","createTime":"20240101080000"},
      {"testId":1,"paperId":3,"paperScore":90,"partScore":"p","resultContent":"r",
       "reportContent":"rep","createTime":"20240101090000"},
      {"testId":1,"paperScore":70,"partScore":"p","resultContent":"r","reportContent":"rep",
       "createTime":"20240101100000"}]})")
                  ->savePaperResults());
  const std::string stored =
      "1:2:88.5:0.0:p:1:0:20240101080000:null;"
      "1:3:90.0:0.0:p:1:0:20240101090000:null";
  EXPECT_EQ(userRows(query), stored);

  EXPECT_TRUE(fetchPage<GetPaperResultListRequest>(R"({"result":true,"resultList":[
      {"testId":1,"paperId":2,"paperScore":10,"partScore":"new","resultContent":"r",
       "reportContent":"rep","createTime":"20250101080000"}]})")
                  ->savePaperResults());
  EXPECT_EQ(userRows(query), stored);
}

// Paper 5 of test 11 becomes a second row (testId 11, grade 九年级 giving 92) beside the free paper
// (testId 0, 高一 giving 93). Test 12 has an empty paperList and is stored with testType 2. Test 13
// has no paperList, is skipped and adds no row. testType defaults to 0.
TEST_F(PagedSaverTest, ATestsPaperIsASecondRowBesideTheFreePaper) {
  EXPECT_TRUE(fetchPage<PaperListRequest>(R"({"result":true,"paperList":[
      {"paperId":5,"paperName":"free","gradeName":"高一","zipFile":"z"}]})")
                  ->savePaperList());
  EXPECT_TRUE(fetchPage<TestListRequest>(R"({"result":true,"taskList":[
      {"testId":11,"ftime":"f","etime":"e","remark":"r","sendDat":"s","testLong":30,
       "showResult":1,"paperList":[
         {"paperId":5,"paperName":"in test","gradeName":"九年级","zipFile":"z"}]},
      {"testId":12,"ftime":"f","etime":"e","remark":"r","sendDat":"s","testLong":40,
       "showResult":0,"testType":2,"paperList":[]},
      {"testId":13,"ftime":"f","etime":"e","remark":"r","sendDat":"s","testLong":40,
       "showResult":0}]})")
                  ->saveTestList());
  EXPECT_EQ(userRows("select testId || ':' || testType || ':' || testLong || ':' || showResult "
                     "|| ':' || isDel as x from ovt_testTimeInfo order by testId"),
            "11:0:30:1:0;12:2:40:0:0");
  EXPECT_EQ(userRows("select paperId || ':' || testId || ':' || paperName || ':' || unitType as "
                     "x from ovt_evaluation order by testId"),
            "5:0:free:93;5:11:in test:92");
}

// Pages that update some stored rows and insert others, with keys repeated in the table and
// within the page: an element updates the first row (lowest _ID) its key matches, rows
// written earlier in the page included.
class MixedPageTest;
// One mixed page: rows to store first, the saver to run, and the table read back.
struct MixedPageCase {
  std::string name;
  std::string stored;  // SQL run on the user database first
  // Builds the request, fetches the page and calls its saver, answering what the saver answered.
  std::function<bool(MixedPageTest&)> save;
  std::string query;  // one column x, by _ID
  // The expected x values of query, joined with ';'.
  std::string rows;
};
// Prints only the case name, so a failure shows the label rather than the whole case.
void PrintTo(const MixedPageCase& c, std::ostream* os) { *os << c.name; }

class MixedPageTest : public PagedSaverTest, public ::testing::WithParamInterface<MixedPageCase> {
 public:
  // Binds a saver member function and a body into a case's save. The unique_ptr from fetchPage
  // lives until the end of the full expression, so the call through get() stays valid.
  template <typename Request>
  static std::function<bool(MixedPageTest&)> Save(bool (Request::*save)(), std::string body) {
    return [save, body](MixedPageTest& test) {
      return (test.fetchPage<Request>(body).get()->*save)();
    };
  }
};

// PapersOfTests: test 11's x, then y, update row 2 (testId 11) to y, and test 12's paper is
// inserted as row 3. Row 1, a free paper, is not matched by any test. Test 11's second element
// updates its time row to remark again and testLong 2.
TEST_P(MixedPageTest, UpdatesTheFirstMatchingRowAndInsertsTheRest) {
  execUser(GetParam().stored);
  EXPECT_TRUE(GetParam().save(*this));
  EXPECT_EQ(userRows(GetParam().query), GetParam().rows);
}

// Tasks: 7 updates row 1, the lowest _ID, keeping isSubmit 1, and leaves dup7 alone; 8 updates row
// 3. The 9s insert row 4, ending as b. FreePapers: 5 updates row 1 and sets its null testId to 0,
// ending as p5b. 6 skips row 3 of test 11 and inserts row 4. PaperResults keeps old, inserts 1:3
// once and adds 0:3 as a distinct key. Remarks: 8 inserts row 3, then c updates it.
INSTANTIATE_TEST_SUITE_P(
    Savers, MixedPageTest,
    ::testing::Values(
        // Written last element first: of the two 9s the first listed is written last.
        MixedPageCase{
            "Tasks",
            "insert into ovt_tasklist (_ID, taskId, ftime, etime, remark, isSubmit) values "
            "(1, 7, 'f', 'e', 'old7', 1), (2, 7, 'f', 'e', 'dup7', 0), (3, 8, 'f', 'e', 'old8', 0)",
            MixedPageTest::Save(&TaskListRequest::saveTaskList, R"({"result":true,"taskList":[
              {"taskId":7,"ftime":"f1","etime":"e1","remark":"a","sendDat":"s"},
              {"taskId":9,"ftime":"f1","etime":"e1","remark":"b","sendDat":"s"},
              {"taskId":9,"ftime":"f1","etime":"e1","remark":"c","sendDat":"s"},
              {"taskId":8,"ftime":"f1","etime":"e1","remark":"d","sendDat":"s"}]})"),
            "select _ID || ':' || taskId || ':' || ftime || ':' || remark || ':' || isSubmit as x "
            "from ovt_tasklist order by _ID",
            "1:7:f1:a:1;2:7:f:dup7:0;3:8:f1:d:0;4:9:f1:b:0"},
        // A free paper matches testId 0 or null, the first of them; one of a test does not.
        MixedPageCase{
            "FreePapers",
            "insert into ovt_evaluation (_ID, paperId, unitType, paperName, testId) values "
            "(1, 5, 91, 'n1', null), (2, 5, 91, 'n2', 0), (3, 6, 91, 'n3', 11)",
            MixedPageTest::Save(&PaperListRequest::savePaperList, R"({"result":true,"paperList":[
              {"paperId":5,"paperName":"p5a","gradeName":"g","zipFile":"z"},
              {"paperId":6,"paperName":"p6a","gradeName":"g","zipFile":"z"},
              {"paperId":6,"paperName":"p6b","gradeName":"g","zipFile":"z"},
              {"paperId":5,"paperName":"p5b","gradeName":"g","zipFile":"z"}]})"),
            "select _ID || ':' || paperId || ':' || ifnull(testId, 'null') || ':' || paperName as "
            "x from ovt_evaluation order by _ID",
            "1:5:0:p5b;2:5:0:n2;3:6:11:n3;4:6:0:p6b"},
        MixedPageCase{
            "PapersOfTests",
            "insert into ovt_evaluation (_ID, paperId, unitType, paperName, testId) values "
            "(1, 5, 91, 'n1', null), (2, 5, 91, 'n2', 11)",
            MixedPageTest::Save(&TestListRequest::saveTestList, R"({"result":true,"taskList":[
              {"testId":11,"ftime":"f","etime":"e","remark":"r","sendDat":"s","testLong":1,
               "showResult":1,"paperList":[
                 {"paperId":5,"paperName":"x","gradeName":"g","zipFile":"z"},
                 {"paperId":5,"paperName":"y","gradeName":"g","zipFile":"z"}]},
              {"testId":12,"ftime":"f","etime":"e","remark":"r","sendDat":"s","testLong":1,
               "showResult":1,"paperList":[
                 {"paperId":5,"paperName":"z","gradeName":"g","zipFile":"z"}]},
              {"testId":11,"ftime":"f","etime":"e","remark":"again","sendDat":"s","testLong":2,
               "showResult":1,"paperList":[]}]})"),
            "select 'p' || _ID || ':' || paperId || ':' || ifnull(testId, 'null') || ':' || "
            "paperName as x from ovt_evaluation union all select 't' || _ID || ':' || testId || "
            "':' || remark || ':' || testLong from ovt_testTimeInfo",
            "p1:5:null:n1;p2:5:11:y;p3:5:12:z;t1:11:again:2;t2:12:r:1"},
        // Insert only: a stored or already written pair is left as it is.
        MixedPageCase{
            "PaperResults",
            "insert into ovt_evaluationScore (_ID, testId, paperId, paperScore, evalScore, "
            "evalTime) values (1, 1, 2, 0, 0, 'old')",
            MixedPageTest::Save(&GetPaperResultListRequest::savePaperResults,
                                R"({"result":true,"resultList":[
              {"testId":1,"paperId":2,"paperScore":1,"partScore":"p","resultContent":"r",
               "reportContent":"r","createTime":"new"},
              {"testId":1,"paperId":3,"paperScore":1,"partScore":"p","resultContent":"r",
               "reportContent":"r","createTime":"a"},
              {"testId":1,"paperId":3,"paperScore":1,"partScore":"p","resultContent":"r",
               "reportContent":"r","createTime":"b"},
              {"testId":0,"paperId":3,"paperScore":1,"partScore":"p","resultContent":"r",
               "reportContent":"r","createTime":"c"}]})"),
            "select _ID || ':' || testId || ':' || paperId || ':' || evalTime as x from "
            "ovt_evaluationScore order by _ID",
            "1:1:2:old;2:1:3:a;3:0:3:c"},
        MixedPageCase{
            "Remarks",
            "insert into ovt_taskremark (_ID, taskId, content) values (1, 7, 'old'), (2, 7, 'dup')",
            MixedPageTest::Save(&TaskRemarkRequest::saveRemarkList, R"({"result":true,"remarkList":[
              {"taskId":8,"content":"a","createTime":"c"},
              {"taskId":7,"content":"b","createTime":"c"},
              {"taskId":8,"content":"c","createTime":"c"}]})"),
            "select _ID || ':' || taskId || ':' || content as x from ovt_taskremark order by _ID",
            "1:7:b;2:7:dup;3:8:c"}),
    testsupport::CaseName<MixedPageCase>);

// A catalogue page that is refused leaves the table as it was, clearFirst or not.
TEST_F(PagedSaverTest, ARefusedCatalogPageEmptiesNothing) {
  // Refused ways: result false, unitList missing, and unitList an object instead of an array.
  const std::string refused[] = {
      R"({"result":false,"unitList":[]})",
      R"({"result":true})",
      R"({"result":true,"unitList":{}})",
  };
  // This row must survive every refused page, whether or not the table would have been cleared.
  execUser("insert into ovt_partabccatalog (unitId, unitName, unitType) values (100, 'old', 1)");
  for (const std::string& body : refused) {
    EXPECT_FALSE(fetchPage<PartListRequest>(body)->savePartList(true)) << body;
    EXPECT_EQ(userRows("select unitId as x from ovt_partabccatalog"), "100") << body;
  }
}

// The trigger aborts the insert of unitId 2 after the page has cleared the table and written
// unitId 1. The rollback must bring back row 100 and drop unitId 1.
TEST_F(PagedSaverTest, ADatabaseErrorRollsTheClearedPageBack) {
  execUser("insert into ovt_filmtrackcatalog (unitId, unitName, unitType) values (100, 'old', 1)");
  execUser(
      "create trigger refuse_second before insert on ovt_filmtrackcatalog when new.unitId = 2 "
      "begin select raise(abort, 'refused'); end");
  std::unique_ptr<FilmTrackListNewRequest> request =
      fetchPage<FilmTrackListNewRequest>(R"({"result":true,"unitList":[
      {"unitId":1,"unitType":3,"unitName":"片","picurl":"p","content":"c","gradeName":"g",
       "zipFile":"z"},
      {"unitId":2,"unitType":3,"unitName":"n","picurl":"p","content":"c","gradeName":"g",
       "zipFile":"z","isDel":true}]})");
  // The save answers false on the aborted insert instead of letting it escape.
  EXPECT_FALSE(request->saveUnitList(true));
  EXPECT_EQ(userRows("select unitId as x from ovt_filmtrackcatalog"), "100");

  // Nothing was left open: the next page begins and commits.
  execUser("drop trigger refuse_second");
  // The same reply is saved again once the trigger is gone. Clearing removes 100 and both units
  // are written, 2 with isDel 1.
  EXPECT_TRUE(request->saveUnitList(true));
  EXPECT_EQ(userRows("select unitId || ':' || unitName || ':' || isDel as x from "
                     "ovt_filmtrackcatalog order by unitId"),
            "1:片:0;2:n:1");
}

// An empty array with clearFirst false is a valid page: the save answers true and row 100 stays.
TEST_F(PagedSaverTest, AnEmptyPageCommitsAndAnswersTrue) {
  execUser("insert into ovt_partabccatalog (unitId, unitName, unitType) values (100, 'old', 1)");
  EXPECT_TRUE(fetchPage<PartListRequest>(R"({"result":true,"unitList":[]})")->savePartList(false));
  EXPECT_EQ(userRows("select unitId as x from ovt_partabccatalog"), "100");
}

}  // namespace
}  // namespace webapi
