#include "webapi/request_transfer.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <utility>

#include "core/codecs.h"
#include "platform/transfer_limits.h"

namespace webapi {
namespace internal {
namespace {

// "<server clock in ms>@<serial>", enciphered: the service checks it on every request.
std::string RequestKey(core::RunningEngine& engine) {
  const std::string plain = std::to_string(engine.getServerTime() * 1000) + "@" +
                            std::to_string(engine.nextRequestSerial());
  return core::DesEncryptHex(plain);
}

// Scheme, host and port of an address.
struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
};

bool OriginOf(const char* url, Origin* origin) {
  CURLU* parsed = curl_url();
  if (parsed == nullptr) return false;
  bool ok = curl_url_set(parsed, CURLUPART_URL, url,
                         CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
  const std::pair<CURLUPart, std::string*> parts[] = {
      {CURLUPART_SCHEME, &origin->scheme},
      {CURLUPART_HOST, &origin->host},
      {CURLUPART_PORT, &origin->port},
  };
  for (const auto& [part, text] : parts) {
    char* value = nullptr;
    ok = ok && curl_url_get(parsed, part, &value, CURLU_DEFAULT_PORT) == CURLUE_OK;
    if (ok) text->assign(value);
    curl_free(value);
  }
  curl_url_cleanup(parsed);
  return ok;
}

// The origin of a transfer's first request, read from the address libcurl itself used.
struct RedirectGuard {
  CURL* handle;
  bool seen = false;
  Origin origin;
};

// libcurl prerequest callback, run before each request of a transfer is sent, redirects
// included: the first request fixes the origin, and a later one that left it is not sent.
int StayOnOrigin(void* guard, char* /*primaryIp*/, char* /*localIp*/, int /*primaryPort*/,
                 int /*localPort*/) {
  auto* self = static_cast<RedirectGuard*>(guard);
  try {
    char* url = nullptr;
    Origin now;
    if (curl_easy_getinfo(self->handle, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK ||
        url == nullptr || !OriginOf(url, &now)) {
      return CURL_PREREQFUNC_ABORT;
    }
    if (!self->seen) {
      self->seen = true;
      self->origin = std::move(now);
      return CURL_PREREQFUNC_OK;
    }
    const bool same = curl_strequal(now.scheme.c_str(), self->origin.scheme.c_str()) &&
                      curl_strequal(now.host.c_str(), self->origin.host.c_str()) &&
                      now.port == self->origin.port;
    return same ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
  } catch (const std::exception&) {
    return CURL_PREREQFUNC_ABORT;
  }
}

}  // namespace

CURLcode RunTransfer(core::RunningEngine& engine, CURL* handle, const TransferSpec& spec) {
  const bool isPost = spec.postBody != nullptr;
  // Every send that got a handle takes a serial, external GETs included.
  const std::string key = RequestKey(engine);
  curl_slist* headers = nullptr;
  RedirectGuard guard{handle, false, {}};
  if (isPost || !spec.external) {
    curl_slist* first = curl_slist_append(nullptr, ("ovt_key: " + key).c_str());
    headers = first != nullptr ? curl_slist_append(first, "ovt_os: pc") : nullptr;
    if (headers == nullptr) {
      curl_slist_free_all(first);
      return CURLE_OUT_OF_MEMORY;
    }
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    // libcurl sends custom headers along on every redirect, to any host: the key goes only
    // to the origin it was made for.
    curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, StayOnOrigin);
    curl_easy_setopt(handle, CURLOPT_PREREQDATA, &guard);
  }

  curl_easy_setopt(handle, CURLOPT_URL, spec.url.c_str());
  // A base URL from a reply (the resource base URL of the login) must reach neither local
  // files nor other protocols, not even by a redirect.
  platform::LimitToWebProtocols(handle);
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
