// The result list and shared-track list savers: one page of the server's view written into the
// user database.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <type_traits>

#include "tests/support/case_name.h"
#include "tests/support/web_api_fixture.h"
#include "webapi/result_list_request.h"
#include "webapi/shared_track_list_request.h"

namespace webapi {
namespace {

using testsupport::Reply;

// One "resultList" element of the result list.
std::string ServerResult(const std::string& uuidJson, int objId, int type,
                         const std::string& taskTime = "20240102030405") {
  // Builds one element with unitId 3, actionType 0 and fraction 85.5. uuidJson is pasted in as raw
  // JSON, so callers can pass null or a quoted string that holds quotes.
  return R"({"objId":)" + std::to_string(objId) + R"(,"unitId":3,"type":)" + std::to_string(type) +
         R"(,"actionType":0,"fraction":85.5,"UUID":)" + uuidJson + R"(,"taskTime":")" + taskTime +
         R"("})";
}

// One "resultList" element of the shared-track list, of user 1001 and unit 3.
std::string ServerTrack(const std::string& taskTime, const std::string& isDelJson = "") {
  // An empty isDelJson leaves the isDel member out altogether.
  return R"({"userId":1001,"unitId":3,"publicType":2,"fraction":90,"publicName":"new",)"
         R"("mp3File":"m.mp3","taskTime":")" +
         taskTime + R"(")" + (isDelJson.empty() ? "" : R"(,"isDel":)" + isDelJson) + "}";
}

std::string ListReply(const std::string& elements) {
  // Wraps the elements in an accepted one-page reply; an empty text gives an empty resultList.
  return R"({"result":true,"totalPage":1,"timestamp":"s","resultList":[)" + elements + "]}";
}

class ResultListSaverTest : public testsupport::LoggedInWebApiFixture {
 protected:
  // Sends a Request for page 0, its reply being body, and answers its saver's answer.
  template <typename Request>
  bool savePage(const std::string& body) {
    // Replaces the route on every call, so each page is answered with its own body.
    server_.route("GET", "/index.do", Reply::json(body));
    Request request(server_.baseUrl(), engine_);
    request.setPaging("42", "", "0");
    EXPECT_TRUE(request.get());
    // Only the branch for the given Request is compiled, so each request type needs only its own
    // saver.
    if constexpr (std::is_same_v<Request, ResultListRequest>) {
      return request.saveResultList();
    } else {
      return request.saveSharedTrackList();
    }
  }

  // Every column but resultUuid and objId differs from what ServerResult sends: unitId 9, fraction
  // 10, isLocalOnly 1, state 3, fileNo 2, isUploaded -1 and isUploadedWav 1. A later update then
  // shows which columns the saver overwrites.
  void insertResult(const std::string& uuid, int objId, const std::string& sendData, int isReady) {
    execUser(
        "insert into ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
        "taskTime, isLocalOnly, isReady, sendData, state, fileNo, isUploaded, isUploadedWav) "
        "values ('" +
        uuid + "', " + std::to_string(objId) + ", 9, 0, 1, 10, '20230101000000', 1, " +
        std::to_string(isReady) + ", '" + sendData + "', 3, 2, -1, 1)");
  }

  // Rows in insertion order, joined by semicolons.
  std::string resultRows(const std::string& columns) {
    return userRows("select " + columns + " as x from ovt_resultlist order by _ID");
  }
};

TEST_F(ResultListSaverTest, UnfoldsServerTypesAndStoresRowsAsUploaded) {
  ASSERT_TRUE(savePage<ResultListRequest>(
      ListReply(ServerResult(R"("t0")", 0, 0) + "," + ServerResult(R"("t1")", 0, 1) + "," +
                ServerResult(R"("t8")", 0, 8) + "," + ServerResult(R"("t9")", 0, 9) + "," +
                ServerResult(R"("t10")", 0, 10) + "," + ServerResult(R"("t11")", 0, 11) + "," +
                ServerResult(R"("t5")", 0, 5))));
  EXPECT_EQ(resultRows("resultUuid || ':' || type || '/' || actionType"),
            "t0:0/1;t1:1/1;t8:0/2;t9:1/2;t10:0/3;t11:10/0;t5:5/0");
  // distinct collapses the seven rows to one, showing they share every other value. 0110 reads
  // isLocalOnly 0, isReady 1, isUploaded 1 and isUploadedWav 0.
  EXPECT_EQ(userRows("select distinct objId || ' ' || unitId || ' ' || fraction || ' ' || "
                     "taskTime || ' ' || isLocalOnly || isReady || isUploaded || isUploadedWav "
                     "|| ' ' || state || fileNo || ' [' || sendData || ']' as x "
                     "from ovt_resultlist"),
            "0 3 85.5 20240102030405 0110 00 []");
}

TEST_F(ResultListSaverTest, UpdatedRowKeepsReadinessAndRecordings) {
  insertResult("u1", 0, "A;B;", 0);
  ASSERT_TRUE(savePage<ResultListRequest>(ListReply(ServerResult(R"("u1")", 0, 8))));
  // Server type 8 becomes 0/2 (the 02), and state and fileNo drop to 0. isReady 0 and sendData
  // A;B; survive from the stored row.
  EXPECT_EQ(resultRows("resultUuid || ' ' || objId || ' ' || unitId || ' ' || type || actionType "
                       "|| ' ' || fraction || ' ' || taskTime || ' ' || isLocalOnly || isReady "
                       "|| isUploaded || isUploadedWav || ' ' || state || fileNo || ' ' || "
                       "sendData"),
            "u1 0 3 02 85.5 20240102030405 0010 00 A;B;");
}

TEST_F(ResultListSaverTest, OnlyNewResultsMarkTheirTaskSubmittedOnce) {
  // The trigger logs every update of ovt_tasklist, so the test can count task writes instead of
  // reading only the end state.
  execUser(
      "insert into ovt_tasklist (taskId, ftime, etime, isSubmit) values (7, 'f', 'e', 0), "
      "(8, 'f', 'e', 0), (9, 'f', 'e', 1);"
      "create table task_writes (taskId INTEGER);"
      "create trigger count_task_writes after update on ovt_tasklist "
      "begin insert into task_writes values (new.taskId); end;");
  insertResult("old8", 8, "", 1);
  ASSERT_TRUE(savePage<ResultListRequest>(
      ListReply(ServerResult(R"("a7")", 7, 0) + "," + ServerResult(R"("b7")", 7, 1) + "," +
                ServerResult(R"("old8")", 8, 0) + "," + ServerResult(R"("n9")", 9, 0) + "," +
                ServerResult(R"("n12")", 12, 0))));
  // Task 7 gains two new results but is written once. Task 8's only result, old8, already existed,
  // so it stays 0. Task 9 is already submitted and is not rewritten. Task 12 has no row, yet n12
  // is still stored.
  EXPECT_EQ(userRows("select taskId || ':' || isSubmit as x from ovt_tasklist order by taskId"),
            "7:1;8:0;9:1");
  EXPECT_EQ(userRows("select taskId as x from task_writes"), "7");
  EXPECT_EQ(resultRows("resultUuid"), "old8;a7;b7;n9;n12");
}

// A null UUID is stored as the empty text. The second page's null finds that same row, so type 9
// updates its type to 1 instead of adding a row.
TEST_F(ResultListSaverTest, NullUuidMatchesTheEmptyOne) {
  ASSERT_TRUE(savePage<ResultListRequest>(ListReply(ServerResult("null", 0, 0))));
  EXPECT_EQ(resultRows("'[' || resultUuid || ']' || type"), "[]0");
  ASSERT_TRUE(savePage<ResultListRequest>(ListReply(ServerResult("null", 0, 9))));
  EXPECT_EQ(resultRows("'[' || resultUuid || ']' || type"), "[]1");
}

// The quotes are matched as part of one value. The first page inserts a second row and leaves
// other alone; the second page updates that row, and its actionType goes from 1 to 2.
TEST_F(ResultListSaverTest, UuidHoldingQuotesIsMatchedAsOneText) {
  insertResult("other", 0, "", 1);
  const std::string odd = R"("x' OR '1'='1")";
  ASSERT_TRUE(savePage<ResultListRequest>(ListReply(ServerResult(odd, 0, 1))));
  EXPECT_EQ(resultRows("resultUuid || ':' || type || ':' || isLocalOnly"),
            "other:0:1;x' OR '1'='1:1:0");
  ASSERT_TRUE(savePage<ResultListRequest>(ListReply(ServerResult(odd, 0, 9))));
  EXPECT_EQ(resultRows("resultUuid || ':' || type || ':' || isLocalOnly"),
            "other:0:1;x' OR '1'='1:1:0");
  EXPECT_EQ(resultRows("actionType"), "1;2");
}

TEST_F(ResultListSaverTest, RefusedOrShapelessPagesWriteNothing) {
  // Refused reply, missing resultList, and a resultList that is an object: both savers answer
  // false. An empty array still succeeds and writes nothing.
  for (const char* body : {R"({"result":false,"resultList":[]})", R"({"result":true})",
                           R"({"result":true,"resultList":{}})"}) {
    SCOPED_TRACE(body);
    EXPECT_FALSE(savePage<ResultListRequest>(body));
    EXPECT_FALSE(savePage<SharedTrackListRequest>(body));
  }
  EXPECT_TRUE(savePage<ResultListRequest>(ListReply("")));
  EXPECT_EQ(resultRows("resultUuid"), "");
}

TEST_F(ResultListSaverTest, ElementOfOtherShapeIsSkipped) {
  // The first element has a text actionType; a number, null, a string and an array follow. All are
  // skipped and only good is written.
  ASSERT_TRUE(savePage<ResultListRequest>(
      ListReply(R"({"objId":0,"unitId":3,"type":0,"actionType":"x","fraction":1,"UUID":"bad",)"
                R"("taskTime":"t"},1,null,"UUID",["UUID"],)" +
                ServerResult(R"("good")", 0, 0))));
  EXPECT_EQ(resultRows("resultUuid"), "good");
}

TEST_F(ResultListSaverTest, ClosedUserDatabaseFailsThePage) {
  // After switchUser(0) there is no user database to write into, and both savers answer false.
  engine_.switchUser(0);
  EXPECT_FALSE(savePage<ResultListRequest>(ListReply(ServerResult(R"("u")", 0, 0))));
  EXPECT_FALSE(savePage<SharedTrackListRequest>(ListReply(ServerTrack("20240101000000"))));
}

// storedTime is the taskTime of the stored track of unit 3; replaced says whether the server's
// track of 20240101120000 must overwrite it.
struct StoredTrackCase {
  std::string name;
  std::string storedTime;
  bool replaced;
};
void PrintTo(const StoredTrackCase& c, std::ostream* os) { *os << c.name; }

class SharedTrackSaverTest : public ResultListSaverTest,
                             public ::testing::WithParamInterface<StoredTrackCase> {};

TEST_P(SharedTrackSaverTest, OnlyAnEarlierStoredTrackIsReplaced) {
  const StoredTrackCase& c = GetParam();
  // Stored: the track of unit 3, with isDel 1 and sendData S, and a track of unit 4 that the page
  // never names, which must stay as stored.
  execUser(
      "insert into ovt_filmsharedtrack (unitId, userId, publicName, publicType, mp3File, "
      "fraction, taskTime, isPublished, isReady, sendData, isDel) values "
      "(3, 1001, 'old', 1, 'o.mp3', 50, '" +
      c.storedTime + "', 0, 0, 'S', 1), (4, 1001, 'other', 1, 'p.mp3', 50, '', 0, 0, 'S', 0)");
  ASSERT_TRUE(savePage<SharedTrackListRequest>(ListReply(ServerTrack("20240101120000"))));
  const std::string rows = userRows(
      "select unitId || ' ' || publicName || ' ' || publicType || ' ' || mp3File || ' ' || "
      "fraction || ' ' || taskTime || ' ' || isPublished || isReady || isDel || ' [' || "
      "sendData || ']' as x from ovt_filmsharedtrack order by _ID");
  // A replaced row takes the server's values, becomes published and ready, and loses isDel and its
  // sendData. A kept row keeps even isDel 1.
  EXPECT_EQ(rows, (c.replaced ? "3 new 2 m.mp3 90.0 20240101120000 110 []"
                              : "3 old 1 o.mp3 50.0 " + c.storedTime + " 001 [S]") +
                      std::string(";4 other 1 p.mp3 50.0  000 [S]"));
}

// Only a strictly earlier fourteen-digit time is replaced; equal, later, empty and twelve-digit
// stored times all keep the row.
INSTANTIATE_TEST_SUITE_P(Cases, SharedTrackSaverTest,
                         ::testing::Values(StoredTrackCase{"Earlier", "20231231235959", true},
                                           StoredTrackCase{"Equal", "20240101120000", false},
                                           StoredTrackCase{"Later", "20250101000000", false},
                                           StoredTrackCase{"Empty", "", false},
                                           StoredTrackCase{"NotFourteen", "202312312359", false}),
                         testsupport::CaseName<StoredTrackCase>);

TEST_F(ResultListSaverTest, NewTracksTakeIsDelOnlyAsBoolean) {
  ASSERT_TRUE(savePage<SharedTrackListRequest>(
      ListReply(ServerTrack("20240101120000", "1") + "," +
                R"({"userId":1001,"unitId":5,"publicType":2,"fraction":90,"publicName":"n",)"
                R"("mp3File":"m","taskTime":"t","isDel":true},)"
                R"({"userId":1001,"unitId":6,"publicType":2,"fraction":90,"publicName":"n",)"
                R"("mp3File":"m","taskTime":"t"})")));
  // isDel given as the number 1 stores 0, true stores 1, and a missing isDel stores 0. Each new
  // track here is stored published and ready.
  EXPECT_EQ(userRows("select unitId || ':' || isDel || isPublished || isReady as x "
                     "from ovt_filmsharedtrack order by _ID"),
            "3:011;5:111;6:011");
}

}  // namespace
}  // namespace webapi
