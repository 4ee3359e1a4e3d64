// "JsExt.SyncResultList" sent from a page: the five uploads to the loopback server, the marks on
// the accepted rows, the two list downloads and the answers.

#include "handlers/sync_result_list_handler.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "platform/code_page.h"
#include "tests/support/handler_fixture.h"

namespace handlers {
namespace {

using testsupport::RecordedRequest;
using testsupport::Reply;

// Canned answers of the loopback server: {"result":true} counts as accepted, while
// {"result":false} is a refusal that leaves a result row local with isUploaded -1, as the refusal
// test shows.
const Reply kResultAccepted = Reply::json(R"({"result":true})");
const Reply kResultRefused = Reply::json(R"({"result":false})");

class SyncResultListTest : public testsupport::HandlerFixture {
 protected:
  // Every upload endpoint accepts by default, so a test reroutes only the one it wants refused.
  // The points endpoint lies outside /index.do and answers {"code":0}, which the tracks test shows
  // counts as accepted.
  SyncResultListTest() {
    RegisterSyncResultListHandler(delegates());
    for (const char* action :
         {"sendResult", "sendActivityResult", "sendBatchResult", "sendPaperResult"}) {
      server_.route("POST", std::string("/index.do?action=") + action, kResultAccepted);
    }
    server_.route("GET", "/index.do?action=sendSharedTrack", kResultAccepted);
    server_.route("GET", "/ovt/ovtInterface/data/addIntegrationValue.do",
                  Reply::json(R"({"code":0})"));
  }

  // Sends name from the page with the arguments given (an integer flag, or a text when
  // flagText is set) and lets the engine threads finish.
  void sendSync(const std::string& name, std::vector<int> flags, const char* flagText = nullptr) {
    CefRefPtr<CefProcessMessage> message =
        CefProcessMessage::Create(platform::MultiByteToWide(platform::CodePage::kUtf8, name));
    // Integers go to indices 0, 1, and so on; {1, 1} thus gives two integers, which the handler
    // treats like a request without a download flag.
    for (size_t i = 0; i < flags.size(); ++i) message->GetArgumentList()->SetInt(i, flags[i]);
    // The text goes to index 0 and replaces any integer there; with no flags it makes the only
    // argument a string, another shape that counts as flag 0.
    if (flagText != nullptr) {
      message->GetArgumentList()->SetString(
          0, platform::MultiByteToWide(platform::CodePage::kUtf8, flagText));
    }
    ASSERT_TRUE(browser_->SendProcessMessage(PID_BROWSER, message));
    // Running until idle lets the FILE-thread work and all three answers finish, so the checks
    // that follow see every answer and every request.
    platform::RunUntilIdle();
  }

  // The boolean answers since the last call, "t" or "f" each ("?" for another shape); each
  // must be named name.
  std::string answerFlags(const std::string& name) {
    std::string flags;
    const std::vector<testsupport::HandlerAnswer> all = answers();
    // Starting at answersSeen_ skips the answers an earlier call already checked: after a first
    // "ttt" it is 3, and the next call begins at the fourth answer.
    for (size_t i = answersSeen_; i < all.size(); ++i) {
      const testsupport::HandlerAnswer& a = all[i];
      EXPECT_EQ(a.name, name);
      const bool oneBool = a.arguments->GetSize() == 1 && a.arguments->GetType(0) == VTYPE_BOOL;
      flags += oneBool ? (a.arguments->GetBool(0) ? "t" : "f") : "?";
    }
    answersSeen_ = all.size();
    return flags;
  }

  // The requests of one action ("sendResult", ...) in arrival order.
  std::vector<RecordedRequest> requestsOf(const std::string& action) const {
    std::vector<RecordedRequest> found;
    for (const RecordedRequest& r : server_.requests()) {
      if (r.queryValue("action") == action) found.push_back(r);
    }
    return found;
  }

  // The actions of the requests so far, in order, joined by " ".
  std::string actionOrder() const {
    std::string order;
    for (const RecordedRequest& r : server_.requests()) {
      if (!order.empty()) order += ' ';
      // Only the points upload leaves /index.do, so any other path reads as "points"; list
      // downloads also use /index.do and read as "resultlist" or "sharedTrackList".
      order += r.path == "/index.do" ? r.queryValue("action") : "points";
    }
    return order;
  }

  // Rows default to isLocalOnly 1 and isReady 1, the only pair that gets uploaded, and start at
  // isUploaded 0. The stored fraction 66.666664 reaches the server as "66.6667".
  void insertResult(const std::string& uuid, int objId, int unitId, int type, int actionType,
                    const std::string& sendData, int isLocalOnly = 1, int isReady = 1) {
    execUser(
        "insert into ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
        "taskTime, isLocalOnly, isReady, sendData, state, fileNo, isUploaded, isUploadedWav) "
        "values ('" +
        uuid + "', " + std::to_string(objId) + ", " + std::to_string(unitId) + ", " +
        std::to_string(type) + ", " + std::to_string(actionType) + ", 66.666664, " +
        "'20240101120000', " + std::to_string(isLocalOnly) + ", " + std::to_string(isReady) +
        ", '" + sendData + "', 2, 1, 0, 1)");
  }

  size_t answersSeen_ = 0;

  // Each row as uuid:isLocalOnly:isUploaded in insertion order, e.g. "u:0:1" once accepted or
  // "bad:1:-1" once refused.
  std::string resultMarks() {
    return userRows(
        "select resultUuid || ':' || isLocalOnly || ':' || isUploaded as x from ovt_resultlist "
        "order by _ID");
  }

  // A list page of action ("resultlist" or "sharedTrackList") with `pages` pages and no rows.
  void serveEmptyList(const std::string& action, int pages) {
    // The page's timestamp is "new-" plus the action, so a test can tell whether that list stored
    // its stamp.
    server_.route("GET", "/index.do?action=" + action,
                  Reply::json(R"({"result":true,"totalPage":)" + std::to_string(pages) +
                              R"(,"timestamp":"new-)" + action + R"(","resultList":[]})"));
  }
};

// Even with nothing to send, the plain name and a "#" name each get three answers under their own
// name: the immediate one, the one on entry to FILE and the result.
TEST_F(SyncResultListTest, NothingToSendAnswersTrueThreeTimes) {
  for (const char* name : {"JsExt.SyncResultList", "JsExt.SyncResultList#7"}) {
    SCOPED_TRACE(name);
    sendSync(name, {0});
    EXPECT_EQ(answerFlags(name), "ttt");
  }
  EXPECT_EQ(server_.requestCount(), 0u);
}

// However the request is shaped, the work runs on FILE (it asserts so) and downloads nothing.
TEST_F(SyncResultListTest, RequestWithoutOneIntegerUploadsOnly) {
  // Only the first of the three sends uploads "u"; after it the row is no longer local, so the
  // later two find nothing, and no shape starts a list download.
  insertResult("u", 0, 3, 0, 0, "");
  sendSync("JsExt.SyncResultList", {});
  EXPECT_EQ(answerFlags("JsExt.SyncResultList"), "ttt");
  sendSync("JsExt.SyncResultList", {1, 1});
  EXPECT_EQ(answerFlags("JsExt.SyncResultList"), "ttt");
  sendSync("JsExt.SyncResultList", {}, "1");
  EXPECT_EQ(answerFlags("JsExt.SyncResultList"), "ttt");
  EXPECT_EQ(actionOrder(), "sendResult");
  EXPECT_EQ(resultMarks(), "u:0:1");
}

TEST_F(SyncResultListTest, SingleResultsCarryTheirValuesAndFileLists) {
  // A negative objId makes a contest result: unitId 3, the negated objId 12, type 4 and actionType
  // 2 go out as activityId, stageId, resGroupId and resId, while objId and unitId go out empty.
  insertResult("c", -12, 3, 4, 2, "");
  insertResult("u", 0, 5, 0, 3, "A;B;");
  // A stored type of 10 is sent as type 10, with its sendData passed unchanged as files.
  insertResult("r", 0, 6, 10, 0, "raw;x");
  // Neither of these is sent, since "waiting" is not ready and "sent" is no longer local; both
  // keep their marks.
  insertResult("waiting", 0, 7, 0, 0, "", 1, 0);
  insertResult("sent", 0, 8, 0, 0, "", 0, 1);
  sendSync("JsExt.SyncResultList", {0});
  EXPECT_EQ(answerFlags("JsExt.SyncResultList"), "ttt");

  const std::vector<RecordedRequest> contest = requestsOf("sendActivityResult");
  ASSERT_EQ(contest.size(), 1u);
  // With no recordings, the contest result goes out as type 0 and actionType 1.
  EXPECT_EQ(contest[0].body,
            "sessionKey=42&objId=&unitId=&activityId=3&stageId=12&resGroupId=4&resId=2&type=0&"
            "actionType=1&fraction=66.6667&UUID=c&taskTime=20240101120000&state=2&fileNo=1&files=");
  const std::vector<RecordedRequest> single = requestsOf("sendResult");
  ASSERT_EQ(single.size(), 2u);
  // "u" is stored as type 0 with actionType 3; because it has recordings it goes out as type 10
  // with actionType 1.
  EXPECT_EQ(single[0].body,
            "sessionKey=42&objId=0&unitId=5&type=10&actionType=1&fraction=66.6667&UUID=u&"
            "taskTime=20240101120000&state=2&fileNo=1&files=u@1001@A.mp3$u@1001@B.mp3");
  EXPECT_EQ(single[1].formValue("type"), "10");
  EXPECT_EQ(single[1].formValue("files"), "raw;x");
  EXPECT_EQ(resultMarks(), "c:0:1;u:0:1;r:0:1;waiting:1:0;sent:0:0");
}

TEST_F(SyncResultListTest, ContestResultWithRecordingsIsType1) {
  // The same contest row with one recording goes out as type 1, its file named like a single
  // result's.
  insertResult("c", -2, 3, 4, 2, "A");
  sendSync("JsExt.SyncResultList", {0});
  const std::vector<RecordedRequest> contest = requestsOf("sendActivityResult");
  ASSERT_EQ(contest.size(), 1u);
  EXPECT_EQ(contest[0].formValue("type"), "1");
  EXPECT_EQ(contest[0].formValue("files"), "c@1001@A.mp3");
}

TEST_F(SyncResultListTest, HomeworkGoesOutOneBatchPerTaskInTaskOrder) {
  // A positive objId makes homework: there is one sendBatchResult per task, with objId and
  // sessionKey in the query and the rows as a JSON array of string fields in the form value
  // "data".
  insertResult("a", 9, 1, 0, 2, "X;");
  insertResult("b", 9, 2, 10, 0, "raw");
  insertResult("c", 4, 3, 1, 2, "");
  insertResult("d", 9, 4, 0, 0, "");
  sendSync("JsExt.SyncResultList", {0});
  EXPECT_EQ(answerFlags("JsExt.SyncResultList"), "ttt");
  const std::vector<RecordedRequest> batches = requestsOf("sendBatchResult");
  ASSERT_EQ(batches.size(), 2u);
  // Task 4 goes first although task 9's rows were inserted first, because batches go in ascending
  // task order.
  EXPECT_EQ(batches[0].queryValue("objId"), "4");
  EXPECT_EQ(batches[0].queryValue("sessionKey"), "42");
  EXPECT_EQ(batches[1].queryValue("objId"), "9");
  // Row "c" (stored as type 1 and actionType 2, with no files) is sent with type "9" and
  // actionType "0"; every number becomes a JSON string.
  EXPECT_EQ(batches[0].formValue("data"),
            R"([{"unitId": "3", "type": "9", "actionType": "0", "fraction": "66.6667", )"
            R"("UUID": "c", "taskTime": "20240101120000", "state": "2", "fileNo": "1", )"
            R"("files": ""}])");
  rapidjson::Document task9;
  task9.Parse(batches[1].formValue("data").c_str());
  ASSERT_TRUE(task9.IsArray());
  ASSERT_EQ(task9.Size(), 3u);
  EXPECT_STREQ(task9[0]["files"].GetString(), "a@1001@X.mp3");
  // Within a batch, a stored type 0 with recordings goes out as "8", and a stored type 10 goes out
  // as "11" with its raw sendData.
  EXPECT_STREQ(task9[0]["type"].GetString(), "8");
  EXPECT_STREQ(task9[1]["type"].GetString(), "11");
  EXPECT_STREQ(task9[1]["files"].GetString(), "raw");
  EXPECT_STREQ(task9[2]["UUID"].GetString(), "d");
  EXPECT_EQ(resultMarks(), "a:0:1;b:0:1;c:0:1;d:0:1");
}

TEST_F(SyncResultListTest, RefusedResultsAreMarkedAndTheUploadGoesOn) {
  // Only the row "bad" is refused, so the single result after it still goes out.
  server_.route("POST", "/index.do?action=sendResult", [](const RecordedRequest& request) {
    return request.formValue("UUID") == "bad" ? kResultRefused : kResultAccepted;
  });
  // The route names objId 5, so only task 5's batch is refused and task 6's is accepted.
  server_.route("POST", "/index.do?action=sendBatchResult&objId=5", kResultRefused);
  insertResult("bad", 0, 1, 0, 0, "");
  insertResult("next", 0, 2, 0, 0, "");
  insertResult("t5", 5, 3, 0, 0, "");
  insertResult("t6", 6, 4, 0, 0, "");
  insertResult("t5b", 5, 5, 0, 0, "");
  sendSync("JsExt.SyncResultList", {0});
  // The first two answers stay true; the last is false because some rows were refused.
  EXPECT_EQ(answerFlags("JsExt.SyncResultList"), "ttf");
  EXPECT_EQ(actionOrder(), "sendResult sendResult sendBatchResult sendBatchResult");
  // Refused rows stay local with isUploaded -1, including both rows of task 5, while accepted rows
  // become 0:1.
  EXPECT_EQ(resultMarks(), "bad:1:-1;next:0:1;t5:1:-1;t6:0:1;t5b:1:-1");
}

TEST_F(SyncResultListTest, FailedTransferStopsOnlyItsOwnUpload) {
  insertResult("t3", 3, 1, 0, 0, "");
  insertResult("lost", 0, 2, 0, 0, "");
  execUser(
      "insert into ovt_integrationvaluerecord (actionType, relationId, level, isUploaded, isDel) "
      "values (1, 2, 3, 0, 0)");
  // The main server now refuses connections, so no result or batch request is ever recorded; the
  // points server behind the second base URL still answers.
  engine_.configure(programFolder_.path(), server_.refusedBaseUrl(), secondBaseUrl(), "1.0.0");
  sendSync("JsExt.SyncResultList", {0});
  EXPECT_EQ(answerFlags("JsExt.SyncResultList"), "ttf");
  // The failed transfer ends the result uploads, yet the points row is still sent.
  EXPECT_EQ(actionOrder(), "points");
  // Unlike a refusal, a failed transfer leaves the rows at isUploaded 0.
  EXPECT_EQ(resultMarks(), "t3:1:0;lost:1:0");
}

TEST_F(SyncResultListTest, TracksScoresAndPointsAreSentAndMarked) {
  // One row per table passes the filters. A track needs isPublished 0 and isReady 1, and a score
  // or points row needs isUploaded 0 and isDel 0; the other rows cover the cases that are skipped.
  execUser(
      "insert into ovt_filmsharedtrack (unitId, userId, publicName, publicType, mp3File, "
      "fraction, taskTime, isPublished, isReady, sendData, isDel) values "
      "(3, 1001, 'n&1', 2, 'm.mp3', 80.5, '20240101120000', 0, 1, '', 0),"
      "(4, 1001, 'busy', 2, 'b.mp3', 80, '20240101120000', 0, 0, '', 0),"
      "(5, 1001, 'done', 2, 'd.mp3', 80, '20240101120000', 1, 1, '', 0);"
      "insert into ovt_evaluationScore (paperId, paperScore, evalScore, evalScoreDetail, "
      "reportContent, isUploaded, isDel, testId, resultContent) values "
      "(6, 100, 87.25, '\xE4\xB8\xAD+1', 'rep', 0, 0, null, 'res'),"
      "(7, 100, 50, '', '', 0, 1, 1, ''), (8, 100, 50, '', '', 1, 0, 1, '');"
      "insert into ovt_integrationvaluerecord (actionType, relationId, level, isUploaded, isDel) "
      "values (4, 77, 2, 0, 0), (5, 78, 1, 0, 1), (6, 79, 1, 1, 0)");
  sendSync("JsExt.SyncResultList", {0});
  EXPECT_EQ(answerFlags("JsExt.SyncResultList"), "ttt");
  // Tracks go before test-paper scores, and scores before points.
  EXPECT_EQ(actionOrder(), "sendSharedTrack sendPaperResult points");

  const RecordedRequest track = requestsOf("sendSharedTrack").at(0);
  // A track travels as a GET with a URL-encoded query, so "n&1" becomes n%261.
  EXPECT_EQ(track.query,
            "action=sendSharedTrack&sessionKey=42&unitId=3&publicName=n%261&publicType=2&"
            "fraction=80.5&taskTime=20240101120000&file=m.mp3");
  const RecordedRequest paper = requestsOf("sendPaperResult").at(0);
  // paperScore carries evalScore 87.25 rather than paperScore 100. partScore is evalScoreDetail
  // with "+" escaped as %2B and its non-ASCII bytes passed unchanged, and a null testId is sent as
  // 0.
  EXPECT_EQ(paper.body,
            "sessionKey=42&paperId=6&paperScore=87.25&partScore=\xE4\xB8\xAD%2B1&"
            "reportContent=rep&resultContent=res&testId=0");
  const RecordedRequest points = server_.requests().back();
  // The points row goes to the second base URL with userId 1001 and the row's actionType,
  // relationId and level.
  EXPECT_EQ(points.url, secondBaseUrl() +
                            "ovtInterface/data/addIntegrationValue.do?userId=1001&actionType=4&"
                            "relationId=77&level=2");

  // Only the sent rows change: track 3 gets isPublished 1, while paper 6 and relation 77 get
  // isUploaded 1.
  EXPECT_EQ(userRows("select unitId || ':' || isPublished as x from ovt_filmsharedtrack"),
            "3:1;4:0;5:1");
  EXPECT_EQ(userRows("select paperId || ':' || isUploaded as x from ovt_evaluationScore"),
            "6:1;7:0;8:1");
  EXPECT_EQ(userRows("select relationId || ':' || isUploaded as x from "
                     "ovt_integrationvaluerecord"),
            "77:1;78:0;79:1");
}

TEST_F(SyncResultListTest, RefusedTrackStopsTheTracksButNotTheLaterUploads) {
  // Refusing the first track stops the tracks, so the second is never requested, yet the points
  // row still is.
  server_.route("GET", "/index.do?action=sendSharedTrack", kResultRefused);
  execUser(
      "insert into ovt_filmsharedtrack (unitId, userId, publicName, publicType, mp3File, "
      "fraction, taskTime, isPublished, isReady) values "
      "(3, 1001, 'a', 2, 'a.mp3', 1, 't', 0, 1), (4, 1001, 'b', 2, 'b.mp3', 1, 't', 0, 1);"
      "insert into ovt_integrationvaluerecord (actionType, relationId, level, isUploaded, isDel) "
      "values (4, 77, 2, 0, 0)");
  sendSync("JsExt.SyncResultList", {0});
  EXPECT_EQ(answerFlags("JsExt.SyncResultList"), "ttf");
  EXPECT_EQ(actionOrder(), "sendSharedTrack points");
  EXPECT_EQ(userRows("select isPublished as x from ovt_filmsharedtrack"), "0;0");
}

TEST_F(SyncResultListTest, DatabaseErrorSkipsTheLaterUploadsButNotTheDownloads) {
  // The trigger aborts the update that marks the accepted track, which makes it a database error.
  execUser(
      "insert into ovt_filmsharedtrack (unitId, userId, publicName, publicType, mp3File, "
      "fraction, taskTime, isPublished, isReady) values (3, 1001, 'a', 2, 'a.mp3', 1, 't', 0, 1);"
      "create trigger refuse_track before update on ovt_filmsharedtrack "
      "begin select raise(abort, 'locked'); end;"
      "insert into ovt_evaluationScore (paperId, paperScore, evalScore, isUploaded, isDel) "
      "values (6, 100, 50, 0, 0);"
      "insert into ovt_integrationvaluerecord (actionType, relationId, level, isUploaded, isDel) "
      "values (4, 77, 2, 0, 0)");
  serveEmptyList("resultlist", 1);
  serveEmptyList("sharedTrackList", 1);
  sendSync("JsExt.SyncResultList", {1});
  EXPECT_EQ(answerFlags("JsExt.SyncResultList"), "ttf");
  // The database error skips the score and points uploads, but with flag 1 both lists are still
  // paged in and the result-list stamp is stored.
  EXPECT_EQ(actionOrder(), "sendSharedTrack resultlist sharedTrackList");
  EXPECT_EQ(engine_.getResultListTimeStamp(), "new-resultlist");
}

TEST_F(SyncResultListTest, DownloadPagesBothListsAndAnswersTrueWhenAllSucceeded) {
  insertResult("local", 0, 1, 0, 0, "A;");
  // Task 7 stays unsubmitted until a downloaded result names it.
  execUser("insert into ovt_tasklist (taskId, ftime, etime, isSubmit) values (7, 'f', 'e', 0)");
  engine_.setResultListTimeStamp("old-results");
  // Every result-list page reports two pages and one row whose UUID is "s" plus the requested page
  // number.
  server_.route("GET", "/index.do?action=resultlist", [](const RecordedRequest& request) {
    const std::string page = request.queryValue("pageNum");
    return Reply::json(R"({"result":true,"totalPage":2,"timestamp":"new-results","resultList":[)"
                       R"({"objId":7,"unitId":3,"type":11,"actionType":0,"fraction":90,"UUID":"s)" +
                       page + R"(","taskTime":"20240101120000"}]})");
  });
  server_.route(
      "GET", "/index.do?action=sharedTrackList",
      Reply::json(R"({"result":true,"totalPage":1,"timestamp":"new-tracks","resultList":[)"
                  R"({"userId":1001,"unitId":3,"publicType":2,"fraction":90,"publicName":"p",)"
                  R"("mp3File":"m","taskTime":"20240101120000"}]})"));
  sendSync("JsExt.SyncResultList", {1});
  EXPECT_EQ(answerFlags("JsExt.SyncResultList"), "ttt");
  EXPECT_EQ(actionOrder(), "sendResult resultlist resultlist sharedTrackList");
  // Pages are numbered from 0, and every page carries the stamp held before the sync rather than
  // the new one.
  EXPECT_EQ(requestsOf("resultlist").at(1).query,
            "action=resultlist&sessionKey=42&timestamp=old-results&pageNum=1");
  // Downloaded rows are stored as not local and already uploaded.
  EXPECT_EQ(resultMarks(), "local:0:1;s0:0:1;s1:0:1");
  // The downloaded results name objId 7, which marks task 7 submitted.
  EXPECT_EQ(userRows("select isSubmit as x from ovt_tasklist"), "1");
  EXPECT_EQ(userRows("select publicName as x from ovt_filmsharedtrack"), "p");
  // Both stamps are replaced once their lists reach the last page.
  EXPECT_EQ(engine_.getResultListTimeStamp(), "new-results");
  EXPECT_EQ(engine_.getFilmSharedTrackTimeStamp(), "new-tracks");
}

TEST_F(SyncResultListTest, DownloadAnswersFalseUnlessBothListsFinish) {
  engine_.setResultListTimeStamp("old-results");
  // The result list fails on its first page, yet the shared-track list is still fetched.
  server_.route("GET", "/index.do?action=resultlist", kResultRefused);
  serveEmptyList("sharedTrackList", 1);
  sendSync("JsExt.SyncResultList", {1});
  EXPECT_EQ(answerFlags("JsExt.SyncResultList"), "ttf");
  EXPECT_EQ(actionOrder(), "resultlist sharedTrackList");
  // The failed list keeps its old stamp while the finished list stores its new one.
  EXPECT_EQ(engine_.getResultListTimeStamp(), "old-results");
  EXPECT_EQ(engine_.getFilmSharedTrackTimeStamp(), "new-sharedTrackList");
}

TEST_F(SyncResultListTest, ClosedUserDatabaseSendsNothingAndFailsTheDownload) {
  // After switchUser(0), a sync without a download flag makes no requests and answers true.
  engine_.switchUser(0);
  serveEmptyList("resultlist", 1);
  serveEmptyList("sharedTrackList", 1);
  sendSync("JsExt.SyncResultList", {0});
  EXPECT_EQ(answerFlags("JsExt.SyncResultList"), "ttt");
  sendSync("JsExt.SyncResultList", {1});
  // With flag 1 both lists are still requested, but the final answer is false.
  EXPECT_EQ(answerFlags("JsExt.SyncResultList"), "ttf");
  EXPECT_EQ(actionOrder(), "resultlist sharedTrackList");
}

}  // namespace
}  // namespace handlers
