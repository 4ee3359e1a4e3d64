#pragma once
// The libcurl transfer both request bases share: the pooled handle, the request key and its
// header lines, the options in the service's order and the GET log line. Used only by the
// request bases; each call runs on its caller's thread.

#include <curl/curl.h>

#include <string>
#include <utility>

#include "core/running_engine.h"

namespace webapi {

namespace internal {

// A handle of the engine's general curl pool for the life of the object; none when every
// handle was taken (acquiring never waits).
class PooledCurlHandle {
 public:
  explicit PooledCurlHandle(core::RunningEngine& engine)
      : engine_(engine), handle_(engine.acquireCurlHandle()) {}
  ~PooledCurlHandle() {
    if (handle_ != nullptr) engine_.releaseCurlHandle(handle_);
  }
  PooledCurlHandle(const PooledCurlHandle&) = delete;
  PooledCurlHandle& operator=(const PooledCurlHandle&) = delete;

  CURL* get() const { return handle_; }

 private:
  core::RunningEngine& engine_;
  CURL* handle_;
};

struct TransferSpec {
  TransferSpec(std::string address, const std::string* body, int connectTimeout, int timeout,
               bool externalHost)
      : url(std::move(address)),
        postBody(body),
        connectTimeoutSec(connectTimeout),
        timeoutSec(timeout),
        external(externalHost) {}

  // A GET whose reply is kept as received: an external one.
  bool keepsReplyAsReceived() const { return postBody == nullptr && external; }

  std::string url;              // complete, debug parameter included
  const std::string* postBody;  // a POST of this body (owned by the caller) when set, else a GET
  int connectTimeoutSec;
  int timeoutSec;
  bool external;
  bool offerAllEncodings = true;  // "gzip" and then every encoding libcurl decodes; else "gzip"
  curl_write_callback write = nullptr;
  void* target = nullptr;
};

// Runs one transfer on handle: builds the request key (taking the engine's next request
// serial), sends it with "ovt_os: pc" except on an external GET, sets the options, performs
// and, for a GET, writes the log line to standard error. Answers libcurl's result. Only http
// and https are spoken, redirects included (CURLE_UNSUPPORTED_PROTOCOL otherwise). Up to 10
// redirects are followed; while the key is sent, only to the scheme, host and port of the
// first request: a redirect elsewhere ends the transfer with CURLE_ABORTED_BY_CALLBACK
// before anything is sent there.
CURLcode RunTransfer(core::RunningEngine& engine, CURL* handle, const TransferSpec& spec);

// url with "&debug=true" (url holds "?" after its first byte) or "?debug=true" appended while
// the engine's debug flag is set; url unchanged otherwise.
std::string WithDebugFlag(const std::string& url, const core::RunningEngine& engine);

}  // namespace internal
}  // namespace webapi
