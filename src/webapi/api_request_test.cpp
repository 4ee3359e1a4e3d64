/*
 * Tests ApiRequest against the fixture's local test server: each test routes a reply on server_,
 * sends through engine_, then checks what the server recorded and what the request answers. The
 * cases cover the debug parameter on GETs, the key headers with their consecutive serials, and
 * external GETs that send a Referer and keep the reply bytes. They also cover the time-out values
 * in the stderr log line, failed transfers, redirect limits and origins, the http-only protocol
 * rule, and the pool of four curl handles. The rest cover result/code parsing and the size limit
 * of AppendToReplyBuffer.
 */
#include "webapi/api_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/text.h"
#include "tests/support/case_name.h"
#include "tests/support/hostile_peers.h"
#include "tests/support/job_gate.h"
#include "tests/support/web_api_fixture.h"
#include "webapi/gzip_api_request.h"

namespace webapi {
namespace {

using ::testing::MatchesRegex;
using testsupport::Reply;

// A form post to its base URL.
class FormRequest : public ApiRequest {
 public:
  // Both time-outs are 0, which the time-out cases show falls back to 6 s connect and 20 s total.
  FormRequest(std::string baseUrl, bool external, core::RunningEngine& engine)
      : ApiRequest(std::move(baseUrl), 0, 0, external, engine) {}
  // Gives post() a form body, so ExternalPostSendsKeyHeadersAndConvertsReply can read field "b"
  // back as "two" on the server.
  std::string postBody() const override { return "a=1&b=two"; }
};

// "中文" in UTF-8: the ANSI code page holds it in other bytes.
const std::string kUtf8Text = "{\"name\":\"\xE4\xB8\xAD\xE6\x96\x87\"}";

// Shared fixture for every test here except the AppendToReplyBuffer cases, which need no server.
class ApiRequestTest : public testsupport::WebApiFixture {
 protected:
  // Runs fn with standard error captured and answers what it wrote.
  template <typename Fn>
  static std::string StderrOf(Fn&& fn) {
    ::testing::internal::CaptureStderr();
    // Capture starts before fn runs, so every line fn writes to stderr is caught.
    fn();
    // Ends the capture and returns the text, so a later StderrOf starts with an empty capture.
    return ::testing::internal::GetCapturedStderr();
  }
};

// One debug-parameter case, printed in test names by its name field.
struct DebugCase {
  std::string name;
  bool debug;
  bool post;
  std::string target;    // appended to the server's base URL
  std::string expected;  // the target the server received
};

class ApiRequestDebugTest : public ApiRequestTest,
                            public ::testing::WithParamInterface<DebugCase> {};

// The server must see debug=true appended to GETs only, and only when the engine is in debug mode.
TEST_P(ApiRequestDebugTest, AppendsTheDebugParameterToGetsOnly) {
  const DebugCase& c = GetParam();
  // The route is the target up to '?': "index.do?action=ping" has '?' at index 8, giving
  // "/index.do"; "a/b.do" has none, so find gives npos and the whole target is kept.
  server_.route(c.post ? "POST" : "GET", "/" + c.target.substr(0, c.target.find('?')),
                Reply::json("{}"));
  // Set before the request is built, so the flag is in place whether construction or sending reads
  // it.
  engine_.debugMode = c.debug;
  FormRequest request(server_.baseUrl() + c.target, false, engine_);
  ASSERT_TRUE(c.post ? request.post() : request.get());
  // Comparing the whole URL checks the joiner: '&' after an existing query, '?' when there is
  // none.
  EXPECT_EQ(server_.lastRequest().url, server_.baseUrl() + c.expected);
}

// Only GETs with debug on change the URL; the POST cases keep their target even with a query.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApiRequestDebugTest,
    ::testing::Values(
        DebugCase{"GetWithQuery", true, false, "index.do?action=ping",
                  "index.do?action=ping&debug=true"},
        DebugCase{"GetWithoutQuery", true, false, "a/b.do", "a/b.do?debug=true"},
        DebugCase{"GetDebugOff", false, false, "index.do?action=ping", "index.do?action=ping"},
        DebugCase{"PostWithQuery", true, true, "index.do?action=send", "index.do?action=send"},
        DebugCase{"PostWithoutQuery", true, true, "a/b.do", "a/b.do"}),
    testsupport::CaseName<DebugCase>);

// Each own request carries a key of the form "milliseconds@serial", and two requests take serials
// one apart.
TEST_F(ApiRequestTest, KeyHeaderCarriesServerMillisecondsAndConsecutiveSerials) {
  server_.route("GET", "/k", Reply::json("{}"));
  // Server time is in seconds; before and after bracket both sends, so a clock tick during the
  // test is tolerated.
  engine_.setServerTime(1000000000);
  const int64_t before = engine_.getServerTime();
  ApiRequest first(server_.baseUrl() + "k", 0, 0, false, engine_);
  ApiRequest second(server_.baseUrl() + "k", 0, 0, false, engine_);
  ASSERT_TRUE(first.get());
  ASSERT_TRUE(second.get());
  const int64_t after = engine_.getServerTime();

  const std::vector<testsupport::RecordedRequest> received = server_.requests();
  ASSERT_EQ(received.size(), 2u);
  for (const testsupport::RecordedRequest& request : received) {
    const std::string key = RequestKeyOf(request);
    // The milliseconds must end in "000": the key holds server seconds times 1000, e.g. 1000000000
    // s gives "1000000000000@…".
    ASSERT_THAT(key, MatchesRegex("[0-9]+000@[0-9]+"));
    // The text before '@' is the millisecond count.
    const int64_t millis = std::stoll(key.substr(0, key.find('@')));
    // The bounds are scaled by 1000 to match the seconds read before and after.
    EXPECT_GE(millis, before * 1000);
    EXPECT_LE(millis, after * 1000);
    EXPECT_EQ(request.header("ovt_os"), "pc");
    // The second header must be non-empty uppercase hexadecimal.
    EXPECT_THAT(request.header("ovt_key"), MatchesRegex("[0-9A-F]+"));
  }
  // The second request's serial is exactly one above the first's.
  EXPECT_EQ(SerialOf(received[1]), SerialOf(received[0]) + 1);
}

// Two own GETs surround one external GET, so the serial it takes shows in the gap.
TEST_F(ApiRequestTest, ExternalGetSendsRefererInsteadOfKeyAndKeepsReplyBytes) {
  server_.route("GET", "/ext", Reply::json(kUtf8Text));
  server_.route("GET", "/own", Reply::json(kUtf8Text));
  ApiRequest own(server_.baseUrl() + "own", 0, 0, false, engine_);
  ApiRequest external(server_.baseUrl() + "ext", 0, 0, true, engine_);
  ApiRequest ownAgain(server_.baseUrl() + "own", 0, 0, false, engine_);
  ASSERT_TRUE(own.get());
  ASSERT_TRUE(external.get());
  ASSERT_TRUE(ownAgain.get());

  const std::vector<testsupport::RecordedRequest> received = server_.requests();
  ASSERT_EQ(received.size(), 3u);
  EXPECT_FALSE(received[1].hasHeader("ovt_key"));
  EXPECT_FALSE(received[1].hasHeader("ovt_os"));
  // The external GET names the engine's referer URL instead of sending the key headers.
  EXPECT_EQ(received[1].header("Referer"), engine_.getRefererUrl());
  EXPECT_FALSE(received[0].hasHeader("Referer"));
  // The external GET took a serial although it sent none.
  EXPECT_EQ(SerialOf(received[2]), SerialOf(received[0]) + 2);

  // The external reply keeps the server's UTF-8 bytes unchanged.
  EXPECT_EQ(external.reply(), kUtf8Text);
  // An own reply is passed through Utf8ToAnsi.
  EXPECT_EQ(own.reply(), core::Utf8ToAnsi(kUtf8Text));
  // The conversion must change these bytes, so the two checks above cannot both pass with an
  // unconverted reply.
  EXPECT_NE(own.reply(), kUtf8Text);
}

// Being external changes only GETs: an external POST still sends the key headers, no Referer, and
// gets a converted reply.
TEST_F(ApiRequestTest, ExternalPostSendsKeyHeadersAndConvertsReply) {
  server_.route("POST", "/form", Reply::json(kUtf8Text));
  FormRequest request(server_.baseUrl() + "form", true, engine_);
  ASSERT_TRUE(request.post());
  const testsupport::RecordedRequest received = server_.lastRequest();
  EXPECT_THAT(RequestKeyOf(received), MatchesRegex("[0-9]+000@[0-9]+"));
  EXPECT_EQ(received.header("ovt_os"), "pc");
  EXPECT_FALSE(received.hasHeader("Referer"));
  EXPECT_EQ(received.formValue("b"), "two");
  EXPECT_EQ(request.reply(), core::Utf8ToAnsi(kUtf8Text));
}

// One pair of time-outs given to the request and the text the log line must show for them.
struct TimeoutCase {
  std::string name;
  int connect;
  int total;
  std::string logged;  // the time-out part of the log line
};

class ApiRequestTimeoutTest : public ApiRequestTest,
                              public ::testing::WithParamInterface<TimeoutCase> {};

// A GET writes one stderr line naming the curl code, the time-outs in effect and an elapsed time,
// ending in "\r\n".
TEST_P(ApiRequestTimeoutTest, LogLineShowsTheTimeoutsInUse) {
  const TimeoutCase& c = GetParam();
  server_.route("GET", "/t", Reply::json("{}"));
  ApiRequest request(server_.baseUrl() + "t", c.connect, c.total, false, engine_);
  const std::string log = StderrOf([&] { EXPECT_TRUE(request.get()); });
  // Code 0 is curl's success code; the elapsed value must be digits only.
  EXPECT_THAT(log, MatchesRegex(" curl code :0 " + c.logged + " teimeelpase:[0-9]+\r\n"));
}

// Zero or negative values fall back to 6 connect and 20 total, each on its own, as OnlyTotal keeps
// its 9 but defaults the connect time-out.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApiRequestTimeoutTest,
    ::testing::Values(TimeoutCase{"Zero", 0, 0, "opt_connect_timeout:6 opt_timeout:20"},
                      TimeoutCase{"Negative", -1, -30, "opt_connect_timeout:6 opt_timeout:20"},
                      TimeoutCase{"Given", 2, 4, "opt_connect_timeout:2 opt_timeout:4"},
                      TimeoutCase{"OnlyTotal", 0, 9, "opt_connect_timeout:6 opt_timeout:9"}),
    testsupport::CaseName<TimeoutCase>);

// Failed transfers make get() false, leave the reply empty and still log their curl code.
TEST_F(ApiRequestTest, FailedTransfersLogTheirCodeAndLeaveNoReply) {
  server_.route("GET", "/slow",
                Reply::json("{\"result\":true}").withDelay(std::chrono::seconds(5)));
  // The reply waits 5 s while the total time-out is 1 s, so curl stops with code 28, its time-out
  // code.
  ApiRequest slow(server_.baseUrl() + "slow", 1, 1, false, engine_);
  std::string log = StderrOf([&] { EXPECT_FALSE(slow.get()); });
  EXPECT_EQ(slow.reply(), "");
  EXPECT_THAT(log, MatchesRegex(" curl code :28 opt_connect_timeout:1 opt_timeout:1 "
                                "teimeelpase:[0-9]+\r\n"));

  // Nothing listens at the refused base URL, so the connect fails with curl code 7.
  ApiRequest refused(server_.refusedBaseUrl() + "x", 0, 0, false, engine_);
  log = StderrOf([&] { EXPECT_FALSE(refused.get()); });
  EXPECT_EQ(refused.reply(), "");
  EXPECT_THAT(log, MatchesRegex(" curl code :7 opt_connect_timeout:6 opt_timeout:20 "
                                "teimeelpase:[0-9]+\r\n"));
}

// Only get() writes the log line; a successful post() writes nothing to stderr.
TEST_F(ApiRequestTest, PostWritesNoLogLine) {
  server_.route("POST", "/form", Reply::json("{}"));
  FormRequest request(server_.baseUrl() + "form", false, engine_);
  EXPECT_EQ(StderrOf([&] { EXPECT_TRUE(request.post()); }), "");
}

// An HTTP 500 page is still a completed transfer: get() is true and the reply keeps the page, but
// neither check passes on a body that is not JSON.
TEST_F(ApiRequestTest, ErrorPageCountsAsSentButNotAsResult) {
  server_.route("GET", "/err", Reply::html("<html><body>Internal error</body></html>", 500));
  ApiRequest request(server_.baseUrl() + "err", 0, 0, false, engine_);
  ASSERT_TRUE(request.get());
  EXPECT_EQ(request.reply(), "<html><body>Internal error</body></html>");
  EXPECT_FALSE(request.isResultOk());
  EXPECT_FALSE(request.isCodeOk());
}

// The request follows the redirect and the gzip-encoded reply arrives decoded.
TEST_F(ApiRequestTest, FollowsRedirectsAndDecodesContentEncoding) {
  server_.route("GET", "/old", Reply::redirect("/new"));
  server_.route("GET", "/new", Reply::gzipEncoded("{\"result\":true}"));
  ApiRequest request(server_.baseUrl() + "old", 0, 0, false, engine_);
  ASSERT_TRUE(request.get());
  EXPECT_EQ(request.reply(), "{\"result\":true}");
  EXPECT_TRUE(request.isResultOk());
}

// One redirect case: who sends, how many hops, where the last hop lands, and whether the landing
// reply should arrive.
struct RedirectCase {
  std::string name;
  bool external;
  bool post;
  int hops;  // redirects in all, the last one to the landing
  enum Landing { kSameHost, kOtherPort, kOtherHostName } landing;
  bool delivered;  // the landing is reached and its reply kept
};

// Makes gtest print a case by its name rather than by the struct's raw bytes.
void PrintTo(const RedirectCase& c, std::ostream* os) { *os << c.name; }

class ApiRequestRedirectTest : public ApiRequestTest,
                               public ::testing::WithParamInterface<RedirectCase> {};

// The key headers are for the service alone: they may follow a redirect only on the scheme,
// host and port the request was sent to. Without them a request follows anywhere.
TEST_P(ApiRequestRedirectTest, KeyHeadersStayOnTheirHost) {
  // The case parameters and a second server on another port, built for every case.
  const RedirectCase& c = GetParam();
  testsupport::TestServer other;
  // kOtherHostName reaches the same server and port as "localhost", so only the host name differs
  // from the base URL.
  const std::string landing = c.landing == RedirectCase::kOtherPort ? other.baseUrl() + "land"
                              : c.landing == RedirectCase::kOtherHostName
                                  ? "http://localhost:" + std::to_string(server_.port()) + "/land"
                                  : server_.baseUrl() + "land";
  // Each GET /hop counts n down: n=3 goes to n=2, then n=1, then the landing, so hops redirects
  // happen in all.
  server_.route("GET", "/hop", [landing](const testsupport::RecordedRequest& request) {
    const int left = std::stoi(request.queryValue("n"));
    return Reply::redirect(left > 1 ? "/hop?n=" + std::to_string(left - 1) : landing);
  });
  // A POST to /hop redirects straight to the landing, so POST cases make exactly one hop.
  server_.route("POST", "/hop", Reply::redirect(landing));
  // Both servers answer /land, so a redirect that is followed to either one can succeed.
  for (testsupport::TestServer* host : {&server_, &other}) {
    host->route("GET", "/land", Reply::json("{\"result\":true}"));
  }

  // The request starts at /hop with n set to the case's hop count.
  FormRequest request(server_.baseUrl() + "hop?n=" + std::to_string(c.hops), c.external, engine_);
  // Ten same-host hops are delivered and eleven are not, so at most ten redirects are followed.
  EXPECT_EQ(c.post ? request.post() : request.get(), c.delivered);
  EXPECT_EQ(request.isResultOk(), c.delivered);

  // Requests from both servers are joined so the header checks cover everything that was sent.
  std::vector<testsupport::RecordedRequest> received = server_.requests();
  const std::vector<testsupport::RecordedRequest> elsewhere = other.requests();
  received.insert(received.end(), elsewhere.begin(), elsewhere.end());
  ASSERT_FALSE(received.empty());
  // A missing header reads as empty; only an external GET sends no key.
  const std::string key = received.front().header("ovt_key");
  EXPECT_EQ(key.empty(), c.external && !c.post);
  // Counts how many recorded requests reached /land.
  int landed = 0;
  for (const testsupport::RecordedRequest& r : received) {
    if (r.path == "/land") ++landed;
    // Every request that arrived anywhere carries the first one's headers, or none.
    EXPECT_EQ(r.header("ovt_key"), key) << r.url;
    EXPECT_EQ(r.hasHeader("ovt_os"), !key.empty()) << r.url;
  }
  // A delivered case lands exactly once; a refused one never reaches /land.
  EXPECT_EQ(landed, c.delivered ? 1 : 0);
  // When key headers are in use, the redirect to another port must be refused before anything is
  // sent there.
  if (c.landing == RedirectCase::kOtherPort && !key.empty()) {
    EXPECT_EQ(other.requestCount(), 0u);
  }
}

// ExternalGetToOtherPort is the only cross-origin case delivered, because it sends no key headers.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApiRequestRedirectTest,
    ::testing::Values(
        RedirectCase{"SameHostTenRedirects", false, false, 10, RedirectCase::kSameHost, true},
        RedirectCase{"SameHostElevenRedirects", false, false, 11, RedirectCase::kSameHost, false},
        RedirectCase{"OtherPort", false, false, 1, RedirectCase::kOtherPort, false},
        RedirectCase{"OtherPortAfterSameHostHops", false, false, 3, RedirectCase::kOtherPort,
                     false},
        // The same server under another name: the name is compared, not the address.
        RedirectCase{"OtherHostName", false, false, 1, RedirectCase::kOtherHostName, false},
        RedirectCase{"PostToOtherPort", false, true, 1, RedirectCase::kOtherPort, false},
        RedirectCase{"ExternalPostToOtherPort", true, true, 1, RedirectCase::kOtherPort, false},
        RedirectCase{"ExternalGetToOtherPort", true, false, 3, RedirectCase::kOtherPort, true}),
    testsupport::CaseName<RedirectCase>);

// A base URL from a reply (the resource base URL of the login) may name any protocol: both
// bases speak only http and https, also after a redirect, so a local file is never read and a
// port of another protocol is never reached.
TEST_F(ApiRequestTest, BothBasesSpeakOnlyHttpNotEvenByARedirect) {
  // The listener only records whether anyone connects, standing in for a port of another protocol.
  testsupport::ListeningPort listener;
  const std::string ftp = "ftp://" + listener.hostAndPort() + "/x";
  const std::string local = "file://" + programFolder_.write("catalog.xml", "<local/>");
  server_.route("GET", "/to-ftp", Reply::redirect(ftp));
  server_.route("GET", "/to-file", Reply::redirect(local));
  // Each scheme is tried both directly and behind an http redirect.
  const std::vector<std::string> urls = {ftp, local, server_.baseUrl() + "to-ftp",
                                         server_.baseUrl() + "to-file"};
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    // External, as the catalogue requests are, so no origin check stops a redirect first;
    // should the limit ever fail, the listener's silence ends the transfer at once.
    ApiRequest inMemory(url, 1, 0, true, engine_);
    // The gzip subclass, which writes its reply through a file, is held to the same rule.
    GzipApiRequest throughFile(url, 1, 0, true, engine_);
    // Failures write log lines; they are captured here only to keep them off the test output.
    StderrOf([&] {
      EXPECT_FALSE(inMemory.get());
      EXPECT_FALSE(throughFile.get());
    });
    EXPECT_EQ(inMemory.reply(), "");
    EXPECT_EQ(throughFile.reply(), "");
  }
  // No ftp URL, direct or redirected, may ever open a connection to the listener.
  EXPECT_FALSE(listener.connected());
}

// With every handle taken, a request must fail at once, send nothing and leave the serial counter
// untouched.
TEST_F(ApiRequestTest, NoFreeHandleFailsAtOnceWithoutSendingOrTakingASerial) {
  server_.route("GET", "/k", Reply::json("{}"));
  ApiRequest before(server_.baseUrl() + "k", 0, 0, false, engine_);
  ASSERT_TRUE(before.get());

  std::vector<CURL*> taken;
  // Four handles empty the pool; the next assertion proves all four were granted.
  for (int i = 0; i < 4; ++i) taken.push_back(engine_.acquireCurlHandle());
  ASSERT_THAT(taken, ::testing::Not(::testing::Contains(nullptr)));
  ApiRequest starved(server_.baseUrl() + "k", 0, 0, false, engine_);
  // A starved GET fails before it would log, so stderr stays empty.
  EXPECT_EQ(StderrOf([&] { EXPECT_FALSE(starved.get()); }), "");
  EXPECT_EQ(starved.reply(), "");
  FormRequest starvedPost(server_.baseUrl() + "k", false, engine_);
  EXPECT_FALSE(starvedPost.post());
  // Only the request sent before the pool was emptied reached the server.
  EXPECT_EQ(server_.requestCount(), 1u);
  // Handles go back so that later requests, and the fixture, can use them.
  for (CURL* handle : taken) engine_.releaseCurlHandle(handle);

  ApiRequest after(server_.baseUrl() + "k", 0, 0, false, engine_);
  ASSERT_TRUE(after.get());
  const std::vector<testsupport::RecordedRequest> received = server_.requests();
  ASSERT_EQ(received.size(), 2u);
  // The next serial follows the first request's, so neither starved request consumed one.
  EXPECT_EQ(SerialOf(received[1]), SerialOf(received[0]) + 1);
}

// With four GETs held open at the server, a fifth concurrent GET finds no handle and fails without
// waiting.
TEST_F(ApiRequestTest, ConcurrentGetsBeyondThePoolFailAtOnce) {
  // Shared with the route, which the server keeps until its threads have ended.
  auto gate = std::make_shared<testsupport::JobGate>();
  // Each request to /held is kept at the gate until open() is called, so it holds its handle.
  server_.route("GET", "/held", [gate](const testsupport::RecordedRequest&) {
    gate->pass();
    return Reply::json("{\"result\":true}");
  });
  std::vector<std::thread> senders;
  std::atomic<int> sent{0};
  for (int i = 0; i < 4; ++i) {
    // Each thread owns its request; only a delivered reply with result true counts as sent.
    senders.emplace_back([&] {
      ApiRequest request(server_.baseUrl() + "held", 0, 0, false, engine_);
      if (request.get() && request.isResultOk()) ++sent;
    });
  }
  // Four requests are at the server, so all four handles are taken.
  gate->waitEntered(4);
  // Not held by the gate, so that a fifth handle, were there one, would show as a success.
  server_.route("GET", "/free", Reply::json("{}"));
  // Sent while the four are still held, so it must fail.
  ApiRequest fifth(server_.baseUrl() + "free", 0, 0, false, engine_);
  EXPECT_FALSE(fifth.get());
  // Opening the gate releases the four requests and lets their threads end.
  gate->open();
  for (std::thread& sender : senders) sender.join();
  EXPECT_EQ(sent.load(), 4);
  // The fifth request never reached the server.
  EXPECT_EQ(server_.requestCount(), 4u);
}

// One reply body and what isResultOk and isCodeOk must answer for it.
struct ConventionCase {
  std::string name;
  std::string body;
  bool resultOk;
  bool codeOk;
};

class ApiRequestConventionTest : public ApiRequestTest,
                                 public ::testing::WithParamInterface<ConventionCase> {};

// "result" counts only as the JSON boolean true and "code" only as the integer 0 in an object
// root; the whole body must parse with nothing after it.
TEST_P(ApiRequestConventionTest, ReadsResultAndCodeOnlyWithTheirTypes) {
  const ConventionCase& c = GetParam();
  server_.route("GET", "/r", Reply::json(c.body));
  ApiRequest request(server_.baseUrl() + "r", 0, 0, false, engine_);
  ASSERT_TRUE(request.get());
  EXPECT_EQ(request.isResultOk(), c.resultOk);
  EXPECT_EQ(request.isCodeOk(), c.codeOk);
  // The parse is kept: asking again answers the same.
  EXPECT_EQ(request.isResultOk(), c.resultOk);
}

// CodeOne shows the two checks are independent; ResultFalse fails both because "code" is absent.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApiRequestConventionTest,
    ::testing::Values(ConventionCase{"ResultTrueCodeZero", "{\"result\":true,\"code\":0}", true,
                                     true},
                      ConventionCase{"ResultFalse", "{\"result\":false}", false, false},
                      ConventionCase{"ResultText", "{\"result\":\"true\"}", false, false},
                      ConventionCase{"ResultNumber", "{\"result\":1}", false, false},
                      ConventionCase{"CodeText", "{\"code\":\"0\"}", false, false},
                      ConventionCase{"CodeOne", "{\"code\":1,\"result\":true}", true, false},
                      ConventionCase{"CodeFloat", "{\"code\":0.0}", false, false},
                      ConventionCase{"ArrayRoot", "[{\"result\":true,\"code\":0}]", false, false},
                      ConventionCase{"NotJson", "result=true", false, false},
                      ConventionCase{"TrailingText", "{\"result\":true} x", false, false},
                      ConventionCase{"Empty", "", false, false}),
    testsupport::CaseName<ConventionCase>);

// One call of AppendToReplyBuffer: the buffer's limit and its held bytes, the size and count
// offered, and the byte count it must answer.
struct AppendCase {
  std::string name;
  size_t limit;
  std::string held;  // already in the buffer
  size_t size;
  size_t count;
  size_t answer;
};

class AppendToReplyBufferTest : public ::testing::TestWithParam<AppendCase> {};

// A chunk is taken only if the held bytes plus size times count stay within the limit; a refusal
// answers 0 and leaves the buffer as it was.
TEST_P(AppendToReplyBufferTest, TakesChunksUpToTheLimit) {
  const AppendCase& c = GetParam();
  ReplyBuffer buffer;
  buffer.limit = c.limit;
  buffer.bytes = c.held;
  // Holds exactly the bytes that should be taken, or 4 readable bytes when the chunk should be
  // refused.
  std::string data(c.answer > 0 ? c.answer : 4, 'x');
  // The arguments follow curl's write-callback order: data, size, count, user pointer.
  EXPECT_EQ(AppendToReplyBuffer(data.data(), c.size, c.count, &buffer), c.answer);
  // An accepted chunk is appended after the held bytes.
  EXPECT_EQ(buffer.bytes, c.answer > 0 ? c.held + data : c.held);
}

// Fits: 2+4=6 of 100. FillsExactly: 2+2×2=6 equals the limit and is taken. OneBytePast: 6 exceeds
// 5. SizeTimesCountOverflows: SIZE_MAX/2 times 4 wraps and is refused. EmptyChunk answers 0.
INSTANTIATE_TEST_SUITE_P(Cases, AppendToReplyBufferTest,
                         ::testing::Values(AppendCase{"Fits", 100, "ab", 1, 4, 4},
                                           AppendCase{"FillsExactly", 6, "ab", 2, 2, 4},
                                           AppendCase{"OneBytePast", 5, "ab", 1, 4, 0},
                                           AppendCase{"SizeTimesCountOverflows", 100, "ab",
                                                      SIZE_MAX / 2, 4, 0},
                                           AppendCase{"EmptyChunk", 2, "ab", 1, 0, 0}),
                         testsupport::CaseName<AppendCase>);

}  // namespace
}  // namespace webapi
