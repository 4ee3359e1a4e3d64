#include "tests/support/test_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>

namespace testsupport {
namespace {

// Enough to hold a request on every handle of the largest client pool (20) at once, with room
// for the requests a test sends beside them.
constexpr std::size_t kServerThreads = 32;
constexpr std::chrono::seconds kWaitLimit{30};

const char* const kJsonType = "application/json;charset=UTF-8";

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form decoding: "+" is a space, "%XX" a byte; a "%" not followed by two hex digits stays.
std::string FormDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// "a=1&&b" -> {"a=1", "b"}.
std::vector<std::string> SplitItems(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) items.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

std::vector<std::pair<std::string, std::string>> DecodeItems(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> fields;
  for (const std::string& item : SplitItems(text)) {
    std::size_t eq = item.find('=');
    if (eq == std::string::npos) {
      fields.emplace_back(FormDecode(item), std::string());
    } else {
      fields.emplace_back(FormDecode(item.substr(0, eq)), FormDecode(item.substr(eq + 1)));
    }
  }
  return fields;
}

std::string FirstValue(const std::vector<std::pair<std::string, std::string>>& fields,
                       const std::string& name) {
  for (const auto& field : fields) {
    if (field.first == name) return field.second;
  }
  return std::string();
}

std::string Md5Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1) {
    std::abort();
  }
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0x0f];
  }
  return hex;
}

std::string Gzip(const std::string& plain) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    std::abort();
  }
  std::string out(deflateBound(&stream, plain.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  stream.avail_in = static_cast<uInt>(plain.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) std::abort();
  return out;
}

// The library adds the peer's and its own address to the request's headers; they were not sent.
bool IsAddedByServer(const std::string& name) {
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
         name == "LOCAL_PORT";
}

// Exposes the listening socket, which the library keeps to itself.
class HttpServer : public httplib::Server {
 public:
  int listeningSocket() const { return svr_sock_; }
};

}  // namespace

bool RecordedRequest::hasHeader(const std::string& name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& header) { return SameName(header.first, name); });
}

std::string RecordedRequest::header(const std::string& name) const {
  for (const auto& h : headers) {
    if (SameName(h.first, name)) return h.second;
  }
  return std::string();
}

std::string RecordedRequest::queryValue(const std::string& name) const {
  return FirstValue(DecodeItems(query), name);
}

std::string RecordedRequest::formValue(const std::string& name) const {
  return FirstValue(form, name);
}

const FormPart* RecordedRequest::part(const std::string& name) const {
  for (const FormPart& p : parts) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

Reply Reply::text(std::string body, int status) {
  Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

Reply Reply::json(std::string body, int status) {
  Reply reply = text(std::move(body), status);
  reply.contentType = kJsonType;
  return reply;
}

Reply Reply::html(std::string body, int status) {
  Reply reply = text(std::move(body), status);
  reply.contentType = "text/html;charset=UTF-8";
  return reply;
}

Reply Reply::gzipRaw(const std::string& plain) {
  Reply reply = text(Gzip(plain));
  reply.contentType = "application/octet-stream";
  return reply;
}

Reply Reply::gzipEncoded(const std::string& plain) {
  Reply reply = json(Gzip(plain));
  reply.headers.emplace_back("Content-Encoding", "gzip");
  return reply;
}

Reply Reply::redirect(std::string location, int status) {
  Reply reply;
  reply.status = status;
  reply.headers.emplace_back("Location", std::move(location));
  return reply;
}

Reply& Reply::withHeader(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

Reply& Reply::withDelay(std::chrono::milliseconds wait) {
  delay = wait;
  return *this;
}

Reply& Reply::withoutLength() {
  chunked = true;
  return *this;
}

Reply& Reply::trickled(std::size_t pieceBytes, std::chrono::milliseconds pause) {
  trickleBytes = pieceBytes;
  tricklePause = pause;
  return *this;
}

TestServer::TestServer() : server_(std::make_unique<HttpServer>()) {
  // Answering a client that already hung up (one that timed out, say) must fail the write,
  // not end the test process.
  std::signal(SIGPIPE, SIG_IGN);
  // Held bound but never listening, so the port stays ours and every connection is refused.
  refusedSocket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (refusedSocket_ < 0 ||
      ::bind(refusedSocket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::getsockname(refusedSocket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ADD_FAILURE() << "cannot reserve a closed loopback port";
  } else {
    refusedPort_ = ntohs(address.sin_port);
  }

  server_->new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
  // One request per connection: a client that keeps its connection open would otherwise hold
  // a server thread, and so the shutdown, until the keep-alive time-out.
  server_->set_keep_alive_max_count(1);
  httplib::Server::Handler plain = [this](const httplib::Request& req, httplib::Response& res) {
    handle(req, res, nullptr);
  };
  httplib::Server::HandlerWithContentReader withBody =
      [this](const httplib::Request& req, httplib::Response& res,
             const httplib::ContentReader& reader) { handle(req, res, &reader); };
  server_->Get(".*", plain).Options(".*", plain);
  server_->Post(".*", withBody).Put(".*", withBody).Patch(".*", withBody).Delete(".*", withBody);

  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    ADD_FAILURE() << "cannot bind a loopback port";
    port_ = refusedPort_;
    return;
  }
  // The library listens with a backlog of 5; a burst of clients beyond that would see their
  // connection attempts dropped and retried a second later. Listening again resizes it.
  ::listen(static_cast<HttpServer*>(server_.get())->listeningSocket(), SOMAXCONN);
  auto finished = std::make_shared<std::atomic<bool>>(false);
  listener_ = std::thread([this, finished] {
    server_->listen_after_bind();
    finished->store(true);
  });
  // stop() is ignored until the accept loop runs, so the destructor must not race its start.
  while (!server_->is_running() && !finished->load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TestServer::~TestServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (listener_.joinable()) {
    server_->stop();
    // The accept loop joins its worker threads before it returns.
    listener_.join();
  }
  if (refusedSocket_ >= 0) ::close(refusedSocket_);
}

std::string TestServer::baseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

std::string TestServer::refusedBaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(refusedPort_) + "/";
}

void TestServer::route(const std::string& method, const std::string& target, Reply reply) {
  addRoute(method, target, [reply](const RecordedRequest&) { return reply; });
}

void TestServer::route(const std::string& method, const std::string& target, Responder responder) {
  addRoute(method, target, std::move(responder));
}

void TestServer::routeReadingSlowly(const std::string& method, const std::string& target,
                                    BodyPacer pacer, Reply reply) {
  addRoute(
      method, target, [reply](const RecordedRequest&) { return reply; }, std::move(pacer));
}

void TestServer::routePing(std::optional<long long> serverMillis, const std::string& path) {
  std::string suffix = serverMillis ? "@" + std::to_string(*serverMillis) : std::string();
  addRoute("GET", path + "?action=ping", [suffix](const RecordedRequest& request) {
    return Reply::text(Md5Hex(request.queryValue("hashcode")) + suffix);
  });
}

void TestServer::addRoute(const std::string& method, const std::string& target, Responder responder,
                          BodyPacer pacer) {
  Route route;
  route.method = method;
  std::size_t mark = target.find('?');
  route.path = target.substr(0, mark);
  if (mark != std::string::npos) route.queryItems = SplitItems(target.substr(mark + 1));
  route.responder = std::move(responder);
  route.pacer = std::move(pacer);
  std::lock_guard<std::mutex> lock(mutex_);
  routes_.push_back(std::move(route));
}

std::vector<RecordedRequest> TestServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::size_t TestServer::requestCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.size();
}

RecordedRequest TestServer::lastRequest() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.empty() ? RecordedRequest() : requests_.back();
}

bool TestServer::waitForRequests(std::size_t count) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, kWaitLimit, [&] { return requests_.size() >= count; });
}

std::optional<TestServer::Route> TestServer::matchingRoute(const RecordedRequest& request) const {
  std::vector<std::string> items = SplitItems(request.query);
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto route = routes_.rbegin(); route != routes_.rend(); ++route) {
    if (route->method != request.method || route->path != request.path) continue;
    bool all = std::all_of(route->queryItems.begin(), route->queryItems.end(),
                           [&](const std::string& item) {
                             return std::find(items.begin(), items.end(), item) != items.end();
                           });
    if (all) return *route;
  }
  return std::nullopt;
}

void TestServer::handle(const httplib::Request& req, httplib::Response& res,
                        const httplib::ContentReader* reader) {
  RecordedRequest request;
  request.method = req.method;
  request.url = "http://127.0.0.1:" + std::to_string(port_) + req.target;
  std::size_t mark = req.target.find('?');
  request.path = req.target.substr(0, mark);
  if (mark != std::string::npos) request.query = req.target.substr(mark + 1);
  for (const auto& header : req.headers) {
    if (!IsAddedByServer(header.first)) request.headers.emplace_back(header.first, header.second);
  }
  // The route is chosen before the body is read, as its pacer reads it.
  const std::optional<Route> route = matchingRoute(request);
  std::size_t bytesRead = 0;
  auto pace = [&](std::size_t size) {
    bytesRead += size;
    if (route && route->pacer) route->pacer(bytesRead);
  };
  if (reader == nullptr) {
    request.body = req.body;
  } else if (req.is_multipart_form_data()) {
    (*reader)(
        [&](const httplib::MultipartFormData& part) {
          request.parts.push_back({part.name, part.filename, part.content_type, std::string()});
          return true;
        },
        [&](const char* data, std::size_t size) {
          request.parts.back().content.append(data, size);
          pace(size);
          return true;
        });
  } else {
    (*reader)([&](const char* data, std::size_t size) {
      request.body.append(data, size);
      pace(size);
      return true;
    });
  }
  const std::string type = request.header("Content-Type");
  const std::string formType = "application/x-www-form-urlencoded";
  if (type.size() >= formType.size() && SameName(type.substr(0, formType.size()), formType)) {
    request.form = DecodeItems(request.body);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
  }
  changed_.notify_all();

  // Answered outside the lock: a responder may take its time or read the records.
  Reply reply = route ? route->responder(request) : Reply::text(std::string(), 404);
  if (reply.delay.count() > 0) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (changed_.wait_for(lock, reply.delay, [&] { return stopping_; })) {
      res.status = 503;
      return;
    }
  }
  res.status = reply.status;
  for (const auto& header : reply.headers) res.set_header(header.first, header.second);
  if (reply.body.empty()) return;
  // A body given by a provider is written as it is; the library compresses only bodies it
  // holds itself, so the test alone decides on the encoding.
  auto body = std::make_shared<const std::string>(std::move(reply.body));
  const std::size_t piece = reply.trickleBytes > 0 ? reply.trickleBytes : body->size();
  const std::chrono::milliseconds pause = reply.tricklePause;
  // Writes the next piece from offset; false once the server stopped during a pause.
  auto writePiece = [this, body, piece, pause](std::size_t offset, httplib::DataSink& sink) {
    const std::size_t length = std::min(piece, body->size() - offset);
    if (!sink.write(body->data() + offset, length)) return false;
    if (offset + length < body->size() && pause.count() > 0) return pauseUnlessStopping(pause);
    return true;
  };
  if (reply.chunked) {
    res.set_chunked_content_provider(
        reply.contentType, [body, piece, writePiece](std::size_t offset, httplib::DataSink& sink) {
          if (!writePiece(offset, sink)) return false;
          if (offset + piece >= body->size()) sink.done();
          return true;
        });
  } else {
    res.set_content_provider(
        body->size(), reply.contentType,
        [writePiece](std::size_t offset, std::size_t /*length*/, httplib::DataSink& sink) {
          return writePiece(offset, sink);
        });
  }
}

bool TestServer::pauseUnlessStopping(std::chrono::milliseconds pause) {
  std::unique_lock<std::mutex> lock(mutex_);
  return !changed_.wait_for(lock, pause, [&] { return stopping_; });
}

}  // namespace testsupport

// The HTTP library is a prebuilt shared object without thread-sanitizer instrumentation: the
// sanitizer misses the synchronisation inside it (its function-local statics, for one) and
// reports its memory reads as races. Ignore the accesses it makes through intercepted calls;
// its locks still count, and our own code, handlers included, is checked as usual. Linked
// into every test binary that starts a server.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libcpp-httplib.so\n";
}
