/*
 * Runs TransferToFile against a local test server with scripted replies. The tests cover which
 * replies leave a file and a true answer, the refusal of other schemes even behind a redirect, how
 * failures to connect, open or write are answered, the Referer header, progress reports and the
 * stall cut-off. Each test owns a temporary folder and one curl handle, which is reset between the
 * cases of a table.
 */
#include "core/file_transfer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files.h"
#include "tests/support/hostile_peers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace core {
namespace {

using testsupport::Reply;

// A curl handle for one test.
class TransferHandle {
 public:
  // One easy handle per test, freed when the fixture is destroyed.
  TransferHandle() : curl_(curl_easy_init()) {}
  ~TransferHandle() { curl_easy_cleanup(curl_); }
  CURL* get() const { return curl_; }

 private:
  CURL* curl_;
};

// Answers "" for a missing file as well, since the result of ReadWholeFile is ignored.
std::string FileBytesOf(const std::string& path) {
  std::string bytes;
  ReadWholeFile(path, &bytes);
  return bytes;
}

class FileTransferTest : public testsupport::TestServerFixture {
 protected:
  testsupport::TempDir dir_;
  TransferHandle curl_;
};

struct TransferCase {
  const char* name;
  Reply reply;
  std::string url;  // relative to the server's base URL unless it has a scheme
  bool acceptEncodings;
  bool ok;
  std::string stored;  // the file's bytes afterwards
};

TEST_F(FileTransferTest, StoresTheBodyOnlyForAWholeHttpReply) {
  const std::string body(70000, 'x');
  const Reply encoded = Reply::gzipEncoded("plain text");
  // The stored bytes are compared even on failure: a 404 or a 206 leaves its body at path while
  // the answer is false.
  const std::vector<TransferCase> cases = {
      {"with length", Reply::text(body), "f", false, true, body},
      {"chunked", Reply::text(body).withoutLength(), "f", false, true, body},
      {"redirected", Reply::redirect("/g"), "f", false, true, "target"},
      {"encoded as sent", encoded, "f", false, true, encoded.body},
      {"encoded decoded", encoded, "f", true, true, "plain text"},
      {"error status", Reply::text("missing", 404), "f", false, false, "missing"},
      // Empty answers that are no errors carry no file either.
      {"no content", Reply::text("", 204), "f", false, false, ""},
      {"not modified", Reply::text("", 304), "f", false, false, ""},
      {"redirect without a target", Reply::text("", 302), "f", false, false, ""},
      {"partial content", Reply::text("part", 206), "f", false, false, "part"},
  };
  // The target of the "redirected" case; it answers "target", which is what that case expects in
  // the file.
  server_.route("GET", "/g", Reply::text("target"));
  for (const TransferCase& c : cases) {
    SCOPED_TRACE(c.name);
    server_.route("GET", "/f", c.reply);
    FileTransfer transfer;
    // A url holding ":" is taken whole, as one with a scheme; otherwise it is appended to the
    // server's base URL, so "f" becomes base + "f".
    transfer.url = c.url.find(':') == std::string::npos ? server_.baseUrl() + c.url : c.url;
    transfer.acceptEncodings = c.acceptEncodings;
    const std::string path = dir_.file("out");
    EXPECT_EQ(TransferToFile(curl_.get(), transfer, path), c.ok);
    EXPECT_EQ(FileBytesOf(path), c.stored);
    // PerformFileTransfer never resets the handle, so options such as the accepted encodings would
    // otherwise carry over to the next case.
    curl_easy_reset(curl_.get());
  }
}

// Other protocols are refused before anything is sent, also through a redirect: a port that
// listens for them is never reached, and a local file is never read.
TEST_F(FileTransferTest, SpeaksOnlyHttpNotEvenByARedirect) {
  testsupport::ListeningPort listener;
  // An ftp url aimed at a port that only listens; listener.connected() then shows whether anything
  // reached it.
  const std::string ftp = "ftp://" + listener.hostAndPort() + "/x";
  const std::string local = dir_.write("local.txt", "local bytes");
  struct ProtocolCase {
    const char* name;
    std::string url;
    std::string location;  // where the server's redirect points; none when empty
  };
  const std::vector<ProtocolCase> cases = {
      {"ftp url", ftp, ""},
      {"redirect to ftp", "", ftp},
      {"file url", "file://" + local, ""},
      {"redirect to a file url", "", "file://" + local},
  };
  for (const ProtocolCase& c : cases) {
    SCOPED_TRACE(c.name);
    server_.route("GET", "/f", Reply::redirect(c.location));
    FileTransfer transfer;
    // An empty url sends the request to the test server, whose /f redirects to location.
    transfer.url = c.url.empty() ? server_.baseUrl() + "f" : c.url;
    // Should the limit ever fail, the client gives up on the listener's silence at once.
    transfer.connectTimeoutSeconds = 1;
    const std::string path = dir_.file("out");
    EXPECT_FALSE(TransferToFile(curl_.get(), transfer, path));
    // The file was opened for writing before the refusal, so it exists and stays empty.
    EXPECT_EQ(FileBytesOf(path), "");
    EXPECT_FALSE(listener.connected());
    curl_easy_reset(curl_.get());
  }
}

TEST_F(FileTransferTest, FailsForARefusedConnection) {
  FileTransfer transfer;
  transfer.url = server_.refusedBaseUrl() + "f";
  EXPECT_FALSE(TransferToFile(curl_.get(), transfer, dir_.file("out")));
}

TEST_F(FileTransferTest, FailsWithoutATransferWhenTheFileCannotBeOpened) {
  server_.route("GET", "/f", Reply::text("body"));
  FileTransfer transfer;
  transfer.url = server_.baseUrl() + "f";
  // The parent folder does not exist, so fopen fails and no request is ever made.
  EXPECT_FALSE(TransferToFile(curl_.get(), transfer, dir_.file("missing/out")));
  EXPECT_EQ(server_.requestCount(), 0u);
}

TEST_F(FileTransferTest, FailsWhenTheFileCannotTakeTheBody) {
  server_.route("GET", "/f", Reply::text(std::string(1 << 20, 'x')));
  FileTransfer transfer;
  transfer.url = server_.baseUrl() + "f";
  // Every write to /dev/full fails for lack of space, whether at fwrite or when the buffer is
  // flushed on close; either way the answer is false.
  EXPECT_FALSE(TransferToFile(curl_.get(), transfer, "/dev/full"));
}

TEST_F(FileTransferTest, SendsTheRefererOnlyWhenGiven) {
  server_.route("GET", "/f", Reply::text("body"));
  FileTransfer transfer;
  transfer.url = server_.baseUrl() + "f";
  ASSERT_TRUE(TransferToFile(curl_.get(), transfer, dir_.file("out")));
  EXPECT_FALSE(server_.lastRequest().hasHeader("Referer"));
  transfer.referer = "http://maker.example/";
  ASSERT_TRUE(TransferToFile(curl_.get(), transfer, dir_.file("out")));
  EXPECT_EQ(server_.lastRequest().header("Referer"), "http://maker.example/");
}

// Records the largest download total and byte count the progress callback saw.
struct SeenProgress {
  curl_off_t total = 0;
  curl_off_t now = 0;
};

// Keeps the largest values seen; answering 0 lets the transfer go on.
int RecordTransferProgress(void* data, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* seen = static_cast<SeenProgress*>(data);
  if (total > seen->total) seen->total = total;
  if (now > seen->now) seen->now = now;
  return 0;
}

TEST_F(FileTransferTest, ProgressKnowsTheTotalOnlyWhenTheServerSendsALength) {
  const std::string body(50000, 'y');
  for (bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "chunked" : "with length");
    // The body arrives in pieces of 10000 bytes with a pause of 1 ms, so the callback runs while
    // bytes are still coming.
    Reply reply = Reply::text(body).trickled(10000, std::chrono::milliseconds(1));
    if (chunked) reply.withoutLength();
    server_.route("GET", "/f", reply);
    SeenProgress seen;
    FileTransfer transfer;
    transfer.url = server_.baseUrl() + "f";
    transfer.progress = RecordTransferProgress;
    transfer.progressData = &seen;
    ASSERT_TRUE(TransferToFile(curl_.get(), transfer, dir_.file("out")));
    // Without a length the server announces no total, so libcurl reports 0 throughout.
    EXPECT_EQ(seen.total, chunked ? 0 : 50000);
    EXPECT_EQ(seen.now, 50000);
    EXPECT_EQ(FileBytesOf(dir_.file("out")), body);
  }
}

TEST_F(FileTransferTest, CutsOffAServerThatStopsSending) {
  // The stall window is shared state; it is saved here and restored at the end so later tests see
  // the usual value.
  const long saved = TransferStallSeconds();
  SetTransferStallSeconds(1, 1 << 20);
  // One piece, then a pause far beyond the window.
  server_.route("GET", "/f", Reply::text("ab").trickled(1, std::chrono::seconds(30)));
  FileTransfer transfer;
  transfer.url = server_.baseUrl() + "f";
  EXPECT_FALSE(TransferToFile(curl_.get(), transfer, dir_.file("out")));
  SetTransferStallSeconds(saved);
}

}  // namespace
}  // namespace core
