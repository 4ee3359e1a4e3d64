// The requests that send local results: type conversion, number format, exact URLs and bodies,
// and texts that must reach the loopback server intact.

#include "webapi/result_exchange_requests.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <ostream>
#include <string>

#include "tests/support/case_name.h"
#include "tests/support/web_api_fixture.h"

namespace webapi {
namespace {

using testsupport::RecordedRequest;
using testsupport::Reply;

// One row of the conversion table: the stored type and actionType with the task id objId, and the
// pair ConvertResultType must return for them. name becomes the generated test's name.
struct ResultTypeCase {
  std::string name;
  int objId;
  int type;
  int actionType;
  int sentType;
  int sentActionType;
};
// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const ResultTypeCase& c, std::ostream* os) { *os << c.name; }

class ResultTypeConversionTest : public ::testing::TestWithParam<ResultTypeCase> {};

TEST_P(ResultTypeConversionTest, SendsConvertedTypeAndActionType) {
  const ResultTypeCase& c = GetParam();
  const SentResultType sent = ConvertResultType(c.objId, c.type, c.actionType);
  EXPECT_EQ(sent.type, c.sentType);
  EXPECT_EQ(sent.actionType, c.sentActionType);
}

// Type0Action3OfTask goes from 0/3 to 10, then, being of task 7, from 10 to 11 with actionType 0.
// Type10OfContest has objId -12, which counts as no task, so type 10 stays and actionType is 1.
// Only actionType 2 and 3 fold a type, so 0/1 and 1/3 keep theirs.
INSTANTIATE_TEST_SUITE_P(Cases, ResultTypeConversionTest,
                         ::testing::Values(ResultTypeCase{"Type0Action2", 0, 0, 2, 8, 1},
                                           ResultTypeCase{"Type0Action2OfTask", 7, 0, 2, 8, 0},
                                           ResultTypeCase{"Type0Action3", 0, 0, 3, 10, 1},
                                           ResultTypeCase{"Type0Action3OfTask", 7, 0, 3, 11, 0},
                                           ResultTypeCase{"Type0Action1Kept", 0, 0, 1, 0, 1},
                                           ResultTypeCase{"Type1Action2", 0, 1, 2, 9, 1},
                                           ResultTypeCase{"Type1Action2OfTask", 5, 1, 2, 9, 0},
                                           ResultTypeCase{"Type1Action3Kept", 0, 1, 3, 1, 1},
                                           ResultTypeCase{"Type10", 0, 10, 0, 10, 1},
                                           ResultTypeCase{"Type10OfTask", 5, 10, 2, 11, 0},
                                           ResultTypeCase{"Type10OfContest", -12, 10, 3, 10, 1},
                                           ResultTypeCase{"OtherType", 0, 5, 2, 5, 1},
                                           ResultTypeCase{"OtherTypeOfTask", 3, 5, 0, 5, 0}),
                         testsupport::CaseName<ResultTypeCase>);

// Matches printf's %g. 66.666664f, widened to double, rounds to 66.6667. 1234567 has exponent 6
// and 0.00001 has exponent -5, so both switch to exponent form.
TEST(ResultNumberFormatTest, WritesAtMostSixSignificantDigits) {
  EXPECT_EQ(FormatResultNumber(100.0), "100");
  EXPECT_EQ(FormatResultNumber(0.5), "0.5");
  EXPECT_EQ(FormatResultNumber(85.5), "85.5");
  EXPECT_EQ(FormatResultNumber(87.25), "87.25");
  EXPECT_EQ(FormatResultNumber(66.666664f), "66.6667");
  EXPECT_EQ(FormatResultNumber(1234567), "1.23457e+06");
  EXPECT_EQ(FormatResultNumber(0.00001), "1e-05");
  EXPECT_EQ(FormatResultNumber(0), "0");
}

// Answers each path these requests use with a reply their checks accept. The points route begins
// with /ovt/, the path the second base URL must carry for that call to be answered.
class ResultExchangeRequestTest : public testsupport::WebApiFixture {
 protected:
  ResultExchangeRequestTest() {
    server_.route("POST", "/index.do", Reply::json(R"({"result":true})"));
    server_.route("GET", "/index.do", Reply::json(R"({"result":true})"));
    server_.route("GET", "/ovt/ovtInterface/data/addIntegrationValue.do",
                  Reply::json(R"({"code":0})"));
  }

  // The request target after the base URL.
  std::string targetOf(const RecordedRequest& request) const {
    // Assumes the recorded URL starts with the base URL; substr throws std::out_of_range when the
    // URL is shorter.
    return request.url.substr(server_.baseUrl().size());
  }
};

// Type 10 without a task (objId 0) is sent as 10, and actionType 0 becomes 1 because there is no
// task. The keys go out in a fixed order, with UUID in capitals.
TEST_F(ResultExchangeRequestTest, SendResultPostsConvertedForm) {
  SendResultRequest request(server_.baseUrl(), engine_);
  request.setParams("S", 0, 3, 10, 0, 85.5f, "u", "20240101120000", 0, 1, "f");
  EXPECT_EQ(request.postBody(),
            "sessionKey=S&objId=0&unitId=3&type=10&actionType=1&fraction=85.5&UUID=u&taskTime="
            "20240101120000&state=0&fileNo=1&files=f");
  // ASSERT, so a failed send ends the test before lastRequest or the reply check is read.
  ASSERT_TRUE(request.post());
  EXPECT_TRUE(request.isResultOk());
  const RecordedRequest sent = server_.lastRequest();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(targetOf(sent), "index.do?action=sendResult");
  EXPECT_EQ(sent.body, request.postBody());
}

// Unlike SendResult, nothing is converted: type 0 and actionType 1 arrive as given. objId and
// unitId go out empty whatever the contest ids, and 100.0f is written as 100.
TEST_F(ResultExchangeRequestTest, SendActivityResultSendsObjIdAndUnitIdEmpty) {
  SendActivityResultRequest request(server_.baseUrl(), engine_);
  request.setParams("S", 3, 12, 4, 2, 0, 1, 100.0f, "u", "t", 0, 0, "");
  EXPECT_EQ(request.postBody(),
            "sessionKey=S&objId=&unitId=&activityId=3&stageId=12&resGroupId=4&resId=2&type=0&"
            "actionType=1&fraction=100&UUID=u&taskTime=t&state=0&fileNo=0&files=");
  ASSERT_TRUE(request.post());
  EXPECT_EQ(targetOf(server_.lastRequest()), "index.do?action=sendActivityResult");
}

// Both items belong to task 7. 0/2 becomes 8, while 0/3 becomes 10 and then 11, as a task's type
// 10. Both actionTypes become 0.
TEST_F(ResultExchangeRequestTest, SendBatchResultPostsOneJsonArray) {
  SendBatchResultRequest request(server_.baseUrl(), engine_);
  request.setParams("S", 7);
  EXPECT_EQ(request.postBody(), "data=[]");
  request.addResult(1, 0, 2, 0.5f, "a", "t1", 0, 1, "x");
  request.addResult(2, 0, 3, 100.0f, "b", "t2", 1, 2, "y");
  EXPECT_EQ(request.postBody(),
            R"(data=[{"unitId": "1", "type": "8", "actionType": "0", "fraction": "0.5", )"
            R"("UUID": "a", "taskTime": "t1", "state": "0", "fileNo": "1", "files": "x"}, )"
            R"({"unitId": "2", "type": "11", "actionType": "0", "fraction": "100", )"
            R"("UUID": "b", "taskTime": "t2", "state": "1", "fileNo": "2", "files": "y"}])");
  ASSERT_TRUE(request.post());
  EXPECT_TRUE(request.isResultOk());
  // The session key and task id travel in the URL, not in the form body.
  EXPECT_EQ(targetOf(server_.lastRequest()),
            "index.do?action=sendBatchResult&sessionKey=S&objId=7");
}

// setParams takes resultContent (r) before reportContent (o), yet the body lists reportContent
// first.
TEST_F(ResultExchangeRequestTest, SendPaperResultPostsScoresAndTexts) {
  SendPaperResultRequest request(server_.baseUrl(), engine_);
  request.setParams("S", 5, 87.25, "p", "r", "o", 9);
  EXPECT_EQ(request.postBody(),
            "sessionKey=S&paperId=5&paperScore=87.25&partScore=p&reportContent=o&resultContent=r&"
            "testId=9");
  ASSERT_TRUE(request.post());
  EXPECT_EQ(targetOf(server_.lastRequest()), "index.do?action=sendPaperResult");
}

// publicName comes before publicType in the URL, though setParams takes them the other way round.
// requestCount 2 shows that each get() made exactly one request.
TEST_F(ResultExchangeRequestTest, GetRequestsCarryTheirValuesInTheUrl) {
  SendSharedTrackRequest track(server_.baseUrl(), engine_);
  track.setParams("S", 3, 2, "n", 66.666664f, "20240101120000", "m.mp3");
  EXPECT_EQ(track.url(), server_.baseUrl() +
                             "index.do?action=sendSharedTrack&sessionKey=S&unitId=3&publicName=n&"
                             "publicType=2&fraction=66.6667&taskTime=20240101120000&file=m.mp3");
  ASSERT_TRUE(track.get());
  EXPECT_TRUE(track.isResultOk());

  AddIntegrationValueRequest points(secondBaseUrl(), engine_);
  points.setParams(1001, 4, 77, 2);
  EXPECT_EQ(points.url(), secondBaseUrl() +
                              "ovtInterface/data/addIntegrationValue.do?userId=1001&actionType=4&"
                              "relationId=77&level=2");
  ASSERT_TRUE(points.get());
  EXPECT_TRUE(points.isCodeOk());
  EXPECT_EQ(server_.requestCount(), 2u);
}

// Texts that would cut a form item short, change its meaning or break the batch's JSON.
constexpr char kAwkwardText[] = "a&b+c=d\"e\\f g%2";

// formValue and queryValue decode the request on the server side, so equal texts show that the
// encoding round-trips. The plain item checked after each awkward one shows the neighbouring items
// were neither cut nor swallowed.
TEST_F(ResultExchangeRequestTest, AwkwardTextsReachTheServerIntact) {
  SendResultRequest single(server_.baseUrl(), engine_);
  single.setParams("S", 0, 3, 0, 0, 1.0f, kAwkwardText, "t", 0, 0, kAwkwardText);
  ASSERT_TRUE(single.post());
  RecordedRequest sent = server_.lastRequest();
  EXPECT_EQ(sent.formValue("UUID"), kAwkwardText);
  EXPECT_EQ(sent.formValue("files"), kAwkwardText);
  EXPECT_EQ(sent.formValue("fileNo"), "0");

  SendPaperResultRequest paper(server_.baseUrl(), engine_);
  paper.setParams("S", 5, 1.0, kAwkwardText, "r", "o", 9);
  ASSERT_TRUE(paper.post());
  sent = server_.lastRequest();
  EXPECT_EQ(sent.formValue("partScore"), kAwkwardText);
  EXPECT_EQ(sent.formValue("testId"), "9");

  SendBatchResultRequest batch(server_.baseUrl(), engine_);
  batch.setParams("S", 7);
  // The batch text is wrapped twice: the form value is decoded, then parsed as JSON. So the quote,
  // the backslash and the newline must survive JSON escaping as well as form encoding.
  batch.addResult(1, 0, 0, 1.0f, kAwkwardText, "t\n", 0, 0, "x");
  ASSERT_TRUE(batch.post());
  rapidjson::Document data;
  data.Parse(server_.lastRequest().formValue("data").c_str());
  ASSERT_TRUE(data.IsArray());
  ASSERT_EQ(data.Size(), 1u);
  EXPECT_STREQ(data[0]["UUID"].GetString(), kAwkwardText);
  EXPECT_STREQ(data[0]["taskTime"].GetString(), "t\n");

  SendSharedTrackRequest track(server_.baseUrl(), engine_);
  track.setParams("S", 3, 2, kAwkwardText, 1.0f, "t", kAwkwardText);
  ASSERT_TRUE(track.get());
  sent = server_.lastRequest();
  EXPECT_EQ(sent.queryValue("publicName"), kAwkwardText);
  EXPECT_EQ(sent.queryValue("file"), kAwkwardText);
  EXPECT_EQ(sent.queryValue("publicType"), "2");
}

}  // namespace
}  // namespace webapi
