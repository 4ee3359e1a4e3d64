// "JsExt.IfcDownload" sent from a page and the cache job it queues: resources from the loopback
// server land under "if_cache_dl/<id>/<Base64 of the url>", and nothing is ever answered.

#include "handlers/ifc_download_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "core/codecs.h"
#include "core/files.h"
#include "core/text.h"
#include "platform/cef_app.h"
#include "tests/support/handler_fixture.h"
#include "tests/support/job_gate.h"

namespace handlers {
namespace {

using testsupport::Reply;

// The file name the pages compute for url.
std::string IfcCacheName(const std::string& url) {
  std::vector<char> name(
      static_cast<size_t>(core::Base64EncodedLength(static_cast<int>(url.size()))));
  core::Base64Encode(name.data(), url.data(), static_cast<int>(url.size()));
  return name.data();
}

std::string IfcFileBytes(const std::string& path) {
  std::string bytes;
  if (!core::ReadWholeFile(path, &bytes)) return "<none>";
  return bytes;
}

class IfcDownloadTest : public testsupport::HandlerFixture {
 protected:
  IfcDownloadTest() {
    RegisterIfcDownloadHandler(delegates());
    server_.route("GET", "/res", Reply::text("resource"));
    server_.route("GET", "/missing", Reply::text("error page", 404));
    jobsDone_.open();  // counts the jobs that ended, holding none
  }
  ~IfcDownloadTest() override { engine_.destroyPools(); }

  CefRefPtr<CefProcessMessage> ifcMessage(const std::string& name, bool idFirst, int arguments) {
    CefRefPtr<CefProcessMessage> message = pageMessage(name);
    CefRefPtr<CefListValue> list = message->GetArgumentList();
    if (idFirst) {
      list->SetInt(0, 3);
    } else {
      list->SetString(0, u"3");
    }
    if (arguments > 1) list->SetString(1, core::AnsiToWide(server_.baseUrl() + "res"));
    if (arguments > 2) list->SetString(2, u"x");
    return message;
  }

  std::string cachePath(int id, const std::string& url) const {
    return programFolder_.file("if_cache_dl/" + std::to_string(id) + "/" + IfcCacheName(url));
  }

  // Runs a cache job for (id, url) on the cache pool and waits for its end; false when its
  // record was still there afterwards.
  bool runCacheJob(int id, const std::string& url) {
    std::atomic<int> ranJob{0};
    const bool queued = engine_.addCacheJob(
        [this, &ranJob](int jobId) {
          CacheDownloadJob(engine_, jobId);
          ranJob = jobId;
          jobsDone_.pass();
        },
        id, url);
    if (!queued) return false;
    jobsDone_.waitEntered(++jobsRun_);
    return engine_.getCacheJob(ranJob) == nullptr;
  }

  testsupport::JobGate jobsDone_;
  int jobsRun_ = 0;
};

TEST_F(IfcDownloadTest, QueuesOnlyTheExactNameWithIdAndUrlAndNeverAnswers) {
  // The pool is made first, so a taken message is transferred at once and a refused retry
  // never hides a missing job.
  engine_.createWorkerPools();
  testsupport::JobGate served;
  served.open();
  server_.route("GET", "/res", [&served](const testsupport::RecordedRequest&) {
    served.pass();
    return Reply::text("resource");
  });
  struct Case {
    const char* name;
    std::string messageName;
    bool idFirst;
    int arguments;
  };
  const Case cases[] = {
      {"suffixed name", "JsExt.IfcDownload#1", true, 2}, {"text id", "JsExt.IfcDownload", false, 2},
      {"id only", "JsExt.IfcDownload", true, 1},         {"three", "JsExt.IfcDownload", true, 3},
      {"exact", "JsExt.IfcDownload", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sendFromPage(ifcMessage(c.messageName, c.idFirst, c.arguments));
  }
  served.waitEntered(1);
  engine_.destroyPools();
  EXPECT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(IfcFileBytes(cachePath(3, server_.baseUrl() + "res")), "resource");
  EXPECT_TRUE(answers().empty());
}

TEST_F(IfcDownloadTest, RetriesARefusedMessageUntilThePoolsExist) {
  const std::string url = server_.baseUrl() + "res?retried";
  server_.route("GET", "/res", [](const testsupport::RecordedRequest&) {
    CefQuitMessageLoop();
    return Reply::text("resource");
  });
  CefRefPtr<CefProcessMessage> message = pageMessage("JsExt.IfcDownload");
  message->GetArgumentList()->SetInt(0, 5);
  message->GetArgumentList()->SetString(1, core::AnsiToWide(url));
  sendFromPage(message);
  EXPECT_TRUE(server_.requests().empty());

  engine_.createWorkerPools();
  CefRunMessageLoop();  // until the retried job's request arrived
  engine_.destroyPools();
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0].url, url);
  EXPECT_EQ(IfcFileBytes(cachePath(5, url)), "resource");
  EXPECT_TRUE(answers().empty());
}

TEST_F(IfcDownloadTest, StoresUnderTheBase64NameOfTheUrl) {
  engine_.createWorkerPools();
  const std::string base = server_.baseUrl() + "res?";
  // Query items the route ignores pad the url to each remainder of three.
  for (const char* padding : {"1", "12", "123"}) {
    SCOPED_TRACE(padding);
    const std::string url = base + padding;
    const std::string name = IfcCacheName(url);
    const size_t equals = url.size() % 3 == 0 ? 0 : 3 - url.size() % 3;
    ASSERT_EQ(name.size() - name.find_last_not_of('=') - 1, equals);
    ASSERT_TRUE(runCacheJob(9, url));
    EXPECT_EQ(IfcFileBytes(cachePath(9, url)), "resource");
  }
  // A name holding "/" reaches into subfolders, which are made.
  std::string slashed;
  for (int i = 0; slashed.empty(); ++i) {
    const std::string url = base + std::to_string(i);
    if (IfcCacheName(url).find('/') != std::string::npos) slashed = url;
  }
  ASSERT_TRUE(runCacheJob(9, slashed));
  EXPECT_EQ(IfcFileBytes(cachePath(9, slashed)), "resource");
  EXPECT_EQ(core::ListFolder(programFolder_.file("temp")).size(), 0u);
}

TEST_F(IfcDownloadTest, AFailedTransferKeepsTheEarlierCopy) {
  engine_.createWorkerPools();
  struct Case {
    const char* name;
    std::string url;
  };
  const Case cases[] = {
      {"404", server_.baseUrl() + "missing"},
      {"refused", server_.refusedBaseUrl() + "res"},
      {"other scheme", "file:///etc/passwd"},
      // Answers that are no errors but carry no resource.
      {"no content", server_.baseUrl() + "204"},
      {"not modified", server_.baseUrl() + "304"},
      {"redirect without a target", server_.baseUrl() + "302"},
  };
  for (int status : {204, 304, 302}) {
    server_.route("GET", "/" + std::to_string(status), Reply::text("", status));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = cachePath(4, c.url);
    programFolder_.write("if_cache_dl/4/" + IfcCacheName(c.url), "earlier");
    ASSERT_TRUE(runCacheJob(4, c.url));
    EXPECT_EQ(IfcFileBytes(path), "earlier");
  }
  ASSERT_TRUE(runCacheJob(6, "file:///etc/passwd"));
  EXPECT_EQ(core::ListFolder(programFolder_.file("if_cache_dl/6")).size(), 0u);
  EXPECT_EQ(core::ListFolder(programFolder_.file("temp")).size(), 0u);
}

TEST_F(IfcDownloadTest, StoresNothingWithoutAnIdOrForANameTooLong) {
  engine_.createWorkerPools();
  ASSERT_TRUE(runCacheJob(0, server_.baseUrl() + "res"));
  EXPECT_FALSE(core::PathExists(programFolder_.file("if_cache_dl")));
  ASSERT_TRUE(runCacheJob(2, ""));
  EXPECT_FALSE(core::PathExists(programFolder_.file("if_cache_dl")));

  // Base64 of a run of "a" holds no "/": one name part of over 255 bytes.
  ASSERT_TRUE(runCacheJob(2, server_.baseUrl() + "res?" + std::string(300, 'a')));
  EXPECT_EQ(core::ListFolder(programFolder_.file("if_cache_dl/2")).size(), 0u);
  EXPECT_TRUE(server_.requests().empty());
}

}  // namespace
}  // namespace handlers
