#include "webapi/request_transfer.h"

#include <chrono>
#include <cstdio>

#include "core/codecs.h"

namespace webapi {
namespace internal {
namespace {

// "<server clock in ms>@<serial>", enciphered: the service checks it on every request.
std::string RequestKey(core::RunningEngine& engine) {
  const std::string plain = std::to_string(engine.getServerTime() * 1000) + "@" +
                            std::to_string(engine.nextRequestSerial());
  return core::DesEncryptHex(plain);
}

}  // namespace

CURLcode RunTransfer(core::RunningEngine& engine, CURL* handle, const TransferSpec& spec) {
  const bool isPost = spec.postBody != nullptr;
  // Every send that got a handle takes a serial, external GETs included.
  const std::string key = RequestKey(engine);
  curl_slist* headers = nullptr;
  if (isPost || !spec.external) {
    curl_slist* first = curl_slist_append(nullptr, ("ovt_key: " + key).c_str());
    headers = first != nullptr ? curl_slist_append(first, "ovt_os: pc") : nullptr;
    if (headers == nullptr) {
      curl_slist_free_all(first);
      return CURLE_OUT_OF_MEMORY;
    }
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
  }

  curl_easy_setopt(handle, CURLOPT_URL, spec.url.c_str());
  if (isPost) curl_easy_setopt(handle, CURLOPT_POSTFIELDS, spec.postBody->c_str());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, spec.write);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, spec.target);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(spec.connectTimeoutSec));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(spec.timeoutSec));
  curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "gzip");
  if (spec.offerAllEncodings) curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
  if (!isPost && spec.external) {
    const std::string referer = engine.getRefererUrl();
    if (!referer.empty()) curl_easy_setopt(handle, CURLOPT_REFERER, referer.c_str());
  }
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);

  const auto start = std::chrono::steady_clock::now();
  const CURLcode code = curl_easy_perform(handle);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  curl_slist_free_all(headers);

  if (!isPost) {
    std::fprintf(stderr,
                 " curl code :%d opt_connect_timeout:%d opt_timeout:%d teimeelpase:%lld\r\n",
                 static_cast<int>(code), spec.connectTimeoutSec, spec.timeoutSec,
                 static_cast<long long>(elapsed.count()));
  }
  return code;
}

std::string WithDebugFlag(const std::string& url, const core::RunningEngine& engine) {
  if (!engine.debugMode.load()) return url;
  return url + (url.find('?', 1) != std::string::npos ? "&debug=true" : "?debug=true");
}

}  // namespace internal
}  // namespace webapi
