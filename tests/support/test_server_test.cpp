/*
 * Checks the loopback test server from the outside: each test makes real HTTP transfers with
 * libcurl, then compares what the client received with what the server recorded. Fetch builds one
 * easy handle per call from an Options value and returns a Fetched with the result code, status,
 * raw header lines and body. Gunzip inflates gzip bodies for the compression cases. Each
 * TestServerTest case gets a fresh server from the fixture, scripts routes, fetches, then reads
 * the records, which works because a request is recorded before it is answered. The last test
 * builds its own server on the heap so it can destroy it while clients are still waiting.
 */
#include "tests/support/test_server.h"

#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/job_gate.h"

namespace testsupport {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using namespace std::chrono_literals;

// Result of one transfer: code stays CURLE_FAILED_INIT when no handle could be made, and status
// stays 0 when no response arrived.
struct Fetched {
  CURLcode code = CURLE_FAILED_INIT;
  long status = 0;
  // When redirects are followed, the lines of every response land here in order, so header()
  // answers from the earliest response that carried the name.
  std::vector<std::string> headerLines;  // "Name: value" without the line end
  std::string body;

  // Value of the first response header of that name (any case); nullopt when absent.
  std::optional<std::string> header(const std::string& name) const {
    for (const std::string& line : headerLines) {
      // The status line has no colon, so it never matches. Requiring the colon at exactly
      // name.size() makes the compare below check a whole name, not a prefix: "Content-Type-X: a"
      // does not match "Content-Type".
      std::size_t colon = line.find(':');
      if (colon == name.size() &&
          std::equal(name.begin(), name.end(), line.begin(),
                     [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
        // Spaces after the colon are skipped; a line with nothing after them gives the empty text,
        // not nullopt.
        std::size_t start = line.find_first_not_of(' ', colon + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
      }
    }
    return std::nullopt;
  }
};

// Write callback that takes the first chunk and then aborts the transfer.
std::size_t TakeFirstChunk(char* data, std::size_t size, std::size_t count, void* target) {
  auto* body = static_cast<std::string*>(target);
  // Returning fewer bytes than offered makes libcurl stop with CURLE_WRITE_ERROR. The first call
  // finds the body empty and keeps its bytes; any later call returns 0.
  if (!body->empty()) return 0;
  body->append(data, size * count);
  return size * count;
}

// Per-transfer settings. The defaults make a plain GET that decodes content encodings, follows no
// redirect and has no time limit.
struct Options {
  std::string method = "GET";
  std::optional<std::string> body;  // sent as the request body when given
  std::vector<std::string> headers;
  std::vector<FormPart> parts;  // sent as multipart/form-data when not empty
  // When given, it becomes Accept-Encoding, and the empty text asks libcurl to offer every
  // encoding it supports; when absent, none is offered.
  std::optional<std::string> acceptEncoding;
  bool decode = true;
  bool follow = false;
  long timeoutMs = 0;
  bool hangUpAfterFirstChunk = false;
};

// Keeps every chunk; returning the full size lets the transfer go on.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

std::size_t CollectHeader(char* data, std::size_t size, std::size_t count, void* target) {
  // Each call brings one line with its line end. The line end is stripped, and the blank line that
  // closes a header block is dropped, so only the status and header lines are kept.
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (!line.empty()) static_cast<std::vector<std::string>*>(target)->push_back(line);
  return size * count;
}

// One transfer with a fresh handle, as the program's requests make them.
Fetched Fetch(const std::string& url, const Options& options = Options()) {
  Fetched fetched;
  CURL* curl = curl_easy_init();
  // A failed init returns the default Fetched, whose code is CURLE_FAILED_INIT.
  if (curl == nullptr) return fetched;
  curl_slist* headers = nullptr;
  for (const std::string& line : options.headers)
    headers = curl_slist_append(headers, line.c_str());
  curl_mime* mime = nullptr;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Several tests fetch from many threads at once, so libcurl must not use signals for its
  // timeouts.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION,
                   options.hangUpAfterFirstChunk ? TakeFirstChunk : Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &fetched.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &fetched.headerLines);
  // Only non-GET methods set a custom method; with a body and no custom method, libcurl would send
  // POST.
  if (options.method != "GET")
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, options.method.c_str());
  if (options.body) {
    // The size is set explicitly, so a body with zero bytes inside goes out whole instead of
    // ending at its first NUL.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(options.body->size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, options.body->data());
  }
  if (!options.parts.empty()) {
    mime = curl_mime_init(curl);
    for (const FormPart& part : options.parts) {
      curl_mimepart* field = curl_mime_addpart(mime);
      curl_mime_name(field, part.name.c_str());
      curl_mime_data(field, part.content.data(), part.content.size());
      // Filename and type are set only when non-empty, so a plain field goes out with neither,
      // matching the empty strings the tests compare against.
      if (!part.filename.empty()) curl_mime_filename(field, part.filename.c_str());
      if (!part.contentType.empty()) curl_mime_type(field, part.contentType.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
  }
  if (options.acceptEncoding) {
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, options.acceptEncoding->c_str());
  }
  // With decoding off, the body bytes reach Collect as received, even when the reply carries a
  // Content-Encoding.
  curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, options.decode ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, options.follow ? 1L : 0L);
  // A value of 0 means no time limit.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.timeoutMs);
  fetched.code = curl_easy_perform(curl);
  // Read even after a failed transfer; it stays 0 when no status line arrived.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &fetched.status);
  // The handle uses the mime and header list during the transfer, so both are freed only after
  // perform.
  curl_mime_free(mime);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return fetched;
}

// Inflates a gzip stream; nullopt when the bytes are not one.
std::optional<std::string> Gunzip(const std::string& bytes) {
  z_stream stream{};
  // Adding 16 to the window size of 15 tells zlib to accept only a gzip wrapper around the deflate
  // data.
  if (inflateInit2(&stream, 15 + 16) != Z_OK) return std::nullopt;
  std::string out;
  char buffer[4096];
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  int result = Z_OK;
  // Each round drains up to 4096 bytes of output. Z_STREAM_END ends the loop on a complete stream;
  // any other result, such as on truncated or non-gzip bytes, ends it too and gives nullopt.
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof(buffer);
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof(buffer) - stream.avail_out);
  }
  inflateEnd(&stream);
  // Bytes after the end of the first gzip stream are not looked at.
  if (result != Z_STREAM_END) return std::nullopt;
  return out;
}

class TestServerTest : public TestServerFixture {
 protected:
  // Sends one request, checks the answer's status and returns what the server recorded of it.
  RecordedRequest sendAndRecord(const std::string& target, const Options& options, long status) {
    Fetched got = Fetch(server_.baseUrl() + target, options);
    EXPECT_EQ(got.code, CURLE_OK);
    EXPECT_EQ(got.status, status);
    // This is the request just sent: the server records a request before answering it, and these
    // tests send one at a time.
    return server_.lastRequest();
  }
};

// One scripted reply and the Content-Type the client should see for it.
struct ReplyCase {
  const char* name;
  Reply reply;
  const char* contentType;  // nullptr: the reply sends none
};

// The client offers every encoding but does not decode, so any compression the server added
// on its own would show in the bytes.
TEST_F(TestServerTest, RepliesWithStatusHeadersAndBodyAsScripted) {
  const std::string json = "{\"result\":true,\"versionNo\":\"3.1\"}";
  // Every case reuses the path /case, and the newest matching route answers, so each round sees
  // only the route it just added. The binary case carries a zero byte and 0xff with status 201.
  const std::vector<ReplyCase> cases = {
      {"text", Reply::text("pong"), "text/plain;charset=UTF-8"},
      {"json", Reply::json(json), "application/json;charset=UTF-8"},
      {"html error", Reply::html("<html><body>Error</body></html>", 500),
       "text/html;charset=UTF-8"},
      {"custom header", Reply::text("x").withHeader("X-Trace", "7"), "text/plain;charset=UTF-8"},
      {"empty", Reply::text("", 204), nullptr},
      {"binary", Reply::text(std::string("a\0b\xff", 4), 201), "text/plain;charset=UTF-8"},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    server_.route("GET", "/case", c.reply);
    Options options;
    // The empty Accept-Encoding offers every encoding. With decoding off, a compressed reply would
    // not equal the scripted body.
    options.acceptEncoding = "";
    options.decode = false;
    Fetched got = Fetch(server_.baseUrl() + "case", options);
    ASSERT_EQ(got.code, CURLE_OK);
    EXPECT_EQ(got.status, c.reply.status);
    EXPECT_EQ(got.body, c.reply.body);
    EXPECT_EQ(got.header("Content-Encoding"), std::nullopt);
    // The empty 204 case expects no Content-Type at all, since the server sends one only with a
    // non-empty body.
    EXPECT_EQ(got.header("Content-Type"),
              c.contentType ? std::optional<std::string>(c.contentType) : std::nullopt);
    for (const auto& header : c.reply.headers) {
      EXPECT_EQ(got.header(header.first), header.second);
    }
  }
}

TEST_F(TestServerTest, MatchesRoutesByMethodPathAndQueryItems) {
  server_.route("GET", "/index.do", Reply::text("any"));
  server_.route("GET", "/index.do?action=getVersion&client=teacher", Reply::text("version"));
  server_.route("POST", "/index.do?action=sendData", Reply::text("upload"));
  // Same method and target twice: the later route shadows the earlier one, so "over" answers
  // "new".
  server_.route("GET", "/over", Reply::text("old"));
  server_.route("GET", "/over", Reply::text("new"));
  struct Case {
    const char* method;
    const char* target;
    long status;
    const char* body;
  };
  // Traces: "client=teacherX" is not the item "client=teacher", so only the bare /index.do route
  // matches. GET with action=sendData falls to that route too, because the sendData route is POST
  // only. PUT matches no route, and "INDEX.do", "index.dox" and "api/index.do" fail the
  // byte-for-byte path compare.
  const Case cases[] = {
      {"GET", "index.do?action=getVersion&client=teacher", 200, "version"},
      {"GET", "index.do?client=teacher&debug=true&action=getVersion", 200, "version"},
      {"GET", "index.do?action=getVersion", 200, "any"},
      {"GET", "index.do?action=getVersion&client=teacherX", 200, "any"},
      {"GET", "index.do", 200, "any"},
      {"POST", "index.do?action=sendData", 200, "upload"},
      {"GET", "index.do?action=sendData", 200, "any"},
      {"PUT", "index.do?action=sendData", 404, ""},
      {"GET", "index.dox", 404, ""},
      {"GET", "INDEX.do", 404, ""},
      {"GET", "api/index.do", 404, ""},
      {"GET", "over", 200, "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.target);
    Options options;
    options.method = c.method;
    // Non-GET requests carry an explicit empty body.
    if (options.method != "GET") options.body = "";
    Fetched got = Fetch(server_.baseUrl() + c.target, options);
    ASSERT_EQ(got.code, CURLE_OK);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.body, c.body);
  }
  // All 12 requests are counted, the 404s included, since unmatched requests are recorded too.
  EXPECT_EQ(server_.requestCount(), std::size(cases));
}

TEST_F(TestServerTest, RecordsUrlHeadersAndQueryAsSent) {
  Options options;
  options.headers = {"ovt_key: 0A1B2C", "ovt_os: pc"};
  RecordedRequest request =
      sendAndRecord("api/a%20b?action=getKeyWord&userId=7&x=%41+b", options, 404);
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.url, server_.baseUrl() + "api/a%20b?action=getKeyWord&userId=7&x=%41+b");
  EXPECT_EQ(request.path, "/api/a%20b");
  EXPECT_EQ(request.query, "action=getKeyWord&userId=7&x=%41+b");
  EXPECT_EQ(request.queryValue("userId"), "7");
  EXPECT_EQ(request.queryValue("x"), "A b");
  EXPECT_EQ(request.queryValue("missing"), "");
  EXPECT_EQ(request.header("ovt_key"), "0A1B2C");
  // Header names are looked up regardless of case.
  EXPECT_EQ(request.header("OVT_OS"), "pc");
  EXPECT_TRUE(request.hasHeader("Host"));
  EXPECT_FALSE(request.hasHeader("Referer"));
  // Only what the client sent: nothing the server library notes about the connection.
  EXPECT_FALSE(request.hasHeader("REMOTE_ADDR"));
  EXPECT_FALSE(request.hasHeader("LOCAL_PORT"));
  EXPECT_EQ(request.body, "");
}

TEST_F(TestServerTest, RecordsFormPostBodyAndDecodedFields) {
  // Larger than the library's own limit for form bodies, which must not apply here.
  const std::string blob(20000, 'x');
  Options options;
  options.method = "POST";
  // Trace: "flag" has no "=", so it is recorded with an empty value; "note=a+b%21" decodes to "a
  // b!"; the braces and quotes of data are not escapes and pass through unchanged.
  options.body = "userId=7&data={\"a\":1}&note=a+b%21&flag&blob=" + blob;
  RecordedRequest request = sendAndRecord("index.do?action=sendResult", options, 404);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.url, server_.baseUrl() + "index.do?action=sendResult");
  EXPECT_EQ(request.body, *options.body);
  EXPECT_THAT(request.form,
              ElementsAre(Pair("userId", "7"), Pair("data", "{\"a\":1}"), Pair("note", "a b!"),
                          Pair("flag", ""), Pair("blob", blob)));
  EXPECT_EQ(request.formValue("note"), "a b!");
  EXPECT_EQ(request.formValue("missing"), "");
}

TEST_F(TestServerTest, RecordsMultipartPartsInOrder) {
  // The content holds zero bytes, 0xff, a CR LF and two dashes, which a multipart reader must keep
  // as data rather than read as a line end or boundary.
  const std::string wav("RIFF\0\0\0\0WAVE\xff\r\n--", 18);
  Options options;
  options.method = "POST";
  options.parts = {{"userId", "", "", "7"},
                   {"UUID", "", "", "5f0c"},
                   {"file", "take.wav", "audio/wav", wav},
                   {"submit", "", "", "OK"}};
  // A header with no value stops libcurl from sending "Expect: 100-continue", so the body goes out
  // at once.
  options.headers = {"Expect:"};
  RecordedRequest request = sendAndRecord("index.do?action=sendData", options, 404);
  ASSERT_EQ(request.parts.size(), 4u);
  for (std::size_t i = 0; i < request.parts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(request.parts[i].name, options.parts[i].name);
    EXPECT_EQ(request.parts[i].filename, options.parts[i].filename);
    EXPECT_EQ(request.parts[i].contentType, options.parts[i].contentType);
    EXPECT_EQ(request.parts[i].content, options.parts[i].content);
  }
  ASSERT_NE(request.part("file"), nullptr);
  EXPECT_EQ(request.part("file")->content, wav);
  EXPECT_EQ(request.part("missing"), nullptr);
  // A multipart body fills parts, not form.
  EXPECT_TRUE(request.form.empty());
}

TEST_F(TestServerTest, ReadsTheBodiesOfASlowRouteThroughItsPacer) {
  const std::string blob(300000, 'b');
  Options put;
  put.method = "PUT";
  put.body = blob;
  Options form;
  form.method = "POST";
  form.parts = {{"userId", "", "", "7"}, {"file", "take.mp3", "", blob}};
  form.headers = {"Expect:"};
  struct PacedCase {
    const char* name;
    Options options;
    std::size_t bodyBytes;  // what the pacer counts
  };
  // The multipart count is 300001: the pacer counts the contents of both parts, the one byte "7"
  // plus the blob.
  const std::vector<PacedCase> cases = {{"plain", put, blob.size()},
                                        {"multipart", form, blob.size() + 1}};
  for (const PacedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The pacer holds the reading at the first piece until the test has looked.
    auto held = std::make_shared<JobGate>();
    auto counts = std::make_shared<std::vector<std::size_t>>();
    server_.routeReadingSlowly(
        c.options.method, "/slow",
        [held, counts](std::size_t bytesRead) {
          // Only the first call goes to the gate, so later pieces are read without stopping; the
          // first count is pushed only once the gate lets it on.
          if (counts->empty()) held->pass();
          counts->push_back(bytesRead);
        },
        Reply::text("read"));
    const std::size_t before = server_.requestCount();
    Fetched got;
    // The client runs on its own thread, since its transfer cannot finish while the test holds the
    // pacer.
    std::thread client([&] { got = Fetch(server_.baseUrl() + "slow", c.options); });
    held->waitEntered(1);
    // Held in the middle of the body: the request is not complete, so not recorded.
    EXPECT_EQ(server_.requestCount(), before);
    held->open();
    client.join();
    EXPECT_EQ(got.code, CURLE_OK);
    EXPECT_EQ(got.body, "read");
    // The answer went out after the last piece was paced.
    ASSERT_GT(counts->size(), 1u);
    // The counts are running totals, so they never go down.
    EXPECT_TRUE(std::is_sorted(counts->begin(), counts->end()));
    EXPECT_EQ(counts->back(), c.bodyBytes);
    const RecordedRequest request = server_.lastRequest();
    // The blob is either the plain PUT body or the content of the last multipart part.
    EXPECT_EQ(request.parts.empty() ? request.body : request.parts.back().content, blob);
  }
}

TEST_F(TestServerTest, RecordsPutBody) {
  server_.route("PUT", "/bucket/take.wav", Reply::text("", 200));
  Options options;
  options.method = "PUT";
  // Seven bytes, led by two control bytes, one of them zero; the explicit length keeps them in.
  options.body = std::string("\x00\x01wave\xfe", 7);
  options.headers = {"Content-Type: audio/wav", "Authorization: key:signature"};
  RecordedRequest request = sendAndRecord("bucket/take.wav", options, 200);
  EXPECT_EQ(request.method, "PUT");
  EXPECT_EQ(request.body, *options.body);
  EXPECT_EQ(request.header("Authorization"), "key:signature");
  // A PUT body is kept as bytes and not parsed as a form.
  EXPECT_TRUE(request.form.empty());
}

TEST_F(TestServerTest, SendsGzipBodiesRawOrAsContentEncoding) {
  const std::string json = "{\"result\":true,\"list\":[" + std::string(3000, ' ') + "]}";
  struct Case {
    const char* name;
    Reply reply;
    bool clientDecodes;
    bool receivesGzip;  // the client's bytes are the gzip stream, else the plain text
    std::optional<std::string> contentEncoding;
  };
  // Traces: a raw reply has no Content-Encoding, so even a decoding client keeps the gzip bytes.
  // An encoded reply reaches a decoding client as the plain JSON; a client that does not decode
  // gets the gzip bytes, with the header still present.
  const Case cases[] = {
      {"raw, client decoding", Reply::gzipRaw(json), true, true, std::nullopt},
      {"raw, client not decoding", Reply::gzipRaw(json), false, true, std::nullopt},
      {"encoded, client decoding", Reply::gzipEncoded(json), true, false, "gzip"},
      {"encoded, client not decoding", Reply::gzipEncoded(json), false, true, "gzip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.route("GET", "/list", c.reply);
    Options options;
    options.acceptEncoding = "";
    options.decode = c.clientDecodes;
    Fetched got = Fetch(server_.baseUrl() + "list", options);
    ASSERT_EQ(got.code, CURLE_OK);
    EXPECT_EQ(got.header("Content-Encoding"), c.contentEncoding);
    if (c.receivesGzip) {
      ASSERT_GE(got.body.size(), 2u);
      // Every gzip stream begins with the bytes 0x1f 0x8b.
      EXPECT_EQ(got.body.substr(0, 2), "\x1f\x8b");
      EXPECT_EQ(Gunzip(got.body), json);
    } else {
      EXPECT_EQ(got.body, json);
    }
  }
}

TEST_F(TestServerTest, RedirectsToTheGivenLocation) {
  // The Location is an absolute URL with a query, sent as given.
  server_.route("GET", "/old", Reply::redirect(server_.baseUrl() + "new?x=1"));
  server_.route("GET", "/new", Reply::text("moved here"));

  Fetched unfollowed = Fetch(server_.baseUrl() + "old");
  ASSERT_EQ(unfollowed.code, CURLE_OK);
  EXPECT_EQ(unfollowed.status, 302);
  EXPECT_EQ(unfollowed.header("Location"), server_.baseUrl() + "new?x=1");

  Options options;
  options.follow = true;
  Fetched followed = Fetch(server_.baseUrl() + "old", options);
  ASSERT_EQ(followed.code, CURLE_OK);
  EXPECT_EQ(followed.status, 200);
  EXPECT_EQ(followed.body, "moved here");

  std::vector<RecordedRequest> requests = server_.requests();
  // Three requests: the unfollowed /old, the followed /old, and the /new it led to, whose url
  // keeps the query.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].path, "/old");
  EXPECT_EQ(requests[2].url, server_.baseUrl() + "new?x=1");
}

TEST_F(TestServerTest, DelaysTheAnswer) {
  server_.route("GET", "/soon", Reply::text("late").withDelay(50ms));
  // Far longer than the client waits; the fixture's shutdown cuts it short.
  server_.route("GET", "/never", Reply::text("too late").withDelay(10min));

  Fetched soon = Fetch(server_.baseUrl() + "soon");
  ASSERT_EQ(soon.code, CURLE_OK);
  EXPECT_EQ(soon.body, "late");

  Options options;
  options.timeoutMs = 300;
  // A 300 ms client timeout against a 10-minute delay: the client gives up with no body, while the
  // server's wait goes on until the fixture destroys it.
  Fetched never = Fetch(server_.baseUrl() + "never", options);
  EXPECT_EQ(never.code, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(never.body, "");
  // Recorded on arrival, before the wait.
  EXPECT_EQ(server_.lastRequest().path, "/never");
}

TEST_F(TestServerTest, ClientHangingUpMidReplyLeavesServerServing) {
  // Far more than the socket buffers hold, so the server is still writing when the client goes.
  server_.route("GET", "/big", Reply::text(std::string(16 << 20, 'b')));
  server_.route("GET", "/small", Reply::text("still here"));
  // Three hang-ups in a row, then a normal request must still be answered.
  for (int i = 0; i < 3; ++i) {
    Options options;
    options.hangUpAfterFirstChunk = true;
    // TakeFirstChunk refusing the second chunk shows up as CURLE_WRITE_ERROR.
    EXPECT_EQ(Fetch(server_.baseUrl() + "big", options).code, CURLE_WRITE_ERROR);
  }
  Fetched got = Fetch(server_.baseUrl() + "small");
  ASSERT_EQ(got.code, CURLE_OK);
  EXPECT_EQ(got.body, "still here");
}

TEST_F(TestServerTest, RefusedBaseUrlRefusesConnections) {
  EXPECT_NE(server_.refusedBaseUrl(), server_.baseUrl());
  for (int i = 0; i < 2; ++i) {
    Fetched got = Fetch(server_.refusedBaseUrl() + "index.do?action=ping");
    EXPECT_EQ(got.code, CURLE_COULDNT_CONNECT);
  }
  // A refused connection reaches no handler, so nothing is recorded.
  EXPECT_EQ(server_.requestCount(), 0u);
}

TEST_F(TestServerTest, PingAnswersDigestOfHashcode) {
  struct Case {
    const char* hashcode;  // as it appears in the URL
    std::optional<long long> millis;
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"abc", std::nullopt, "/index.do", "900150983cd24fb0d6963f7d28e17f72"},
      {"", std::nullopt, "/index.do", "d41d8cd98f00b204e9800998ecf8427e"},
      {"message%20digest", std::nullopt, "/index.do", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       std::nullopt, "/index.do", "57edf4a22be3c955ac49da2e2107b67a"},
      {"6f1c1f6e-8c1d-4bd4-9a43-2f7d7d3c3f10", 1700000000123LL, "/index.do",
       "5f31be15ead38dcd8c6a31f647037615@1700000000123"},
      {"abc", 999LL, "/api/index.do", "900150983cd24fb0d6963f7d28e17f72@999"},
      {"abc", -5LL, "/index.do", "900150983cd24fb0d6963f7d28e17f72@-5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hashcode);
    // Each round adds a newer ping route, which is the one that answers.
    server_.routePing(c.millis, c.path);
    // The leading "/" of the path is dropped because baseUrl already ends with one.
    Fetched got = Fetch(server_.baseUrl() + std::string(c.path).substr(1) +
                        "?action=ping&hashcode=" + c.hashcode);
    ASSERT_EQ(got.code, CURLE_OK);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, c.expected);
  }
  // The route answers GET only.
  Options post;
  post.method = "POST";
  post.body = "";
  // The ping routes added above answer GET only, and no other route matches a POST here, so the
  // answer is 404.
  EXPECT_EQ(Fetch(server_.baseUrl() + "index.do?action=ping&hashcode=abc", post).status, 404);
}

TEST_F(TestServerTest, ResponderAnswersFromTheRequest) {
  server_.route("GET", "/index.do?action=paperlist", [](const RecordedRequest& request) {
    // The body is built from each request's own pageNum item, so "12" comes back as {"page":12}.
    return Reply::json("{\"page\":" + request.queryValue("pageNum") + "}");
  });
  for (const char* page : {"0", "1", "12"}) {
    Fetched got = Fetch(server_.baseUrl() + "index.do?action=paperlist&pageNum=" + page);
    ASSERT_EQ(got.code, CURLE_OK);
    EXPECT_EQ(got.body, std::string("{\"page\":") + page + "}");
  }
}

TEST_F(TestServerTest, ServersSideBySideKeepTheirOwnPortsAndRoutes) {
  // A second server made inside the test gets its own port and route table.
  TestServer other;
  EXPECT_NE(other.port(), server_.port());
  EXPECT_EQ(other.baseUrl(), "http://127.0.0.1:" + std::to_string(other.port()) + "/");
  server_.route("GET", "/who", Reply::text("first"));
  other.route("GET", "/who", Reply::text("second"));
  EXPECT_EQ(Fetch(server_.baseUrl() + "who").body, "first");
  EXPECT_EQ(Fetch(other.baseUrl() + "who").body, "second");
  // Each server recorded only the one request it was sent.
  EXPECT_EQ(server_.requestCount(), 1u);
  EXPECT_EQ(other.requestCount(), 1u);
}

TEST_F(TestServerTest, ConcurrentRequestsAreAnsweredAndRecorded) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 10;
  server_.route("GET", "/echo", [](const RecordedRequest& request) {
    return Reply::text(request.queryValue("n")).withDelay(1ms);
  });
  std::vector<std::thread> clients;
  // Each thread writes only its own slot of answered, so the counts need no lock; finished is
  // atomic because the test thread reads it while clients run.
  std::vector<int> answered(kThreads, 0);
  std::atomic<int> finished{0};
  for (int t = 0; t < kThreads; ++t) {
    clients.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        std::string n = std::to_string(t) + "-" + std::to_string(i);
        Fetched got = Fetch(server_.baseUrl() + "echo?n=" + n);
        // A reply counts only when it echoes this thread's own n, which shows that concurrent
        // answers do not cross over.
        if (got.code == CURLE_OK && got.body == n) ++answered[t];
      }
      ++finished;
    });
  }
  // Read the records while they are being written: they only ever grow.
  std::size_t seen = 0;
  while (finished.load() < kThreads) {
    std::size_t count = server_.requestCount();
    EXPECT_GE(count, seen);
    seen = count;
    EXPECT_GE(server_.requests().size(), seen);
    // The result is unused; the call only reads the records while server threads append to them.
    server_.lastRequest();
  }
  for (std::thread& client : clients) client.join();

  EXPECT_THAT(answered, ::testing::Each(kPerThread));
  std::set<std::string> queries;
  for (const RecordedRequest& request : server_.requests()) queries.insert(request.query);
  // 8 threads times 10 requests give 80 distinct queries of the form "n=t-i"; finding all 80 shows
  // that none was lost.
  EXPECT_EQ(queries.size(), static_cast<std::size_t>(kThreads * kPerThread));
}

TEST(TestServerShutdownTest, ConcurrentShutdownAnswersWaitingRequests) {
  constexpr int kClients = 20;
  // On the heap, so reset() can destroy the server while clients still wait on it.
  auto server = std::make_unique<TestServer>();
  server->route("GET", "/hold", Reply::text("never").withDelay(10min));
  const std::string url = server->baseUrl() + "hold";
  std::vector<Fetched> results(kClients);
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    // Each client writes only its own slot of results.
    clients.emplace_back([&, i] { results[i] = Fetch(url); });
  }
  // Every client is being held by the server before it stops.
  bool allArrived = server->waitForRequests(kClients);
  // Destruction cuts the 10-minute delays short and returns once every request is answered, so
  // each waiting client gets 503 with no body.
  server.reset();
  for (std::thread& client : clients) client.join();
  EXPECT_TRUE(allArrived);
  for (const Fetched& got : results) {
    EXPECT_EQ(got.code, CURLE_OK);
    EXPECT_EQ(got.status, 503);
    EXPECT_EQ(got.body, "");
  }
}

}  // namespace
}  // namespace testsupport
