// The points of an action kind per relation (saved with the points not yet uploaded) and the
// special-training list of a book.

#include "webapi/get_integration_value_request.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/text.h"
#include "tests/support/case_name.h"
#include "tests/support/web_api_fixture.h"
#include "webapi/get_special_training_list_request.h"

namespace webapi {
namespace {

using testsupport::Reply;

// Logged in, so a user database is open for the points tables.
class PointsRequestTest : public testsupport::LoggedInWebApiFixture {
 protected:
  // Adds points earned here and not uploaded: 0.5 for level 1, 1.0 for level 2.
  void addPendingPoints(int actionType, int relationId, int level) {
    // isUploaded 0 keeps each record pending, so it counts toward the saved values.
    execUser(
        "insert into ovt_integrationvaluerecord (actionType, relationId, level, fraction, "
        "isUploaded, isDel) values (" +
        std::to_string(actionType) + ", " + std::to_string(relationId) + ", " +
        std::to_string(level) + ", 0, 0, 0)");
  }

  // Sends a points request for actionType 3 and relationIds; the server answers body.
  bool savePoints(const std::string& relationIds, const std::string& body, std::string& out) {
    server_.route("GET", "/ovt/ovtInterface/data/getIntegrationValue.do", Reply::json(body));
    GetIntegrationValueRequest request(secondBaseUrl(), engine_);
    request.setParams(testsupport::kTestUserId, 3, relationIds);
    // A failed send is reported, but saving still runs on whatever reply there is.
    EXPECT_TRUE(request.get());
    return request.saveIntegrationValues(out);
  }

  // "<actionType>:<relationId>:<actionValue>:<isDel>" per row, in row order.
  std::string pointRows() {
    // Reals concatenate with a fraction, so a value answered as 7 reads 7.0 here.
    return userRows(
        "select actionType || ':' || relationId || ':' || actionValue || ':' || isDel as x from "
        "ovt_integrationvalue order by _ID");
  }
};

// One element of the points reply.
std::string PointsItem(const std::string& relationId, const std::string& value) {
  // actionType and relationId are JSON strings and actionValue a bare number, the types the reader
  // accepts.
  return R"({"actionType":"3","relationId":")" + relationId + R"(","actionValue":)" + value + "}";
}

struct PointsCase {
  std::string name;
  std::string relationIds;
  std::string body;
  bool pending;  // level 1 on relation 12, levels 1 and 2 on relation 15
  std::string out;
  std::string rows;
};
// Lets gtest print a case by its name only.
void PrintTo(const PointsCase& c, std::ostream* os) { *os << c.name; }

class PointsReplyTest : public PointsRequestTest,
                        public ::testing::WithParamInterface<PointsCase> {};

TEST_P(PointsReplyTest, AnswersServerEntriesThenPendingPointsOfTheUnanswered) {
  const PointsCase& c = GetParam();
  // Relation 12 gets 0.5 pending and relation 15 gets 0.5 + 1.0 = 1.5.
  if (c.pending) {
    addPendingPoints(3, 12, 1);
    addPendingPoints(3, 15, 1);
    addPendingPoints(3, 15, 2);
  }
  std::string out;
  EXPECT_TRUE(savePoints(c.relationIds, c.body, out));
  EXPECT_EQ(out, c.out);
  EXPECT_EQ(pointRows(), c.rows);
}

// Server entries keep reply order, and asked ids left unanswered follow with truncated pending
// points, so 20 answers 0. Without "@" nothing is appended, and the unasked 99 is still stored.
// Pending 1.5 on 15 answers 1. Without data or with a nonzero code no row is written, yet 12 and
// 15 are answered from pending points; a non-JSON reply with a lone id answers nothing. A numeric
// relationId, a text or missing actionValue and the bare 7 are all skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointsReplyTest,
    ::testing::Values(
        PointsCase{
            "ServerOrderThenUnanswered", "12@15@20",
            R"({"code":0,"data":[)" + PointsItem("15", "3.5") + "," + PointsItem("12", "7") + "]}",
            false, "15:3.5;12:7;20:0", "3:15:3.5:0;3:12:7.0:0"},
        PointsCase{"WithoutAtOnlyServerEntries", "12",
                   R"({"code":0,"data":[)" + PointsItem("12", "7") + "," +
                       PointsItem("99", "1234567") + "]}",
                   false, "12:7;99:1.23457e+06", "3:12:7.0:0;3:99:1234567.0:0"},
        PointsCase{"PendingPointsAdded", "12@15",
                   R"({"code":0,"data":[)" + PointsItem("12", "7") + "]}", true, "12:7.5;15:1",
                   "3:12:7.5:0"},
        PointsCase{"IdsReadAsAtoi", "@15x@@ 12@",
                   R"({"code":0,"data":[)" + PointsItem("12abc", "2") + "]}", false, "12:2;15:0",
                   "3:12:2.0:0"},
        PointsCase{"NoData", "12@15", R"({"code":0})", true, "12:0;15:1", ""},
        PointsCase{"CodeNotZero", "12@15", R"({"code":1,"data":[)" + PointsItem("12", "7") + "]}",
                   false, "12:0;15:0", ""},
        PointsCase{"NotJson", "12", "<html>", false, "", ""},
        PointsCase{"SkipsElementsOfOtherTypes", "12@15",
                   R"({"code":0,"data":[{"actionType":"3","relationId":12,"actionValue":1},)"
                   R"({"actionType":"3","relationId":"15","actionValue":"1"},)"
                   R"({"actionType":"3","relationId":"15"},7,)" +
                       PointsItem("15", "2") + "]}",
                   false, "15:2;12:0", "3:15:2.0:0"}),
    testsupport::CaseName<PointsCase>);

// The action 3 row with isDel 1 becomes 7 + 1.0 pending = 8 and keeps isDel 1; the action 4 row
// has another actionType and stays at 100.
TEST_F(PointsRequestTest, UpdatesTheStoredValueOfARelation) {
  execUser(
      "insert into ovt_integrationvalue (actionType, actionValue, relationId, isDel) values "
      "(3, 100, 12, 1), (4, 100, 12, 0)");
  addPendingPoints(3, 12, 2);
  std::string out;
  EXPECT_TRUE(savePoints("12", R"({"code":0,"data":[)" + PointsItem("12", "7") + "]}", out));
  EXPECT_EQ(out, "12:8");
  EXPECT_EQ(pointRows(), "3:12:8.0:1;4:12:100.0:0");
}

// switchUser(-1) leaves no open user database, so the reply is not written and both asked ids are
// answered with their pending points, 0.
TEST_F(PointsRequestTest, ClosedUserDatabaseAnswersOnlyTheAskedIds) {
  engine_.switchUser(-1);
  std::string out;
  EXPECT_TRUE(savePoints("12@15", R"({"code":0,"data":[)" + PointsItem("12", "7") + "]}", out));
  EXPECT_EQ(out, "12:0;15:0");
}

// Without the table a statement throws sql::Exception, which is answered false.
TEST_F(PointsRequestTest, FailedStatementAnswersFalse) {
  execUser("drop table ovt_integrationvalue");
  std::string out;
  EXPECT_FALSE(savePoints("12", R"({"code":0,"data":[)" + PointsItem("12", "7") + "]}", out));
}

struct TrainingCase {
  std::string name;
  std::string body;
  bool ok;
  std::string out;  // UTF-8; "kept" when out stays as it was
};
void PrintTo(const TrainingCase& c, std::ostream* os) { *os << c.name; }

class TrainingListTest : public testsupport::WebApiFixture,
                         public ::testing::WithParamInterface<TrainingCase> {};

// replyJson gives the whole reply rewritten as compact JSON in the local encoding, hence the
// Utf8ToAnsi on the expectation.
TEST_P(TrainingListTest, AnswersTheWholeReplyAsCompactJson) {
  const TrainingCase& c = GetParam();
  server_.route("GET", "/ovt/ovtInterface/data/getSpecialTrainingList.do", Reply::json(c.body));
  GetSpecialTrainingListRequest request(secondBaseUrl(), engine_);
  request.setParams(-1, 88);
  ASSERT_TRUE(request.get());
  // The sentinel shows whether a refused reply leaves out untouched.
  std::string out = "kept";
  EXPECT_EQ(request.replyJson(out), c.ok);
  EXPECT_EQ(out, core::Utf8ToAnsi(c.out));
}

// Whitespace between tokens is dropped, while the escaped quote and the Chinese text survive. A
// non-array data, a nonzero code or broken JSON answers false.
INSTANTIATE_TEST_SUITE_P(Cases, TrainingListTest,
                         ::testing::Values(
                             TrainingCase{
                                 "WholeReply",
                                 "{ \"code\": 0,\n \"data\": [ {\"t\": \"中\\\"文\"} ], \"n\": 1 }",
                                 true, R"({"code":0,"data":[{"t":"中\"文"}],"n":1})"},
                             TrainingCase{"DataNotArray", R"({"code":0,"data":{}})", false, "kept"},
                             TrainingCase{"CodeNotZero", R"({"code":2,"data":[]})", false, "kept"},
                             TrainingCase{"NotJson", "[1", false, "kept"}),
                         testsupport::CaseName<TrainingCase>);

}  // namespace
}  // namespace webapi
