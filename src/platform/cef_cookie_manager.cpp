#include "platform/cef_cookie_manager.h"

#include <mutex>

#include "platform/cef_internal.h"

using platform::detail::cookies;

CefRefPtr<CefCookieManager> CefCookieManager::GetGlobalManager() {
  // Never destroyed: handed out to any thread until the process ends.
  static CefCookieManager* manager = [] {
    auto* m = new CefCookieManager;
    m->AddRef();
    return m;
  }();
  return manager;
}

void CefCookieManager::SetSupportedSchemes(const std::vector<std::u16string>& schemes) {
  std::lock_guard<std::mutex> lock(cookies().mutex);
  cookies().schemes = schemes;
}

namespace platform::detail {

Cookies& cookies() {
  static Cookies* c = new Cookies;
  return *c;
}

}  // namespace platform::detail
