#pragma once
// A loopback HTTP/1.1 server that plays the service's web API in tests: routes are scripted
// per test, every request is recorded. The test thread owns the object; requests are served
// on the server's own threads, and every public method may be called from any thread.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class ContentReader;
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace testsupport {

// One part of a multipart/form-data body.
struct FormPart {
  std::string name;
  std::string filename;     // empty for a plain field
  std::string contentType;  // as the client declared it; empty when it declared none
  std::string content;
};

// A request as the server received it.
struct RecordedRequest {
  std::string method;  // "GET", "POST", "PUT", ...
  std::string url;     // "http://127.0.0.1:<port>" followed by the request target, bytes as sent
  std::string path;    // the target before "?", bytes as sent
  std::string query;   // the target after the first "?", bytes as sent; empty when there is none
  std::vector<std::pair<std::string, std::string>> headers;  // as sent, sorted by name
  std::string body;  // bytes as sent; empty for a multipart body, whose parts are in `parts`
  // Fields of an application/x-www-form-urlencoded body, decoded ("+" and "%XX"), in order.
  std::vector<std::pair<std::string, std::string>> form;
  std::vector<FormPart> parts;  // parts of a multipart/form-data body, in order

  // Header lookups ignore the case of the name. header() answers the first value, or the
  // empty text when the header was not sent.
  bool hasHeader(const std::string& name) const;
  std::string header(const std::string& name) const;
  // First value of a query item, decoded like a form field; empty when absent.
  std::string queryValue(const std::string& name) const;
  // First value of a form field; empty when absent.
  std::string formValue(const std::string& name) const;
  // First multipart part of that name; nullptr when absent. Points into this object.
  const FormPart* part(const std::string& name) const;
};

// What a route answers. The server sends the body exactly as given: it never compresses a
// reply by itself, whatever encodings the client offers.
struct Reply {
  int status = 200;
  std::string contentType = "text/plain;charset=UTF-8";  // sent only with a non-empty body
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Time to wait after the request was recorded and before answering. Stopping the server
  // cuts the wait short; such a request is answered 503 with no body.
  std::chrono::milliseconds delay{0};
  // Sent without Content-Length, as chunks: the client learns the size only at the end.
  bool chunked = false;
  // When above 0, the body goes out in pieces of this many bytes with `tricklePause` after
  // each piece but the last. Stopping the server cuts a pause short and ends the body there.
  std::size_t trickleBytes = 0;
  std::chrono::milliseconds tricklePause{0};

  static Reply text(std::string body, int status = 200);
  static Reply json(std::string body, int status = 200);
  static Reply html(std::string body, int status = 200);
  // The gzip stream of `plain` as an application/octet-stream body, without Content-Encoding:
  // the client receives the gzip bytes themselves.
  static Reply gzipRaw(const std::string& plain);
  // The gzip stream of `plain` as a JSON body with "Content-Encoding: gzip": a client that
  // decodes content encodings receives `plain`.
  static Reply gzipEncoded(const std::string& plain);
  // An empty reply with a Location header; `location` is sent as given.
  static Reply redirect(std::string location, int status = 302);

  Reply& withHeader(std::string name, std::string value);
  Reply& withDelay(std::chrono::milliseconds wait);
  Reply& withoutLength();
  Reply& trickled(std::size_t pieceBytes, std::chrono::milliseconds pause);
};

// Computes a reply from the recorded request. Runs on a server thread, possibly on several
// at once; it must not block on the test thread.
using Responder = std::function<Reply(const RecordedRequest&)>;

// Called on a server thread while it reads a request body, after each piece of the body it
// received, with the count of body bytes received so far (of the parts' contents for a
// multipart body). The server reads on once it returns: a pacer that blocks holds the
// client's upload at that point. Stopping the server does not cut it short, so a test lets
// every pacer return before its server is destroyed.
using BodyPacer = std::function<void(std::size_t bytesRead)>;

class TestServer {
 public:
  // Starts serving on a free port of 127.0.0.1 before returning. A server that cannot start
  // fails the current test; its base URL then refuses connections.
  TestServer();
  // Stops accepting, cuts every delay short and returns once every request is answered.
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>/".
  std::string baseUrl() const;
  // "http://127.0.0.1:<port>/" of a port that is held closed for the life of this object:
  // connecting to it is refused.
  std::string refusedBaseUrl() const;

  // Adds a route. `target` is a path, optionally followed by "?" and "&"-separated query items
  // ("name=value" or "name"): a request matches when its method equals `method`, its path
  // equals the path byte for byte and each item appears among its query items; other items
  // are ignored. The newest matching route answers; a request no route matches gets 404 with
  // no body (and is recorded too).
  void route(const std::string& method, const std::string& target, Reply reply);
  void route(const std::string& method, const std::string& target, Responder responder);
  // As route(), reading the bodies of the requests it answers slowly, through pacer.
  void routeReadingSlowly(const std::string& method, const std::string& target, BodyPacer pacer,
                          Reply reply);
  // The server clock route: GET `path`?action=ping&hashcode=<h> answers the MD5 digest of <h>
  // in 32 lower-case hexadecimal digits, followed by "@" and `serverMillis` when given.
  void routePing(std::optional<long long> serverMillis = std::nullopt,
                 const std::string& path = "/index.do");

  // Copies of what has been received so far, in arrival order.
  std::vector<RecordedRequest> requests() const;
  std::size_t requestCount() const;
  // The newest request; a default-constructed one when none arrived.
  RecordedRequest lastRequest() const;
  // Blocks until at least `count` requests have arrived; false when they did not within 30 s.
  bool waitForRequests(std::size_t count) const;

 private:
  struct Route {
    std::string method;
    std::string path;
    std::vector<std::string> queryItems;
    Responder responder;
    BodyPacer pacer;  // may be empty
  };

  void handle(const httplib::Request& req, httplib::Response& res,
              const httplib::ContentReader* reader);
  // A copy of the newest route that matches the request; nullopt when none does.
  std::optional<Route> matchingRoute(const RecordedRequest& request) const;
  void addRoute(const std::string& method, const std::string& target, Responder responder,
                BodyPacer pacer = nullptr);
  // Waits for `pause` unless the server stops first; false when it stopped.
  bool pauseUnlessStopping(std::chrono::milliseconds pause);

  std::unique_ptr<httplib::Server> server_;
  std::thread listener_;
  int port_ = 0;
  int refusedSocket_ = -1;
  int refusedPort_ = 0;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;  // a request arrived, or stopping_ was set
  std::vector<Route> routes_;                // guarded by mutex_
  std::vector<RecordedRequest> requests_;    // guarded by mutex_
  bool stopping_ = false;                    // guarded by mutex_
};

// GoogleTest base for tests that talk to the web API: a fresh server for every test.
class TestServerFixture : public ::testing::Test {
 protected:
  TestServer server_;
};

}  // namespace testsupport
