/*
 * Tests the remote-page cache through its key functions and through the browser client. An address
 * requested online gets no answer while a cache-download job stores it; requested offline, it is
 * answered from the stored copy. PageCacheTest serves addresses from a loopback TestServer and
 * requests them through the main frame with load(). It then calls finishDownloads() before looking
 * at the engine's registry (cached) or at a cache file, because the downloads run on the engine's
 * cache pool.
 */
#include "shell/page_cache.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/file_transfer.h"
#include "core/files.h"
#include "platform/code_page.h"
#include "platform/engine_test_controls.h"
#include "shell/client_test_fixture.h"
#include "tests/support/job_gate.h"
#include "tests/support/test_server.h"

namespace shell {
namespace {

using platform::ResourceResponse;
using testsupport::JobGate;
using testsupport::Reply;

// Converts a UTF-16 value such as an answer's MIME type to UTF-8, so it can be compared with
// narrow literals.
std::string CacheNarrow(const std::u16string& text) {
  return platform::WideToMultiByte(platform::CodePage::kUtf8, text);
}

std::string CacheFileBytes(const std::string& path) {
  std::string bytes;
  core::ReadWholeFile(path, &bytes);
  return bytes;
}

// ScrambleBytes is its own inverse, so applying it to an expected page gives the bytes its
// scrambled cache file should hold.
std::string Unscrambled(std::string bytes) {
  ScrambleBytes(&bytes[0], bytes.size());
  return bytes;
}

// The explicit length of 16 keeps the embedded zero bytes, which a plain literal would end at. The
// resource is served without an extension as "logo", and the tests expect the file-type detector
// to name these bytes "image/png".
const std::string kCachePng =
    std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(40, '\x01');
// 48 bytes long, so the range "bytes=0-9" later asks for a strict part of it.
const std::string kCachePage = "<html><body>cached page 0123456789</body></html>";

TEST(PageKeyTest, ASessionKeyBecomesTheUserIdWithTheOtherPairsKept) {
  struct Case {
    std::string url;
    int userId;
    std::string key;
  };
  const Case cases[] = {
      {"http://h/p.html?sessionKey=99&a=1", 12, "http://h/p.html?userId=12&a=1"},
      {"http://h/p.html?sessionKey=9", 12, "http://h/p.html?userId=12"},
      {"http://h/p.html?a=1&sessionKey=9&b=2", 12, "http://h/p.html?a=1&userId=12&b=2"},
      {"http://h/p.html?a=1&sessionKey=9", 12, "http://h/p.html?a=1&userId=12"},
      {"http://h/p.html?a=1", 12, "http://h/p.html?a=1"},
      {"http://h/p.html?sessionKey=9", -1, "http://h/p.html?userId=-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // The key must follow PageKeyOf's rule, and the registry key must be "1#" plus libcurl's own
    // escaping of that key, so EscapedKeyOf has to stay byte-for-byte equal to curl_easy_escape.
    const std::string key = PageKeyOf(c.url, c.userId);
    EXPECT_EQ(key, c.key);
    char* escaped = curl_easy_escape(nullptr, key.data(), static_cast<int>(key.size()));
    ASSERT_NE(escaped, nullptr);
    EXPECT_EQ(RegistryKeyOf(1, EscapedKeyOf(key)), std::string("1#") + escaped);
    curl_free(escaped);
  }
}

TEST(PageKeyTest, APageIsAnHtmlHtmOrJspPathOrTheRoot) {
  struct Case {
    const char* url;
    bool page;
  };
  const Case cases[] = {
      {"http://h/", true},       {"http://h/a.html", true},  {"http://h/b.htm?x=1", true},
      {"http://h/c.jsp", true},  {"http://h/x.HTML", false}, {"http://h/d/", false},
      {"http://h/e.png", false}, {"http://h/v1.2/f", false},
  };
  // The match is on the path and is case-sensitive: "x.HTML" is no page, and a query after ".htm"
  // is ignored. Of the paths ending in "/", only the bare root counts.
  for (const Case& c : cases) EXPECT_EQ(IsPageUrl(c.url), c.page) << c.url;
}

TEST(PageKeyTest, ALongEscapedKeyIsCutAndMadeUniqueByItsDigest) {
  const std::string shortKey(200, 'a');
  EXPECT_EQ(PageCacheFile("/p", 1, shortKey), "/p/if_cache_dl/1/" + shortKey);
  const std::string one = PageCacheFile("/p", 1, std::string(201, 'a'));
  const std::string other = PageCacheFile("/p", 1, std::string(200, 'a') + "b");
  // A 201-byte key is cut: the 17 characters of "/p/if_cache_dl/1/" plus 160 kept bytes plus 32
  // hex digits of MD5 make 209. The key ending in "b" shares those 160 bytes, yet its name differs
  // because the digest covers the whole key.
  EXPECT_EQ(one.size(), std::string("/p/if_cache_dl/1/").size() + 160 + 32);
  EXPECT_NE(one, other);
}

// The browser client requesting remote addresses of a loopback server, online and offline.
class PageCacheTest : public ClientTest {
 protected:
  PageCacheTest() {
    // Cache jobs need the worker pools. The tests' cacheFile and cached helpers assume user 12 and
    // an engine that is online.
    EXPECT_TRUE(engine_.createWorkerPools());
    engine_.switchUser(12);
    engine_.setNetOnLine(true);
  }
  ~PageCacheTest() override { engine_.destroyPools(); }

  // What the client answers for url requested by the main frame, with an optional "Range".
  std::optional<ResourceResponse> load(const std::string& url,
                                       std::optional<std::string> range = std::nullopt) {
    CefRefPtr<CefRequest> request = CefRequest::Create();
    request->SetURL(core::AnsiToWide(url));
    // The header is added only when a range is given, so a plain request carries no "Range". An
    // empty result means the client answered nothing, which is what happens online while a copy is
    // downloaded.
    if (range) request->SetHeaderMap({{u"Range", core::AnsiToWide(*range)}});
    return platform::LoadSubresource(browser_->GetMainFrame(), request);
  }

  // Waits until every download queued so far has ended: the pool takes its jobs in order, so
  // once every worker is inside one of a batch of fences queued now, no earlier job is still
  // running (stopping the pool instead would refuse the curl handle a just-taken job asks for).
  void finishDownloads() {
    // The gate is shared because the fence jobs still call pass() and removeCacheJob after this
    // method has returned.
    auto fences = std::make_shared<JobGate>();
    core::RunningEngine& engine = engine_;
    for (int i = 0; i < core::RunningEngine::kCacheWorkers; ++i) {
      ASSERT_TRUE(engine_.addCacheJob(
          [fences, &engine](int jobId) {
            fences->pass();
            // Each fence removes its own job record, as PageCacheJob does at its end.
            engine.removeCacheJob(jobId);
          },
          1, "fence"));
    }
    // Opening the gate only after all kCacheWorkers fences are inside means every worker has
    // finished whatever it took before them.
    fences->waitEntered(core::RunningEngine::kCacheWorkers);
    fences->open();
  }

  // Paths are passed without their leading "/", which is why the tests call url(c.path + 1).
  std::string url(const std::string& path) const { return server_.baseUrl() + path; }
  // The cache file of address for user.
  std::string cacheFile(const std::string& address, int user = 12) const {
    // Built the same way the job builds the name: the user's page key, escaped, under cache number
    // 1.
    return PageCacheFile(folder_.path(), 1, EscapedKeyOf(PageKeyOf(address, user)));
  }
  bool cached(const std::string& address, int user = 12) const {
    return engine_.isPageCached(RegistryKeyOf(1, EscapedKeyOf(PageKeyOf(address, user))));
  }
  // Counts the requests the server recorded for path, to tell whether a job fetched the address
  // again.
  size_t fetches(const std::string& path) const {
    size_t count = 0;
    for (const testsupport::RecordedRequest& r : server_.requests()) count += r.path == path;
    return count;
  }

  testsupport::TestServer server_;
  // bareBrowser() runs after server_ is built, because members are initialised in declaration
  // order.
  CefRefPtr<CefBrowser> browser_ = bareBrowser();
};

TEST_F(PageCacheTest, AnAddressIsDownloadedOncePerRunAndStoredInItsForm) {
  struct Case {
    const char* name;
    const char* path;
    Reply reply;
    std::string stored;  // the cache file's bytes
  };
  server_.route("GET", "/moved.html", Reply::redirect("/target.html"));
  const std::vector<Case> cases = {
      {"page", "/p.html", Reply::html(kCachePage), Unscrambled(kCachePage)},
      {"picture", "/a.png", Reply::text(kCachePng).withHeader("Content-Type", "image/png"),
       kCachePng},
      {"gzip_page", "/z.jsp", Reply::gzipEncoded(kCachePage), Unscrambled(kCachePage)},
      {"redirect", "/moved.html", Reply::html("<p>target</p>"), Unscrambled("<p>target</p>")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // "/moved.html" is already routed to redirect, so that case's body is routed at
    // "/target.html". Its copy is still checked under the requested address.
    const std::string routed = c.path == std::string("/moved.html") ? "/target.html" : c.path;
    server_.route("GET", routed, c.reply);
    // Online, the first request is answered with nothing and queues the download.
    EXPECT_FALSE(load(url(c.path + 1)));
    finishDownloads();
    EXPECT_TRUE(cached(url(c.path + 1)));
    // A page or a gzip-encoded page is stored decoded and then scrambled; the picture is stored
    // exactly as served.
    EXPECT_EQ(CacheFileBytes(cacheFile(url(c.path + 1))), c.stored);
    // A second request of the run queues nothing.
    EXPECT_FALSE(load(url(c.path + 1)));
    finishDownloads();
    // Counts only the requested path; for the redirect this is "/moved.html", requested once.
    EXPECT_EQ(fetches(c.path), 1u);
  }
}

TEST_F(PageCacheTest, OfflineTheStoredCopyIsAnsweredAsTheAddressItself) {
  server_.route("GET", "/p.html", Reply::html(kCachePage));
  server_.route("GET", "/a.png", Reply::text(kCachePng));
  server_.route("GET", "/logo", Reply::text(kCachePng));
  server_.route("GET", "/notes", Reply::text("plain notes"));
  // These online requests queue the four downloads whose copies are answered offline below.
  for (const char* path : {"p.html", "a.png", "logo", "notes"}) EXPECT_FALSE(load(url(path)));
  finishDownloads();
  engine_.setNetOnLine(false);
  // "logo" has no extension, so its type must come from the detector; "notes" is named by neither
  // and falls back to "text/plain".
  ASSERT_TRUE(engine_.openMimeDetector());

  struct Case {
    const char* path;
    const char* mimeType;
    std::string body;
  };
  const Case cases[] = {
      {"p.html", "text/html", kCachePage},
      {"a.png", "image/png", kCachePng},
      {"logo", "image/png", kCachePng},
      {"notes", "text/plain", "plain notes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::optional<ResourceResponse> answer = load(url(c.path));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(CacheNarrow(answer->mimeType), c.mimeType);
    EXPECT_EQ(answer->body, c.body);
  }

  // The range is taken from the unscrambled page: "bytes=0-9" of 48 bytes gives status 206, 10
  // bytes, and "Content-Range: bytes 0-9/48".
  std::optional<ResourceResponse> range = load(url("p.html"), "bytes=0-9");
  ASSERT_TRUE(range);
  EXPECT_EQ(range->status, 206);
  EXPECT_EQ(range->body, kCachePage.substr(0, 10));
  const CefResponse::HeaderMap headers = {
      {u"Content-Range", core::AnsiToWide("bytes 0-9/" + std::to_string(kCachePage.size()))},
      {u"Accept-Ranges", u"bytes"},
      {u"Content-Length", u"10"},
      {u"Content-Transfer-Encoding", u"binary"}};
  EXPECT_EQ(range->headers, headers);

  // Offline, an address that was never stored gets no answer, and no request reaches the server.
  EXPECT_FALSE(load(url("never.html")));
  EXPECT_EQ(fetches("/never.html"), 0u);
}

TEST_F(PageCacheTest, EachUserHasHisOwnCopyOfAPageWithASessionKey) {
  server_.route("GET", "/u.html", [](const testsupport::RecordedRequest& r) {
    return Reply::html("page of " + r.queryValue("sessionKey"));
  });
  server_.route("GET", "/shared.html", Reply::html("shared"));
  // Users 12 and 13 both get the key "u.html?userId=<user>&a=1". Offline, any sessionKey value
  // finds the current user's copy, while "shared.html", which has no sessionKey, is one copy
  // shared by every user.
  EXPECT_FALSE(load(url("u.html?sessionKey=501&a=1")));
  EXPECT_FALSE(load(url("shared.html")));
  finishDownloads();
  engine_.switchUser(13);
  engine_.setNetOnLine(true);
  EXPECT_FALSE(load(url("u.html?sessionKey=777&a=1")));
  finishDownloads();
  EXPECT_NE(cacheFile(url("u.html?sessionKey=1&a=1"), 12),
            cacheFile(url("u.html?sessionKey=1&a=1"), 13));

  engine_.switchUser(12);
  engine_.setNetOnLine(false);
  std::optional<ResourceResponse> own = load(url("u.html?sessionKey=999&a=1"));
  ASSERT_TRUE(own);
  EXPECT_EQ(own->body, "page of 501");
  engine_.switchUser(13);
  std::optional<ResourceResponse> other = load(url("u.html?sessionKey=5&a=1"));
  ASSERT_TRUE(other);
  EXPECT_EQ(other->body, "page of 777");
  std::optional<ResourceResponse> shared = load(url("shared.html"));
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->body, "shared");
}

TEST_F(PageCacheTest, AFailedDownloadKeepsTheOlderCopyAndIsScheduledAgain) {
  const long stall = core::TransferStallSeconds();
  // Shortens the stall limit so the stalled transfers fail within about a second; the earlier
  // value is restored after the cases.
  core::SetTransferStallSeconds(1, 1 << 20);
  // A server of its own, so that destroying it can break a transfer that is already running.
  auto cutShort = std::make_unique<testsupport::TestServer>();
  cutShort->route("GET", "/cut.html",
                  Reply::html(std::string(100000, 'x')).trickled(50000, std::chrono::hours(1)));
  server_.route("GET", "/slow.html",
                Reply::html(std::string(10, 'x')).trickled(1, std::chrono::hours(1)));
  server_.route("GET", "/error.html", Reply::html("server error", 500));

  struct Case {
    const char* name;
    std::string address;
  };
  const Case cases[] = {
      {"refused", server_.refusedBaseUrl() + "gone.html"},
      {"slow", url("slow.html")},
      {"cut_short", cutShort->baseUrl() + "cut.html"},
      {"error_status", url("error.html")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each address has no sessionKey and is short, so this is exactly the file the job would
    // replace.
    folder_.write("if_cache_dl/1/" + EscapedKeyOf(c.address), "older copy");
    EXPECT_FALSE(load(c.address));
    if (c.name == std::string("cut_short")) {
      ASSERT_TRUE(cutShort->waitForRequests(1));
      // Destroying the server after its first request arrives cuts off the transfer part-way.
      cutShort.reset();
    }
    finishDownloads();
    EXPECT_FALSE(cached(c.address));
    EXPECT_EQ(CacheFileBytes(cacheFile(c.address)), "older copy");
  }
  core::SetTransferStallSeconds(stall);

  // Not marked, so the next request of the run fetches again.
  EXPECT_FALSE(load(url("error.html")));
  finishDownloads();
  EXPECT_EQ(fetches("/error.html"), 2u);
  // No part file is left beside the copies.
  for (const core::FolderEntry& entry : core::ListFolder(folder_.file("if_cache_dl/1"))) {
    EXPECT_EQ(entry.name.find(".part"), std::string::npos) << entry.name;
  }
}

TEST_F(PageCacheTest, ACacheFolderThatIsAFileLeavesTheAddressUnmarked) {
  server_.route("GET", "/p.html", Reply::html(kCachePage));
  // A plain file named "if_cache_dl" stands where the folder should be. The job then ends without
  // requesting the address, as the count of 0 below shows.
  folder_.write("if_cache_dl", "a file");
  EXPECT_FALSE(load(url("p.html")));
  finishDownloads();
  EXPECT_FALSE(cached(url("p.html")));
  EXPECT_EQ(fetches("/p.html"), 0u);
}

TEST_F(PageCacheTest, AFourHundredCharacterAddressIsStoredAndAnsweredOffline) {
  // 390 characters plus ".html" push the escaped key past 200 bytes, so it is stored under the
  // cut-and-digest file name.
  const std::string path = "/" + std::string(390, 'q') + ".html";
  server_.route("GET", path, Reply::html(kCachePage));
  const std::string address = url(path.substr(1));
  ASSERT_GE(address.size(), 400u);
  EXPECT_FALSE(load(address));
  finishDownloads();
  EXPECT_TRUE(cached(address));
  engine_.setNetOnLine(false);
  std::optional<ResourceResponse> answer = load(address);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, kCachePage);
}

TEST_F(PageCacheTest, AJobTheFullQueueRefusedIsOfferedAgainUntilTaken) {
  server_.route("GET", "/late.html", Reply::html(kCachePage));
  JobGate held;
  // Opens the gate on every exit, including a failed ASSERT, so the held jobs can end before the
  // pools are destroyed.
  struct OpenAtExit {
    JobGate& gate;
    ~OpenAtExit() { gate.open(); }
  } openAtExit{held};
  core::RunningEngine& engine = engine_;
  auto holdJob = [&held, &engine](int jobId) {
    held.pass();
    engine.removeCacheJob(jobId);
  };
  // 20 running and 100 waiting fill the cache-download pool.
  for (int i = 0; i < core::RunningEngine::kCacheWorkers; ++i) {
    ASSERT_TRUE(engine_.addCacheJob(holdJob, 1, "held"));
  }
  held.waitEntered(core::RunningEngine::kCacheWorkers);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(engine_.addCacheJob(holdJob, 1, "held"));
  // The 121st job is refused once the pool already holds 20 running and 100 waiting jobs.
  ASSERT_FALSE(engine_.addCacheJob(holdJob, 1, "held"));

  // Its download job is refused too, so nothing is fetched yet. Once the held jobs end, the job is
  // offered again and then taken.
  EXPECT_FALSE(load(url("late.html")));
  EXPECT_EQ(fetches("/late.html"), 0u);
  held.open();
  ASSERT_TRUE(server_.waitForRequests(1));
  finishDownloads();
  EXPECT_TRUE(cached(url("late.html")));
  EXPECT_EQ(fetches("/late.html"), 1u);
}

// Two requests of one address before its first download ended download it twice; both copies
// replace the cache file at the same moment.
TEST_F(PageCacheTest, ConcurrentJobsForOneAddressLeaveOneCompleteCopy) {
  // 8 MiB bodies keep both transfers running at the same moment.
  const size_t size = 8 << 20;
  JobGate bothArrived;
  struct OpenAtExit {
    JobGate& gate;
    ~OpenAtExit() { gate.open(); }
  } openAtExit{bothArrived};
  std::atomic<int> arrivals{0};
  server_.route("GET", "/race.png", [&](const testsupport::RecordedRequest&) {
    // The first request to arrive is filled with 'a' and the second with 'b'. pass() holds each
    // one until both have arrived, so the two downloads overlap.
    const char fill = ++arrivals == 1 ? 'a' : 'b';
    bothArrived.pass();
    return Reply::text(std::string(size, fill));
  });
  EXPECT_FALSE(load(url("race.png")));
  EXPECT_FALSE(load(url("race.png")));
  bothArrived.waitEntered(2);
  bothArrived.open();
  finishDownloads();
  EXPECT_TRUE(cached(url("race.png")));
  const std::string stored = CacheFileBytes(cacheFile(url("race.png")));
  // The file must be one whole copy, never a mix of the two.
  EXPECT_TRUE(stored == std::string(size, 'a') || stored == std::string(size, 'b'))
      << "size " << stored.size();
}

}  // namespace
}  // namespace shell
