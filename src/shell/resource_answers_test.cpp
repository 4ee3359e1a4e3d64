#include "shell/resource_answers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/service_origins.h"
#include "core/user_database.h"
#include "pages/base/page_context_test_controls.h"
#include "pages/render_page.h"
#include "platform/code_page.h"
#include "platform/engine_test_controls.h"
#include "shell/client_test_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/sql_trace.h"

namespace shell {
namespace {

using platform::ResourceResponse;

std::u16string Wide(const std::string& text) {
  return platform::MultiByteToWide(platform::CodePage::kUtf8, text);
}
std::string Narrow(const std::u16string& text) {
  return platform::WideToMultiByte(platform::CodePage::kUtf8, text);
}

// The first bytes of a GIF and of a PNG picture, which the file-type detector knows.
const std::string kGif =
    std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13) + std::string(40, '\0');
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(40, '\0');

// Requests of the pages of the browser window, answered by the client on the IO thread.
class ResourceTest : public ClientTest {
 protected:
  // What the client answers for url requested by frame (the main frame by default) with an
  // optional "Range" header; nullopt when it gives no answer.
  std::optional<ResourceResponse> load(const std::string& url,
                                       std::optional<std::string> range = std::nullopt,
                                       CefRefPtr<CefFrame> frame = nullptr) {
    CefRefPtr<CefRequest> request = CefRequest::Create();
    request->SetURL(Wide(url));
    if (range) request->SetHeaderMap({{u"Range", Wide(*range)}});
    return platform::LoadSubresource(frame ? frame : browser_->GetMainFrame(), request);
  }

  static std::string local(const std::string& path) { return "http://brevalle.local/" + path; }

  // The program's own answer for an address of the pseudo-origin it cannot serve.
  static void ExpectNotFound(const std::optional<ResourceResponse>& answer) {
    ASSERT_TRUE(answer) << "no answer: the address would go to the network";
    EXPECT_EQ(answer->status, 404);
    EXPECT_EQ(answer->body, "");
  }

  CefRefPtr<CefBrowser> browser_ = bareBrowser();
};

struct MimeCase {
  const char* name;
  const char* file;                     // below the program folder
  std::string content;                  // the file's bytes
  bool detector;                        // the file-type detector is open
  std::optional<std::string> mimeType;  // nullopt: not found
};

void PrintTo(const MimeCase& c, std::ostream* os) { *os << c.name; }

class MimeTest : public ResourceTest, public testing::WithParamInterface<MimeCase> {};

TEST_P(MimeTest, ServesTheFileWithTheTypeOfItsExtensionElseTheDetectorsElsePlainText) {
  const MimeCase& c = GetParam();
  folder_.write(c.file, c.content);
  if (c.detector) {
    ASSERT_TRUE(engine_.openMimeDetector());
  }
  std::optional<ResourceResponse> answer = load(local(c.file));
  if (!c.mimeType) {
    ExpectNotFound(answer);
    return;
  }
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(Narrow(answer->mimeType), *c.mimeType);
  EXPECT_TRUE(answer->headers.empty());
  EXPECT_EQ(answer->body, c.content);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MimeTest,
    testing::Values(
        // A template that is no page of the web application has no page class to render it.
        MimeCase{"tpl", "webteacher/home.tpl", "<html>{{NAME}}</html>", true, std::nullopt},
        MimeCase{"html", "webteacher/login.html", "<html></html>", false, "text/html"},
        MimeCase{"htm", "webteacher/old.htm", "<html></html>", false, "text/html"},
        MimeCase{"css", "webteacher/site.css", "body{}", false, "text/css"},
        MimeCase{"js", "webteacher/app.js", "var a;", false, "application/javascript"},
        MimeCase{"jpg", "pics/a.jpg", kGif, true, "image/jpg"},
        MimeCase{"png", "pics/a.png", kGif, true, "image/png"},
        MimeCase{"gif", "pics/a.gif", kPng, true, "image/gif"},
        MimeCase{"wav", "temp/x.wav", "RIFF", false, "audio/x-wav"},
        MimeCase{"webm", "temp/x.webm", "\x1a\x45\xdf\xa3", false, "video/webm"},
        MimeCase{"swf", "old/a.swf", "FWS", false, "application/x-shockwave-flash"},
        MimeCase{"upper_case_extension", "pics/logo.HTML", kGif, true, "image/gif"},
        MimeCase{"dot_in_folder_only", "unit_zip_dl/v1.2/cover", kPng, true, "image/png"},
        MimeCase{"unknown_without_detector", "notes.xyz", "abc", false, "text/plain"},
        MimeCase{"empty_file", "empty.html", "", false, std::nullopt}),
    testsupport::CaseName<MimeCase>);

TEST_F(ResourceTest, TheMimeTableIsTestedExactly) {
  EXPECT_EQ(MimeTypeForExtension("tpl"), "text/html");
  EXPECT_EQ(MimeTypeForExtension("Html"), "");
  EXPECT_EQ(MimeTypeForExtension(""), "");
  EXPECT_EQ(ExtensionOfPath("/a/b.c/d"), "c/d");
  EXPECT_EQ(ExtensionOfPath("/a/b"), "");
}

TEST_F(ResourceTest, APageTemplateIsAnsweredWithTheTextItsPageRenders) {
  folder_.write("webteacher/main_center.tpl", "<html><TMPL_VAR USER_NAME>centre</html>");
  std::optional<ResourceResponse> answer = load(local("webteacher/main_center.tpl?unitId=1"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(Narrow(answer->mimeType), "text/html");
  EXPECT_EQ(answer->body, "<html>centre</html>");
}

// A page request renders on IO while the load-error page renders on UI. The IO rendering reads
// its template from a pipe, so it stays inside RenderPage until the test has rendered on UI and
// then writes the template.
TEST_F(ResourceTest, ConcurrentPageRenderingsOnIoAndUiEachGiveTheirOwnPage) {
  const std::string pipe = folder_.file("webteacher/main_center.tpl");
  std::filesystem::create_directories(folder_.file("webteacher"));
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string loadError = folder_.write("webteacher/load_error.tpl", "<p>error</p>");

  std::optional<ResourceResponse> answer;
  std::thread request([&] { answer = load(local("webteacher/main_center.tpl")); });
  // Opening the pipe for writing waits until the IO thread has opened it for reading.
  std::FILE* writer = std::fopen(pipe.c_str(), "wb");
  EXPECT_EQ(pages::RenderPage(loadError, "errorCode=-105"), "<p>error</p>");
  if (writer != nullptr) {
    std::fputs("<html><TMPL_VAR X>centre</html>", writer);
    std::fclose(writer);
  }
  request.join();
  ASSERT_NE(writer, nullptr);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, "<html>centre</html>");
}

TEST_F(ResourceTest, APathFoundOnlyPercentDecodedIsServedFromTheDecodedName) {
  folder_.write("webteacher/my file.html", "spaced");
  folder_.write("a%20b.html", "literal");
  folder_.write("a b.html", "decoded");
  std::optional<ResourceResponse> spaced = load(local("webteacher/my%20file.html"));
  ASSERT_TRUE(spaced);
  EXPECT_EQ(spaced->body, "spaced");
  EXPECT_EQ(Narrow(spaced->mimeType), "text/html");
  // The name as the address spells it is tried first.
  std::optional<ResourceResponse> literal = load(local("a%20b.html"));
  ASSERT_TRUE(literal);
  EXPECT_EQ(literal->body, "literal");
}

TEST_F(ResourceTest, APathThatLeavesTheProgramFolderIsNotFound) {
  folder_.write("webteacher/secret.txt", "secret");
  folder_.write("webteacher/index.html", "index");
  for (const char* path :
       {"%2e%2e/%2e%2e/%2e%2e/%2e%2e/%2e%2e/%2e%2e/etc/passwd",
        "%2E%2E/%2E%2E/%2E%2E/%2E%2E/%2E%2E/%2E%2E/etc/passwd", "../../../../../../etc/passwd",
        "webteacher/..%2f..%2f..%2f..%2f..%2f..%2fetc/passwd", "webteacher/secret.txt%00.html"}) {
    SCOPED_TRACE(path);
    ExpectNotFound(load(local(path)));
  }
  EXPECT_EQ(load(local("webteacher/./index.html"))->body, "index");
  ExpectNotFound(load(local("webteacher")));  // a folder
}

// Only the web application's own templates are pages. A package may hold a file named like a
// page (a package is outside input, and so is what else lands in the program folder): it is
// not found, its page never runs, so no database is read and none of its includes either.
TEST_F(ResourceTest, OnlyTemplatesOfTheWebApplicationFolderAreRendered) {
  testsupport::SqlTrace trace;
  struct PagesReadTheTestEngine {
    explicit PagesReadTheTestEngine(core::RunningEngine& engine) {
      pages::SetPageEngineForTesting(&engine);
    }
    ~PagesReadTheTestEngine() { pages::SetPageEngineForTesting(nullptr); }
  } pagesReadTheTestEngine(engine_);
  engine_.switchUser(7);
  ASSERT_TRUE(engine_.openUserDatabase().isOpen());
  folder_.write("private.txt", "private");
  // The task list reads the user's database; the upload information reads nothing.
  const std::string page = "<html>page<TMPL_INCLUDE \"../../../private.txt\"></html>";
  for (const char* file :
       {"webteacher/todayhomework_list.tpl", "webteacher/sub/upload_info.tpl",
        "unit_zip_dl/1/5/todayhomework_list.tpl", "unit_zip_dl/1/5/upload_info.tpl",
        "unit_zip_dl/1/5/webteacher/upload_info.tpl", "todayhomework_list.tpl",
        "webteacher\\upload_info.tpl"}) {
    folder_.write(
        file, std::string(file).compare(0, 11, "webteacher/") == 0 ? "<html>page</html>" : page);
  }

  for (const char* path : {"webteacher/todayhomework_list.tpl", "webteacher/./sub/upload_info.tpl",
                           "webteacher//sub/upload_info.tpl", "%77ebteacher/sub/upload_info.tpl"}) {
    SCOPED_TRACE(path);
    std::optional<ResourceResponse> answer = load(local(path));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, "<html>page</html>");
  }
  EXPECT_FALSE(trace.statements().empty()) << "the trace sees what a page reads";

  trace.clear();
  for (const char* path :
       {"unit_zip_dl/1/5/todayhomework_list.tpl", "unit_zip_dl/1/5/upload_info.tpl",
        "unit_zip_dl/1/5/webteacher/upload_info.tpl", "todayhomework_list.tpl",
        "./unit_zip_dl/1/5/upload_info.tpl", "/unit_zip_dl/1/5/upload_info.tpl",
        "unit_zip_dl%2f1%2f5%2fupload_info.tpl", "webteacher/../unit_zip_dl/1/5/upload_info.tpl",
        "webteacher/%2e%2e/unit_zip_dl/1/5/upload_info.tpl", "webteacher%5cupload_info.tpl"}) {
    SCOPED_TRACE(path);
    ExpectNotFound(load(local(path)));
  }
  EXPECT_EQ(trace.statements(), std::vector<std::string>{});
}

// Other schemes and ports of the pseudo-origin's host are not served from the program folder,
// nor from the network.
TEST_F(ResourceTest, OnlyTheExactLocalOriginIsServedFromTheProgramFolder) {
  folder_.write("webteacher/index.html", "index");
  for (const char* url : {"https://brevalle.local/webteacher/index.html",
                          "HTTP://brevalle.local/webteacher/index.html",
                          "http://BREVALLE.local/webteacher/index.html",
                          "http://brevalle.local:8080/webteacher/index.html"}) {
    SCOPED_TRACE(url);
    ExpectNotFound(load(url));
  }
  EXPECT_FALSE(load("http://brevalle.local.example/webteacher/index.html"));
  EXPECT_EQ(load(local("webteacher/index.html"))->body, "index");
}

// A page served on the network under the pseudo-origin's name (a host of the local network
// answering its ".local" name) would run with the native API: the program answers such
// addresses itself.
TEST_F(ResourceTest, WhatThePseudoOriginDoesNotHoldIsNotFoundAndNeverFetched) {
  folder_.write("webteacher/home.tpl", "<html>no page class renders it</html>");
  for (const std::string& url :
       {local("webteacher/missing.html"), local("webteacher/home.tpl"), local(""),
        std::string("https://brevalle.local/webteacher/login.html")}) {
    SCOPED_TRACE(url);
    ResourceResponse foreign;
    foreign.mimeType = u"text/html";
    foreign.body = "<script>app.getLoginInfo()</script>";
    platform::ServeOnTestNetwork(Wide(url), foreign);
    ExpectNotFound(load(url));
  }
}

struct RangeCase {
  const char* name;
  const char* range;
  std::optional<std::pair<int, int>> bytes;  // first and last byte answered; nullopt: not found
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class RangeTest : public ResourceTest, public testing::WithParamInterface<RangeCase> {};

TEST_P(RangeTest, AnswersTheRangeWithinTheFile) {
  const RangeCase& c = GetParam();
  std::string content(1000, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i % 251);
  folder_.write("film_wav_dl/clip.webm", content);

  std::optional<ResourceResponse> answer = load(local("film_wav_dl/clip.webm"), c.range);
  if (!c.bytes) {
    ExpectNotFound(answer);
    return;
  }
  ASSERT_TRUE(answer);
  const auto [first, last] = *c.bytes;
  EXPECT_EQ(answer->status, 206);
  EXPECT_EQ(Narrow(answer->mimeType), "video/webm");
  const CefResponse::HeaderMap expected = {
      {u"Content-Range",
       Wide("bytes " + std::to_string(first) + "-" + std::to_string(last) + "/1000")},
      {u"Accept-Ranges", u"bytes"},
      {u"Content-Length", Wide(std::to_string(last - first + 1))},
      {u"Content-Transfer-Encoding", u"binary"}};
  EXPECT_EQ(answer->headers, expected);
  EXPECT_EQ(answer->body, content.substr(first, last - first + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RangeTest,
    testing::Values(RangeCase{"from_100_to_the_end", "bytes=100-", std::make_pair(100, 999)},
                    RangeCase{"first_byte", "bytes=0-0", std::make_pair(0, 0)},
                    RangeCase{"whole_file", "bytes=0-", std::make_pair(0, 999)},
                    RangeCase{"two_ranges", "bytes=0-10,20-30", std::nullopt},
                    RangeCase{"end_past_the_file", "bytes=900-2000", std::make_pair(900, 999)},
                    RangeCase{"start_after_end", "bytes=50-10", std::nullopt},
                    RangeCase{"start_past_the_file", "bytes=1000-", std::nullopt},
                    RangeCase{"no_bytes_unit", "items=0-10", std::nullopt},
                    RangeCase{"last_byte", "bytes=999-999", std::make_pair(999, 999)}),
    testsupport::CaseName<RangeCase>);

TEST_F(ResourceTest, ARangeOfAnEmptyFileIsNotFound) {
  folder_.write("temp/empty.webm", "");
  ExpectNotFound(load(local("temp/empty.webm"), "bytes=0-"));
}

// The single-sign-on frame's requests for the service's sign-on page.
struct SignOnCase {
  const char* name;
  const char* frame;
  std::string url;
  std::optional<std::string> token;  // the token stored; nullopt: none
  bool answered;                     // the local success page is the answer
};

void PrintTo(const SignOnCase& c, std::ostream* os) { *os << c.name; }

class SignOnTest : public ResourceTest, public testing::WithParamInterface<SignOnCase> {
 protected:
  void TearDown() override {
    core::SetExtraServiceHosts({});
    ResourceTest::TearDown();
  }
};

TEST_P(SignOnTest, StoresTheTokenOfTheServicesOwnSignOnPage) {
  const SignOnCase& c = GetParam();
  folder_.write("webteacher/sso_success.html", "<html>signed on</html>");
  core::SetExtraServiceHosts({"sso.partner.test"});
  for (const bool online : {true, false}) {
    SCOPED_TRACE(online ? "online" : "offline");
    engine_.setNetOnLine(online);
    engine_.setArgToken("from the command line");
    CefRefPtr<CefFrame> frame = platform::CreateChildFrame(browser_, Wide(c.frame));
    std::optional<ResourceResponse> answer = load(c.url, std::nullopt, frame);
    EXPECT_EQ(engine_.getZorqToken(), c.token.value_or(""));
    EXPECT_EQ(engine_.getArgToken(), c.token ? "" : "from the command line");
    ASSERT_EQ(answer.has_value(), c.answered);
    if (!answer) continue;
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(Narrow(answer->mimeType), "text/html");
    EXPECT_EQ(answer->body, "<html>signed on</html>");
  }
}

const char kSsoFrame[] = "popup_boxsso_ifm";

INSTANTIATE_TEST_SUITE_P(
    Cases, SignOnTest,
    testing::Values(
        SignOnCase{"api_host", kSsoFrame,
                   "http://api.brevalle.test:8080/orlu/index.jsp?userId=7&Token=ab%2Bc=d",
                   "ab%2Bc=d", true},
        SignOnCase{"second_host_any_case", kSsoFrame,
                   "https://OVT.brevalle.test/orlu/index.jsp?Token=t1", "t1", true},
        SignOnCase{"host_of_the_setting", kSsoFrame,
                   "https://sso.partner.test/orlu/index.jsp?Token=t2&x=1", "t2", true},
        SignOnCase{"first_pair_named_exactly_token", kSsoFrame,
                   "http://api.brevalle.test/orlu/index.jsp?myToken=1&Token=2&Token=3", "2", true},
        SignOnCase{"no_pair_named_token", kSsoFrame,
                   "http://api.brevalle.test/orlu/index.jsp?myToken=1", std::nullopt, true},
        SignOnCase{"another_frame", "", "http://api.brevalle.test/orlu/index.jsp?Token=t3",
                   std::nullopt, false},
        SignOnCase{"another_host", kSsoFrame, "http://evil.example/orlu/index.jsp?Token=t4",
                   std::nullopt, false},
        SignOnCase{"another_path", kSsoFrame, "http://api.brevalle.test/orlu/other.jsp?Token=t5",
                   std::nullopt, false},
        SignOnCase{"no_token_in_query", kSsoFrame, "http://api.brevalle.test/orlu/index.jsp?user=1",
                   std::nullopt, false}),
    testsupport::CaseName<SignOnCase>);

}  // namespace
}  // namespace shell
