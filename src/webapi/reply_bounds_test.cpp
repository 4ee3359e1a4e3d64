// Replies beyond every real one: nesting deeper than any reply, more values than a parse may
// hold, and a small gzip body that inflates far past the reply cap. Each is refused as the
// failed reply its request already knows, without a crash and without taking the process's
// memory.

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/running_engine.h"
#include "tests/support/archive_fixtures.h"
#include "tests/support/hostile_peers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"
#include "webapi/escaped_array_reply.h"
#include "webapi/get_version_request.h"
#include "webapi/json_reply.h"
#include "webapi/list_page_saver.h"
#include "webapi/task_list_request.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BREVALLE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BREVALLE_SANITIZED 1
#endif
#endif

namespace webapi {
namespace {

using testsupport::NestedArrays;

// depth objects, each the member "a" of the one around it.
std::string NestedObjects(size_t depth) {
  std::string text;
  for (size_t i = 0; i < depth; ++i) text += "{\"a\":";
  text += "0";
  text += std::string(depth, '}');
  return text;
}

// A flat array holding `values` values in all, itself included.
std::string FlatArray(size_t values) {
  std::string text = "[";
  for (size_t i = 1; i < values; ++i) text += i == 1 ? "0" : ",0";
  return text + "]";
}

TEST(BoundedJsonTest, RefusesNestingAndValuesBeyondTheBounds) {
  struct BoundCase {
    const char* name;
    std::string text;
    bool parsed;
  };
  const std::vector<BoundCase> cases = {
      {"arrays at the depth bound", NestedArrays(kMaxJsonDepth), true},
      {"arrays one level deeper", NestedArrays(kMaxJsonDepth + 1), false},
      {"150,000 arrays", NestedArrays(150000), false},
      {"objects at the depth bound", NestedObjects(kMaxJsonDepth), true},
      {"objects one level deeper", NestedObjects(kMaxJsonDepth + 1), false},
      {"values beyond the bound", FlatArray(kMaxJsonValues + 1), false},
      {"values within it", FlatArray(1000), true},
      {"a literal", "null", true},
      {"broken", "[1,", false},
      {"trailing text", "{} x", false},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    rapidjson::Document document;
    document.SetObject();
    EXPECT_EQ(ParseBoundedJson(c.text, document), c.parsed);
    if (!c.parsed) {
      EXPECT_TRUE(document.IsNull());
    }
  }
}

TEST(BoundedJsonTest, RepliesAndWritersStopAtTheDepthBound) {
  const std::string deep = NestedArrays(150000);
  JsonReply reply;
  EXPECT_FALSE(reply.isResultOk("{\"result\":true,\"list\":" + deep + "}"));
  EXPECT_TRUE(reply.parse("").IsNull());

  EscapedArrayReply contests;
  EXPECT_FALSE(contests.parse(deep));
  EXPECT_TRUE(contests.array().Empty());

  // A value built by hand is not bounded by a parse: the writer stops it itself.
  for (int depth : {kMaxJsonDepth, kMaxJsonDepth + 1}) {
    SCOPED_TRACE(depth);
    rapidjson::Document document;
    rapidjson::Value* inner = &document.SetArray();
    for (int level = 1; level < depth; ++level) {
      inner->PushBack(rapidjson::Value(rapidjson::kArrayType), document.GetAllocator());
      inner = &(*inner)[0];
    }
    EXPECT_EQ(CompactJsonUtf8(document), depth == kMaxJsonDepth ? NestedArrays(depth) : "");
  }
}

// A request the bomb is sent to, as one child process sends it.
struct BombCase {
  const char* name;
  bool contentEncoding;  // sent as "Content-Encoding: gzip"; else the gzip bytes themselves
  bool taskList;         // the task list (reply through a file); else the version check
};

// In the child: serves the gzip body to one request of the case and answers 0 when the
// request refused it, 1 when it took the reply as the service's.
int SendBombInChild(const BombCase& c, const std::string& gzip) {
  testsupport::TestServer server;
  testsupport::Reply bomb = testsupport::Reply::text(gzip);
  if (c.contentEncoding) bomb.withHeader("Content-Encoding", "gzip");
  server.route("GET", "/index.do", bomb);
  testsupport::TempDir folder;
  folder.write("temp/.keep", "");
  core::RunningEngine engine;
  engine.configure(folder.path(), server.baseUrl(), server.baseUrl(), "1.0.0");
  engine.createCurlPool();
  bool accepted = false;
  if (c.taskList) {
    TaskListRequest request(server.baseUrl(), engine);
    request.setPaging("42", "", "0");
    accepted = request.get() && request.isResultOk();
  } else {
    GetVersionRequest request(server.baseUrl(), engine);
    accepted = request.get() && request.isResultOk();
  }
  engine.destroyPools();
  return accepted ? 1 : 0;
}

// 248 KB of gzip that inflates to 256 MB of nested arrays reached one request's parse and
// took the process past 4 GB. Each request runs in a child process whose peak resident size
// the test reads; the child's address space is limited too, so a regression fails quickly
// instead of taking the machine's memory.
TEST(ReplyBoundsTest, ASmallGzipBombIsRefusedWithinAFewHundredMegabytes) {
  constexpr size_t kLevels = size_t{128} << 20;
  [[maybe_unused]] constexpr long kPeakLimitKb = 200 * 1024;
  const std::string gzip = testsupport::GzipRuns({{'[', kLevels}, {']', kLevels}});
  ASSERT_LT(gzip.size(), 300u * 1024);
  const std::vector<BombCase> cases = {
      {"task list, gzip bytes", false, true},
      {"task list, content encoding", true, true},
      {"version check, content encoding", true, false},
  };
  for (const BombCase& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
#ifndef BREVALLE_SANITIZED
      const rlimit space{rlim_t{3} << 30, rlim_t{3} << 30};
      ::setrlimit(RLIMIT_AS, &space);
#endif
      ::_exit(SendBombInChild(c, gzip));
    }
    int status = 0;
    rusage usage{};
    ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
#ifndef BREVALLE_SANITIZED
    EXPECT_LT(usage.ru_maxrss, kPeakLimitKb);
#endif
  }
}

}  // namespace
}  // namespace webapi
