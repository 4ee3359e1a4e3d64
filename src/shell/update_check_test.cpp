/*
 * Tests the update rule on a table of version texts, the update tool's set-up calls, the process
 * exit on a shutdown request, and the version check at start. The check runs against a loopback
 * server whose replies are scripted per try. The update tool's calls are recorded and reset around
 * each check test. The sleeper handed to CheckVersionAtStart records each pause with the request
 * count at that moment instead of sleeping.
 */
#include "shell/update_check.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/engine_session.h"
#include "platform/update_tool.h"
#include "platform/update_tool_test_controls.h"
#include "tests/support/case_name.h"
#include "tests/support/hostile_peers.h"
#include "tests/support/web_api_fixture.h"

namespace shell {
namespace {

using testsupport::Reply;

struct RuleCase {
  const char* versionNo;
  const char* updateUrl;
  bool holds;
};

// Covers the rule's edges: the skipped first letter, the length limit, the empty feed, and
// readings just within and just beyond the epsilon.
TEST(UpdateRuleTest, OnlyAHigherVersionWithAFeedIsAnUpdate) {
  const std::vector<RuleCase> cases = {
      {"v1.2", "http://feed/", true},
      {"V2.0", "http://feed/", true},
      {"x1.5", "http://feed/", true},        // the first character is skipped whatever it is
      {"v1.1000002", "http://feed/", true},  // more than the epsilon above 1.1
      {"v1.1", "http://feed/", false},
      {"V1.1", "http://feed/", false},
      {"v1.10", "http://feed/", false},  // reads as 1.1
      {"v1.1 ", "http://feed/", false},
      {"v1.1000001", "http://feed/", false},  // within the epsilon
      {"v1.0", "http://feed/", false},
      {"1.2", "http://feed/", false},  // reads ".2"
      {"v2", "http://feed/", false},   // too short
      {"v2.0", "", false},
      {"", "http://feed/", false},
      {"vx.y", "http://feed/", false},
  };
  for (const RuleCase& c : cases) {
    EXPECT_EQ(UpdateRuleHolds(c.versionNo, c.updateUrl), c.holds)
        << "\"" << c.versionNo << "\" \"" << c.updateUrl << "\"";
  }
}

TEST(UpdateToolTest, SetUpGivesTheProgramsDetailsWithoutAutomaticChecks) {
  // Reset before and after, so calls from other tests neither show here nor linger.
  platform::ResetUpdaterForTesting();
  SetUpUpdateTool();
  const std::vector<platform::RecordedCall> expected = {
      {"set_app_details", {"Quillane", "Orvinta教师端", "1.0"}},
      {"set_automatic_check_for_updates", {"0"}},
      {"set_can_shutdown_callback", {"set"}},
      {"set_shutdown_request_callback", {"set"}},
  };
  EXPECT_EQ(platform::UpdaterCalls(), expected);
  platform::ResetUpdaterForTesting();
}

void RequestShutdownAndReturn() {
  SetUpUpdateTool();
  platform::FireUpdaterShutdownRequest();
  std::exit(3);  // only when the request did not end the process
}

TEST(UpdateToolDeathTest, AShutdownRequestEndsTheProcessWithZero) {
  // The threadsafe style runs the test again in a fresh child process, so the updater's state and
  // threads start anew there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RequestShutdownAndReturn(), testing::ExitedWithCode(0), "");
}

// One version answer per try; a try beyond the list gets the last.
struct CheckCase {
  const char* name;
  std::vector<Reply> replies;
  int requests;
  std::vector<int> requestsAtPauses;  // the requests made when each pause began
  bool started;
  bool optional;  // the stored update is not forced
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

// Builds an accepted answer with the remark "fixes"; isForcibly 0 makes the update optional.
Reply Version(const std::string& versionNo, const std::string& updateUrl, int isForcibly) {
  return Reply::json(R"({"result":true,"versionNo":")" + versionNo + R"(","remark":"fixes",)" +
                     R"("updateUrl":")" + updateUrl + R"(","isForcibly":)" +
                     std::to_string(isForcibly) + "}");
}

const Reply kRefused = Reply::json(R"({"result":false})");
const Reply kBroken = Reply::text("oops", 500);
constexpr char kFeed[] = "http://feed/appcast.xml";

class VersionCheckTest : public testsupport::WebApiFixture,
                         public testing::WithParamInterface<CheckCase> {
 protected:
  VersionCheckTest() { platform::ResetUpdaterForTesting(); }
  ~VersionCheckTest() override { platform::ResetUpdaterForTesting(); }

  void serve(std::vector<Reply> replies) {
    // Shared by every copy of the route's handler so all of them count the same tries, and atomic
    // so the count stays whole whichever thread the handler runs on.
    auto tries = std::make_shared<std::atomic<size_t>>(0);
    server_.route("GET", "/index.do?action=getVersion",
                  [replies = std::move(replies), tries](const testsupport::RecordedRequest&) {
                    const size_t at = (*tries)++;
                    // Tries beyond the list repeat its last reply: with {kBroken} all three tries
                    // get the 500.
                    return replies[std::min(at, replies.size() - 1)];
                  });
  }

  // Runs the check and records the pauses: their lengths and the requests made before each.
  bool check() {
    return CheckVersionAtStart(engine_, [this](int ms) {
      pauses_.push_back(ms);
      // The count at each pause shows when the answer came: {1, 1} means the first try answered,
      // and {1, 2} means a second try was made.
      requestsAtPauses_.push_back(static_cast<int>(server_.requestCount()));
    });
  }

  std::vector<int> pauses_;
  std::vector<int> requestsAtPauses_;
};

TEST_P(VersionCheckTest, TriesUpToThreeTimesAndStartsTheToolForAnUpdate) {
  const CheckCase& c = GetParam();
  serve(c.replies);
  engine_.setNetOnLine(true);

  EXPECT_EQ(check(), c.started);

  EXPECT_EQ(static_cast<int>(server_.requestCount()), c.requests);
  // Every try asks for the teacher client's version.
  EXPECT_EQ(server_.lastRequest().query, "action=getVersion&client=teacher");
  // There are two pauses of 200 ms in every online case, however early the answer.
  EXPECT_EQ(pauses_, (std::vector<int>{200, 200}));
  EXPECT_EQ(requestsAtPauses_, c.requestsAtPauses);
  std::vector<platform::RecordedCall> calls;
  // The feed goes to the tool, in this order of calls, only when an update was found.
  if (c.started) calls = {{"set_feed_url", {kFeed}}, {"init", {}}, {"check_update_without_ui", {}}};
  EXPECT_EQ(platform::UpdaterCalls(), calls);
  const core::UpdateInfo info = engine_.getUpdateInfo();
  EXPECT_EQ(info.versionNo, c.started ? "v1.2" : "");
  EXPECT_EQ(info.remark, c.started ? "fixes" : "");
  // A forced update is stored but does not count as an optional new version.
  EXPECT_EQ(engine_.hasNewVersion(), c.started && c.optional);
}

// Only v1.2 with a feed and an accepted result starts the tool; the same version, "v1.10", an
// empty feed or a missing feed member do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionCheckTest,
    testing::Values(
        // The pauses are kept after an answered first try.
        CheckCase{"FirstTry", {Version("v1.2", kFeed, 0)}, 1, {1, 1}, true, true},
        CheckCase{"Forced", {Version("v1.2", kFeed, 1)}, 1, {1, 1}, true, false},
        CheckCase{
            "ThirdTry", {kBroken, kRefused, Version("v1.2", kFeed, 0)}, 3, {1, 2}, true, true},
        CheckCase{"NeverAnswered", {kBroken}, 3, {1, 2}, false, false},
        CheckCase{"SameVersion", {Version("v1.1", kFeed, 0)}, 1, {1, 1}, false, false},
        CheckCase{"OnePointTen", {Version("v1.10", kFeed, 0)}, 1, {1, 1}, false, false},
        CheckCase{"NoFeed", {Version("v1.2", "", 0)}, 1, {1, 1}, false, false},
        CheckCase{"AnswerWithoutFeedMember",
                  {Reply::json(R"({"result":true,"versionNo":"v1.2","remark":"fixes"})")},
                  1,
                  {1, 1},
                  false,
                  false},
        // Nested far deeper than any reply: each try is refused, and the start goes on.
        CheckCase{"DeeplyNested",
                  {Reply::json(testsupport::NestedArrays(150000))},
                  3,
                  {1, 2},
                  false,
                  false},
        CheckCase{
            "DeeplyNestedGzip",
            {Reply::gzipEncoded(testsupport::NestedArrays(150000)), Version("v1.2", kFeed, 0)},
            2,
            {1, 2},
            true,
            true}),
    testsupport::CaseName<CheckCase>);

// Offline, the check returns before any request or pause and never touches the tool.
TEST_F(VersionCheckTest, OfflineAsksNothingAndDoesNotPause) {
  serve({Version("v1.2", kFeed, 0)});
  engine_.setNetOnLine(false);
  EXPECT_FALSE(check());
  EXPECT_EQ(server_.requestCount(), 0u);
  EXPECT_TRUE(pauses_.empty());
  EXPECT_TRUE(platform::UpdaterCalls().empty());
}

}  // namespace
}  // namespace shell
