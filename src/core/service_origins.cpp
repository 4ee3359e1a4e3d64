#include "core/service_origins.h"

#include <mutex>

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

}  // namespace

bool IsLocalOriginUrl(const std::u16string& url) {
  return url.compare(0, std::char_traits<char16_t>::length(kLocalOriginRoot), kLocalOriginRoot) ==
         0;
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

}  // namespace core
