#include "core/service_origins.h"

#include <mutex>
#include <optional>

#include "core/running_engine.h"
#include "core/text.h"
#include "platform/cef_request.h"

namespace core {
namespace {

struct ExtraHosts {
  std::mutex mutex;
  std::vector<std::string> hosts;  // guarded by mutex
};

ExtraHosts& Extra() {
  static ExtraHosts* extra = new ExtraHosts;  // lives for the whole process, also during exit
  return *extra;
}

// Host names compare without letter case.
std::string HostKey(const std::string& host) { return ToUpperAscii(host); }

// The host of an absolute address as a HostKey; empty when it has none.
std::string HostOf(const std::string& url) {
  CefURLParts parts;
  if (url.empty() || !CefParseURL(AnsiToWide(url), parts)) return std::string();
  return HostKey(WideToAnsi(parts.host));
}

// An address's scheme, host (as a HostKey) and port number.
struct Origin {
  std::u16string scheme;
  std::string host;
  long port = 0;
  bool operator==(const Origin& other) const {
    return scheme == other.scheme && host == other.host && port == other.port;
  }
};

// The origin of an absolute http or https address, its port made explicit; nullopt for any
// other address.
std::optional<Origin> OriginOf(const std::u16string& url) {
  CefURLParts parts;
  if (url.empty() || !CefParseURL(url, parts) || parts.host.empty()) return std::nullopt;
  const bool secure = parts.scheme == u"https";
  if (!secure && parts.scheme != u"http") return std::nullopt;
  Origin origin{parts.scheme, HostKey(WideToAnsi(parts.host)), secure ? 443 : 80};
  if (!parts.port.empty()) {
    // Digits only, as parsed; more than five cannot be a port.
    if (parts.port.size() > 5) return std::nullopt;
    origin.port = std::stol(WideToAnsi(parts.port));
  }
  return origin;
}

}  // namespace

bool IsLocalOriginUrl(const std::u16string& url) {
  return url.compare(0, std::char_traits<char16_t>::length(kLocalOriginRoot), kLocalOriginRoot) ==
         0;
}

bool IsLocalOriginHost(const std::u16string& url) {
  CefURLParts parts;
  CefURLParts root;
  if (!CefParseURL(url, parts) || !CefParseURL(kLocalOriginRoot, root)) return false;
  std::string host = HostKey(WideToAnsi(parts.host));
  if (!host.empty() && host.back() == '.') host.pop_back();
  return host == HostKey(WideToAnsi(root.host));
}

void SetExtraServiceHosts(const std::vector<std::string>& hosts) {
  std::lock_guard<std::mutex> lock(Extra().mutex);
  Extra().hosts = hosts;
}

std::vector<std::string> ExtraServiceHosts() {
  std::lock_guard<std::mutex> lock(Extra().mutex);
  return Extra().hosts;
}

bool IsServiceHost(const RunningEngine& engine, const std::string& host) {
  const std::string wanted = HostKey(host);
  if (wanted.empty()) return false;
  if (wanted == HostOf(engine.getServerUrl()) || wanted == HostOf(engine.getApiUrl())) {
    return true;
  }
  for (const std::string& extra : ExtraServiceHosts()) {
    if (wanted == HostKey(extra)) return true;
  }
  return false;
}

bool IsServiceOrigin(const RunningEngine& engine, const std::u16string& url) {
  const std::optional<Origin> page = OriginOf(url);
  if (!page) return false;
  for (const std::string& base : {engine.getServerUrl(), engine.getApiUrl()}) {
    if (page == OriginOf(AnsiToWide(base))) return true;
  }
  if (page->scheme != u"https" || page->port != 443) return false;
  for (const std::string& extra : ExtraServiceHosts()) {
    if (page->host == HostKey(extra)) return true;
  }
  return false;
}

}  // namespace core
