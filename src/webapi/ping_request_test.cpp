/*
 * Tests PingRequest against the fixture's test server. The parameterised test answers the ping
 * route with a reply built from the MD5 digest of the hashcode the request actually sent, then
 * checks both checkReply's verdict and the engine's server clock. The other tests cover the stderr
 * log line of a GET, the form of the sent address, a new url() voiding the previous hashcode, and
 * a refused connection.
 */
#include "webapi/ping_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/codecs.h"
#include "core/text.h"
#include "tests/support/case_name.h"
#include "tests/support/web_api_fixture.h"

namespace webapi {
namespace {

using ::testing::MatchesRegex;
using testsupport::Reply;

// Server clocks below this are far in the past: a clock the ping set, not the local one.
constexpr int64_t kLongAgo = 1500000000;
// 10000-01-01 00:00:00 UTC: no clock reaches it, whatever a reply says.
constexpr int64_t kYearTenThousand = 253402300800;

// Hex MD5 of text, the form a valid reply must begin with; the UpperCaseDigest case shows that
// only this case of hex is accepted.
std::string Digest(const std::string& text) {
  core::Md5 md5;
  md5.update(text);
  return md5.hexdigest();
}

class PingRequestTest : public testsupport::WebApiFixture {};

struct PingCase {
  std::string name;
  // The reply made from the digest of the hashcode the request sent.
  std::function<std::string(const std::string& digest)> reply;
  // What checkReply must answer for this reply.
  bool accepted;
  int64_t clock;  // the server clock set, 0 when none
};

class PingRequestReplyTest : public PingRequestTest,
                             public ::testing::WithParamInterface<PingCase> {};

TEST_P(PingRequestReplyTest, ChecksDigestAndSetsClockFromMilliseconds) {
  const PingCase& c = GetParam();
  server_.route("GET", "/index.do?action=ping", [&](const testsupport::RecordedRequest& request) {
    return Reply::text(c.reply(Digest(request.queryValue("hashcode"))));
  });
  PingRequest request(server_.baseUrl(), engine_);
  ASSERT_TRUE(request.get());
  EXPECT_EQ(request.checkReply(), c.accepted);
  // A ping-set clock lies at or above the expected seconds yet below kLongAgo. Example:
  // DigestAndMillis sends 1000000000999 ms, which becomes 1000000000 s.
  if (c.clock > 0) {
    EXPECT_GE(engine_.getServerTime(), c.clock);
    EXPECT_LT(engine_.getServerTime(), kLongAgo);
  } else {
    // No clock set, so the engine keeps the local one, between kLongAgo and year 10000.
    EXPECT_GT(engine_.getServerTime(), kLongAgo);
    EXPECT_LT(engine_.getServerTime(), kYearTenThousand);
  }
}

// Empty pieces are dropped, so LeadingSeparator still has two pieces and sets the clock, while
// DigestAndEmptyTime keeps only the digest. A clock needs exactly two pieces (ThreePieces sets
// none), and 999 ms is under one second, so UnderOneSecond sets none. DigestWithSpace fails
// because its first piece is no longer the bare digest.
INSTANTIATE_TEST_SUITE_P(
    Cases, PingRequestReplyTest,
    ::testing::Values(
        PingCase{"DigestAndMillis", [](auto d) { return d + "@1000000000999"; }, true, 1000000000},
        PingCase{"DigestAlone", [](auto d) { return d; }, true, 0},
        PingCase{"DigestAndEmptyTime", [](auto d) { return d + "@"; }, true, 0},
        PingCase{"LeadingSeparator", [](auto d) { return "@" + d + "@1000000000000"; }, true,
                 1000000000},
        PingCase{"UnderOneSecond", [](auto d) { return d + "@999"; }, true, 0},
        PingCase{"NegativeTime", [](auto d) { return d + "@-5000"; }, true, 0},
        PingCase{"TimeNotANumber", [](auto d) { return d + "@abc"; }, true, 0},
        PingCase{"ThreePieces", [](auto d) { return d + "@1000000000000@1"; }, true, 0},
        // A clock the milliseconds of a request key could not hold is no clock.
        PingCase{"TimeOfInt64Max", [](auto d) { return d + "@9223372036854775807"; }, true, 0},
        PingCase{"TimeBeyondInt64", [](auto d) { return d + "@99999999999999999999"; }, true, 0},
        PingCase{"TimeAfterYear9999", [](auto d) { return d + "@253402300800000"; }, true, 0},
        PingCase{"UpperCaseDigest", [](auto d) { return core::ToUpperAscii(d) + "@1000000000000"; },
                 false, 0},
        PingCase{"OtherDigest", [](auto) { return Digest("other") + "@1000000000000"; }, false, 0},
        PingCase{"DigestWithSpace", [](auto d) { return d + " @1000000000000"; }, false, 0},
        PingCase{"Empty", [](auto) { return std::string(); }, false, 0}),
    testsupport::CaseName<PingCase>);

// The regex must match RunTransfer's GET line exactly as printed: curl code 0, the constructor's 6
// s and 16 s time-outs, and the elapsed milliseconds.
TEST_F(PingRequestTest, AnswersThePingRouteAndSetsTheClock) {
  server_.routePing(1000000000000);
  PingRequest request(server_.baseUrl(), engine_);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(request.get());
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              MatchesRegex(" curl code :0 opt_connect_timeout:6 opt_timeout:16 "
                           "teimeelpase:[0-9]+\r\n"));
  EXPECT_TRUE(request.checkReply());
  EXPECT_LT(engine_.getServerTime(), kLongAgo);
}

// The sent hashcode is a lower-case 8-4-4-4-12 UUID. Calling url() again draws a new one, so the
// reply to the first send no longer matches and checkReply answers false.
TEST_F(PingRequestTest, EveryAddressHasANewHashcodeAndOnlyTheLastIsAccepted) {
  server_.routePing();
  PingRequest request(server_.baseUrl(), engine_);
  ASSERT_TRUE(request.get());
  const std::string sent = server_.lastRequest().url;
  EXPECT_THAT(sent, MatchesRegex(server_.baseUrl() +
                                 "index\\.do\\?action=ping&hashcode=[0-9a-f]{8}-[0-9a-f]{4}-"
                                 "[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
  EXPECT_TRUE(request.checkReply());

  const std::string next = request.url();
  EXPECT_NE(next, sent);
  EXPECT_FALSE(request.checkReply());
}

// The failed transfer leaves an empty reply, which checkReply refuses.
TEST_F(PingRequestTest, FailedSendIsRefused) {
  PingRequest request(server_.refusedBaseUrl(), engine_);
  EXPECT_FALSE(request.get());
  EXPECT_FALSE(request.checkReply());
}

}  // namespace
}  // namespace webapi
