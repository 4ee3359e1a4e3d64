/*
 * Tests the object-storage client against a local test server. They check the request a put sends:
 * its escaped path, its body, the absence of an Expect header, and an Authorization signature
 * recomputed from the Date header the server received. They also check that the put answers the
 * server's status as it stands, that it answers 0 when it gets no reply or the callback stops it,
 * that init refuses empty or null texts, and that a replay script drives ticks and callbacks
 * without any request.
 */
#include "platform/object_storage.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace platform {
namespace {

using testsupport::Reply;

// The "host:port" of a base URL "http://host:port/".
std::string EndpointOfBase(const std::string& base) { return base.substr(7, base.size() - 8); }

// Recomputes the signature independently with OpenSSL: HMAC-SHA1 gives a 20-byte digest, which
// Base64 turns into 28 characters.
std::string ExpectedStorageSignature(const std::string& secret, const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length);
  // EVP_EncodeBlock also writes a terminating zero, so 28 characters plus one fit easily in 64;
  // written counts only the characters.
  unsigned char encoded[64];
  const int written = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
  return std::string(reinterpret_cast<const char*>(encoded), static_cast<size_t>(written));
}

// What the progress callback saw.
struct StorageProgressLog {
  // Each (sent, total) pair in the order the callback received them.
  std::vector<std::pair<std::int64_t, std::int64_t>> calls;
  // Returned on every call; any nonzero value makes the put stop and answer 0.
  int answer = 0;
};

int RecordStorageProgress(void* context, std::int64_t sent, std::int64_t total) {
  auto* log = static_cast<StorageProgressLog*>(context);
  log->calls.emplace_back(sent, total);
  return log->answer;
}

class ObjectStorageTest : public testsupport::TestServerFixture {
 protected:
  // Clears any replay script so that one test's script cannot turn the next test's puts into
  // replays.
  ~ObjectStorageTest() override { ClearStorageReplay(); }

  testsupport::TempDir dir_;
};

TEST_F(ObjectStorageTest, PutsTheFileSignedWithTheSecretAndAnswersTheStatus) {
  const std::string body(300000, 'r');
  // The '@' in the name shows up as %40 in the request path, while the signed text uses the name
  // unescaped.
  const std::string path = dir_.write("a@1@x.mp3", body);
  ASSERT_EQ(oss_c_sdk_init("key-id", "test-secret", EndpointOfBase(server_.baseUrl()).c_str()), 0);
  // A redirect and error statuses are answered as they stand, the same as success.
  for (int status : {204, 200, 302, 403, 500}) {
    SCOPED_TRACE(status);
    server_.route("PUT", "/bucket/a%401%40x.mp3", Reply::text("", status));
    StorageProgressLog log;
    EXPECT_EQ(
        oss_c_sdk_put_object("bucket", path.c_str(), "a@1@x.mp3", &log, RecordStorageProgress),
        status);
    const testsupport::RecordedRequest request = server_.lastRequest();
    EXPECT_EQ(request.method, "PUT");
    EXPECT_EQ(request.path, "/bucket/a%401%40x.mp3");
    EXPECT_EQ(request.body, body);
    EXPECT_FALSE(request.hasHeader("Expect"));
    const std::string signature = ExpectedStorageSignature(
        "test-secret", "PUT\n" + request.header("Date") + "\n/bucket/a@1@x.mp3");
    EXPECT_EQ(request.header("Authorization"), "HMAC-SHA1 key-id:" + signature);
    // The last report must count the whole 300000-byte file as both sent and total.
    ASSERT_FALSE(log.calls.empty());
    EXPECT_EQ(log.calls.back().first, 300000);
    EXPECT_EQ(log.calls.back().second, 300000);
  }
}

TEST_F(ObjectStorageTest, AnswersZeroWithoutAReplyOrWhenTheCallbackStops) {
  const std::string path = dir_.write("b.mp3", std::string(200000, 'b'));
  server_.route("PUT", "/bucket/b.mp3", Reply::text("", 204));
  StorageProgressLog stopping;
  // Answering 1 stops the put at its first report, so it answers 0 even though the route would
  // answer 204.
  stopping.answer = 1;
  ASSERT_EQ(oss_c_sdk_init("key-id", "s", EndpointOfBase(server_.baseUrl()).c_str()), 0);
  EXPECT_EQ(oss_c_sdk_put_object("bucket", path.c_str(), "b.mp3", &stopping, RecordStorageProgress),
            0);
  // An unreadable file answers 0 before anything is sent; a null context and callback are
  // accepted.
  EXPECT_EQ(
      oss_c_sdk_put_object("bucket", dir_.file("missing.mp3").c_str(), "m.mp3", nullptr, nullptr),
      0);
  // Calling init again replaces the endpoint, here with one whose connections are refused.
  ASSERT_EQ(oss_c_sdk_init("key-id", "s", EndpointOfBase(server_.refusedBaseUrl()).c_str()), 0);
  EXPECT_EQ(oss_c_sdk_put_object("bucket", path.c_str(), "b.mp3", nullptr, nullptr), 0);
  EXPECT_EQ(oss_c_sdk_init("", "s", "h"), -1);
  EXPECT_EQ(oss_c_sdk_init("k", nullptr, "h"), -1);
}

TEST_F(ObjectStorageTest, ReplaysAScriptWithItsTicks) {
  // The clock starts at 1000; the two steps report 10 then 30 of 30 bytes, at ticks 1300 and 1310.
  SetStorageReplay(1000, {{10, 30, 1300}, {30, 30, 1310}}, 204);
  EXPECT_EQ(TickCountMillis(), 1000u);
  std::vector<std::uint64_t> ticks;
  auto record = [](void* context, std::int64_t, std::int64_t) {
    static_cast<std::vector<std::uint64_t>*>(context)->push_back(TickCountMillis());
    return 0;
  };
  EXPECT_EQ(oss_c_sdk_put_object("bucket", "any", "name", &ticks, record), 204);
  // The callback sees each step's tick, not the start tick.
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{1300, 1310}));
  EXPECT_EQ(server_.requestCount(), 0u);
}

}  // namespace
}  // namespace platform
