/*
 * Tests GzipApiRequest against the fixture's local server. Replies sent as raw gzip bytes, as
 * plain text or with a gzip Content-Encoding all come back as the same text, converted with
 * Utf8ToAnsi unless the request is external. Other cases check what a GET sends: the debug query
 * flag, Accept-Encoding, the ovt_os header and a request key. They also check that a request
 * leaves one reply file in the program's temp folder, and that a missing temp folder, truncated
 * gzip data or no free curl handle make the request fail.
 */
#include "webapi/gzip_api_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "tests/support/case_name.h"
#include "tests/support/web_api_fixture.h"

namespace webapi {
namespace {

using ::testing::MatchesRegex;
using testsupport::Reply;

// The body every body case sends; its name member holds non-ASCII UTF-8 bytes.
const std::string kJson = "{\"result\":true,\"name\":\"\xE4\xB8\xAD\xE6\x96\x87\"}";

// Overrides postBody so that post() has a form body; the POST test checks that the server read a=1
// from it.
class FormGzipRequest : public GzipApiRequest {
 public:
  FormGzipRequest(std::string baseUrl, core::RunningEngine& engine)
      : GzipApiRequest(std::move(baseUrl), 0, 0, false, engine) {}
  std::string postBody() const override { return "a=1"; }
};

// Adds a reader of the temp folder to the shared web fixture, which supplies server_, engine_ and
// programFolder_.
class GzipApiRequestTest : public testsupport::WebApiFixture {
 protected:
  // The names and contents of the files in the program's "temp" folder.
  std::vector<std::pair<std::string, std::string>> tempFiles() const {
    std::vector<std::pair<std::string, std::string>> files;
    // directory_iterator gives no fixed order, so callers only index into the result when they
    // expect a single file.
    for (const auto& entry : std::filesystem::directory_iterator(programFolder_.file("temp"))) {
      // Binary mode keeps the gzip bytes unchanged, so they can be compared byte for byte with the
      // reply body.
      std::ifstream in(entry.path(), std::ios::binary);
      files.emplace_back(entry.path().filename().string(),
                         std::string(std::istreambuf_iterator<char>(in), {}));
    }
    return files;
  }
};

// One reply variant: how the server sends kJson, whether the request is external, and the text
// reply() must then hold.
struct BodyCase {
  std::string name;
  Reply reply;
  bool external;
  std::string expected;
};

class GzipApiRequestBodyTest : public GzipApiRequestTest,
                               public ::testing::WithParamInterface<BodyCase> {};

// Each case routes its reply to /list and expects get() to succeed with exactly the case's text.
TEST_P(GzipApiRequestBodyTest, ReadsGzipOrPlainReplies) {
  const BodyCase& c = GetParam();
  server_.route("GET", "/list", c.reply);
  GzipApiRequest request(server_.baseUrl() + "list", 0, 0, c.external, engine_);
  ASSERT_TRUE(request.get());
  EXPECT_EQ(request.reply(), c.expected);
}

// Non-external cases expect the Utf8ToAnsi text and external ones the UTF-8 text as sent; an empty
// plain body still succeeds, with an empty reply.
INSTANTIATE_TEST_SUITE_P(
    Cases, GzipApiRequestBodyTest,
    ::testing::Values(BodyCase{"RawGzip", Reply::gzipRaw(kJson), false, core::Utf8ToAnsi(kJson)},
                      BodyCase{"Plain", Reply::json(kJson), false, core::Utf8ToAnsi(kJson)},
                      BodyCase{"ContentEncoding", Reply::gzipEncoded(kJson), false,
                               core::Utf8ToAnsi(kJson)},
                      BodyCase{"RawGzipExternal", Reply::gzipRaw(kJson), true, kJson},
                      BodyCase{"PlainExternal", Reply::json(kJson), true, kJson},
                      BodyCase{"EmptyBody", Reply::json(""), false, ""}),
    testsupport::CaseName<BodyCase>);

// debugMode makes the request add debug=true to its query and print one stderr line with the curl
// code, the two time-outs and teimeelpase; the regex pins the time-outs 2 and 4 given here.
TEST_F(GzipApiRequestTest, GetOffersGzipSendsKeyAndLeavesItsFileInTemp) {
  server_.route("GET", "/list", Reply::gzipRaw(kJson));
  engine_.debugMode = true;
  GzipApiRequest request(server_.baseUrl() + "list?page=0", 2, 4, false, engine_);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(request.get());
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              MatchesRegex(" curl code :0 opt_connect_timeout:2 opt_timeout:4 "
                           "teimeelpase:[0-9]+\r\n"));

  const testsupport::RecordedRequest received = server_.lastRequest();
  // The flag is joined with & because the URL already carries the query page=0.
  EXPECT_EQ(received.url, server_.baseUrl() + "list?page=0&debug=true");
  EXPECT_EQ(received.header("Accept-Encoding"), "gzip");
  EXPECT_EQ(received.header("ovt_os"), "pc");
  // The key must be digits ending in 000, then @, then digits.
  EXPECT_THAT(RequestKeyOf(received), MatchesRegex("[0-9]+000@[0-9]+"));

  // The GET keeps its reply file: one file named as a lowercase UUID plus .gz, holding the gzip
  // body exactly as received.
  const auto files = tempFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_THAT(files[0].first, MatchesRegex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-"
                                           "[0-9a-f]{12}\\.gz"));
  EXPECT_EQ(files[0].second, Reply::gzipRaw(kJson).body);
}

TEST_F(GzipApiRequestTest, PostWritesItsFileWithoutExtension) {
  server_.route("POST", "/send", Reply::json(kJson));
  FormGzipRequest request(server_.baseUrl() + "send", engine_);
  ASSERT_TRUE(request.post());
  EXPECT_EQ(request.reply(), core::Utf8ToAnsi(kJson));
  EXPECT_EQ(server_.lastRequest().formValue("a"), "1");
  const auto files = tempFiles();
  ASSERT_EQ(files.size(), 1u);
  // MatchesRegex must match the whole name, so exactly 36 UUID characters with no .gz suffix pass.
  EXPECT_THAT(files[0].first, MatchesRegex("[0-9a-f-]{36}"));
}

// With the temp folder removed, the request fails before sending: reply() stays empty and the
// server counts no request.
TEST_F(GzipApiRequestTest, WithoutTempFolderNothingIsSent) {
  std::filesystem::remove_all(programFolder_.file("temp"));
  server_.route("GET", "/list", Reply::json(kJson));
  GzipApiRequest request(server_.baseUrl() + "list", 0, 0, false, engine_);
  EXPECT_FALSE(request.get());
  EXPECT_EQ(request.reply(), "");
  EXPECT_EQ(server_.requestCount(), 0u);
}

// Half of the gzip bytes, sent as plain text, cannot be decompressed, so get() fails and reply()
// stays empty.
TEST_F(GzipApiRequestTest, BrokenGzipDataFailsTheGet) {
  std::string cut = Reply::gzipRaw(kJson).body;
  cut.resize(cut.size() / 2);
  server_.route("GET", "/list", Reply::text(cut));
  GzipApiRequest request(server_.baseUrl() + "list", 0, 0, false, engine_);
  EXPECT_FALSE(request.get());
  EXPECT_EQ(request.reply(), "");
}

// Takes four curl handles from the engine so that the request finds none free; they are released
// before the temp folder is inspected.
TEST_F(GzipApiRequestTest, NoFreeHandleFailsWithoutAFile) {
  std::vector<CURL*> taken;
  for (int i = 0; i < 4; ++i) taken.push_back(engine_.acquireCurlHandle());
  GzipApiRequest request(server_.baseUrl() + "list", 0, 0, false, engine_);
  EXPECT_FALSE(request.get());
  for (CURL* handle : taken) engine_.releaseCurlHandle(handle);
  // A request that got no handle writes no file and sends nothing.
  EXPECT_TRUE(tempFiles().empty());
  EXPECT_EQ(server_.requestCount(), 0u);
}

}  // namespace
}  // namespace webapi
