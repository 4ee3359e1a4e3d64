/*
 * Checks the URL parser against a table of good and bad addresses, a request's defaults and
 * repeated headers, the stream reader's whole-item reads and private copy, and the stream
 * handler's head and body as read through ReadResourceHandler.
 */
#include "platform/cef_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/cef_resource_handler.h"
#include "platform/engine_test_controls.h"
#include "tests/support/case_name.h"

namespace {

using testing::ElementsAre;
using testing::Pair;

struct UrlCase {
  std::string name;
  std::u16string url;
  bool ok;
  std::u16string scheme;
  std::u16string host;
  std::u16string port;
  std::u16string path;
  std::u16string query;
};

class ParseUrl : public testing::TestWithParam<UrlCase> {};

TEST_P(ParseUrl, SplitsIntoParts) {
  const UrlCase& c = GetParam();
  CefURLParts parts;
  // ASSERT stops the case on a wrong answer, so the part checks below only run when success
  // matches.
  ASSERT_EQ(CefParseURL(c.url, parts), c.ok);
  // A failed parse leaves every part empty, url included, because CefParseURL resets parts before
  // checking anything.
  EXPECT_EQ(parts.url, c.ok ? c.url : u"");
  EXPECT_EQ(parts.scheme, c.scheme);
  EXPECT_EQ(parts.host, c.host);
  EXPECT_EQ(parts.port, c.port);
  EXPECT_EQ(parts.path, c.path);
  EXPECT_EQ(parts.query, c.query);
}

// The failing cases reach different false returns: no ":" at all, a scheme starting with a digit,
// an empty host (for "///p" nothing lies between "//" and the next "/") and a port with a letter
// in it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseUrl,
    testing::Values(
        UrlCase{"PercentEncodingKept", u"http://h/p%20q.html?a=1", true, u"http", u"h", u"",
                u"/p%20q.html", u"a=1"},
        UrlCase{"NoPathIsRoot", u"http://h", true, u"http", u"h", u"", u"/", u""},
        UrlCase{"PortAndUser", u"HTTPS://u:pw@host.example:8443/a/b?x=1&y=2#frag", true, u"https",
                u"host.example", u"8443", u"/a/b", u"x=1&y=2"},
        UrlCase{"QueryWithoutPath", u"http://h?q", true, u"http", u"h", u"", u"/", u"q"},
        UrlCase{"FragmentOnly", u"http://h/p#a?b", true, u"http", u"h", u"", u"/p", u""},
        UrlCase{"BracketedHost", u"http://[::1]:80/x", true, u"http", u"[::1]", u"80", u"/x", u""},
        UrlCase{"NoAuthority", u"about:blank", true, u"about", u"", u"", u"blank", u""},
        UrlCase{"Relative", u"/webteacher/login.html", false, u"", u"", u"", u"", u""},
        UrlCase{"SchemeStartsWithDigit", u"1http://h/", false, u"", u"", u"", u"", u""},
        UrlCase{"EmptyHost", u"http:///p", false, u"", u"", u"", u"", u""},
        UrlCase{"PortNotDigits", u"http://h:8o/p", false, u"", u"", u"", u"", u""}),
    testsupport::CaseName<UrlCase>);

TEST(Request, StartsAsGetAndKeepsRepeatedHeaders) {
  CefRefPtr<CefRequest> request = CefRequest::Create();
  EXPECT_EQ(request->GetMethod(), u"GET");
  EXPECT_EQ(request->GetURL(), u"");
  request->SetURL(u"http://h/a.wav");
  // Both "Range" entries survive, in the order given, because a multimap keeps equal keys in
  // insertion order.
  request->SetHeaderMap({{u"Range", u"bytes=0-1"}, {u"Range", u"bytes=5-"}});
  CefRequest::HeaderMap headers;
  request->GetHeaderMap(headers);
  EXPECT_THAT(headers, ElementsAre(Pair(u"Range", u"bytes=0-1"), Pair(u"Range", u"bytes=5-")));
}

TEST(StreamReader, ReadsWholeItemsUntilTheEnd) {
  const char bytes[] = "abcdefg";
  CefRefPtr<CefStreamReader> reader = CefStreamReader::CreateForData(bytes, 7);
  char out[8] = {};
  // Seven bytes in items of three gives two items and six bytes, leaving one byte unread.
  EXPECT_EQ(reader->Read(out, 3, 2), 2u);
  EXPECT_EQ(std::string(out, 6), "abcdef");
  EXPECT_FALSE(reader->Eof());
  EXPECT_EQ(reader->Read(out, 3, 1), 0u) << "one byte left is no whole item of three";
  // With one-byte items the last byte fits, after which Eof holds.
  EXPECT_EQ(reader->Read(out, 1, 5), 1u);
  EXPECT_EQ(out[0], 'g');
  EXPECT_TRUE(reader->Eof());
  EXPECT_EQ(reader->Read(out, 1, 1), 0u);

  // A null pointer is refused only when it claims bytes; with size 0 it yields an empty reader
  // already at its end.
  EXPECT_EQ(CefStreamReader::CreateForData(nullptr, 3), nullptr);
  EXPECT_TRUE(CefStreamReader::CreateForData(nullptr, 0)->Eof());
}

TEST(StreamReader, KeepsItsOwnCopy) {
  std::string bytes = "before";
  CefRefPtr<CefStreamReader> reader = CefStreamReader::CreateForData(bytes.data(), bytes.size());
  // The source changes after the reader is made; the read must still see the old bytes.
  bytes = "AFTER!";
  char out[6];
  ASSERT_EQ(reader->Read(out, 1, 6), 6u);
  EXPECT_EQ(std::string(out, 6), "before");
}

TEST(StreamResourceHandler, IsReadWholeWithItsHead) {
  std::string body(10000, 'x');  // longer than one read
  // A distinct last byte shows the body was not cut short.
  body[9999] = 'z';
  CefRefPtr<CefResourceHandler> handler(new CefStreamResourceHandler(
      206, u"Partial", u"audio/x-wav", {{u"Content-Range", u"bytes 0-9999/20000"}},
      CefStreamReader::CreateForData(body.data(), body.size())));
  platform::ResourceResponse answer = platform::ReadResourceHandler(handler);
  EXPECT_EQ(answer.status, 206);
  EXPECT_EQ(answer.statusText, u"Partial");
  EXPECT_EQ(answer.mimeType, u"audio/x-wav");
  EXPECT_THAT(answer.headers, ElementsAre(Pair(u"Content-Range", u"bytes 0-9999/20000")));
  EXPECT_EQ(answer.body, body);
}

TEST(StreamResourceHandler, PlainAnswerIs200WithoutLengthOrHeaders) {
  CefRefPtr<CefStreamResourceHandler> handler(
      new CefStreamResourceHandler(u"text/html", CefStreamReader::CreateForData("<p>", 3)));
  CefRefPtr<CefResponse> response = CefResponse::Create();
  int64_t length = 0;
  handler->GetResponseHeaders(response, length);
  // -1 is the plain handler's "length not declared", and with no headers given SetHeaderMap is
  // skipped, so the response keeps its empty map.
  EXPECT_EQ(length, -1);
  EXPECT_EQ(response->GetStatus(), 200);
  EXPECT_EQ(response->GetStatusText(), u"");
  CefResponse::HeaderMap headers;
  response->GetHeaderMap(headers);
  EXPECT_TRUE(headers.empty());
  EXPECT_EQ(platform::ReadResourceHandler(handler).body, "<p>");

  CefRefPtr<CefStreamResourceHandler> empty(new CefStreamResourceHandler(u"text/html", nullptr));
  char out[4];
  // Preset to a non-zero value to show that ReadResponse resets it even when there is no stream.
  int read = 7;
  EXPECT_FALSE(empty->ReadResponse(out, 4, read));
  EXPECT_EQ(read, 0);
}

// A handler that declares its length: the engine stops there even if more would come.
class DeclaredLength : public CefResourceHandler {
 public:
  void GetResponseHeaders(CefRefPtr<CefResponse> response, int64_t& length) override {
    response->SetStatus(200);
    length = 5;
  }
  bool ReadResponse(void* out, int size, int& read) override {
    // Each read gives at most three bytes and never reports an end, so only the declared 5 can
    // stop it: two full reads would give six bytes, and the test expects five.
    read = size < 3 ? size : 3;
    std::memset(out, 'a', read);
    return true;
  }
};

TEST(StreamResourceHandler, ReadingStopsAtADeclaredLength) {
  EXPECT_EQ(platform::ReadResourceHandler(new DeclaredLength).body, "aaaaa");
}

}  // namespace
