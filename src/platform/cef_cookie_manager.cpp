#include "platform/cef_cookie_manager.h"

#include <mutex>

#include "platform/cef_internal.h"
#include "platform/engine_test_controls.h"

namespace {

struct Cookies {
  std::mutex mutex;
  std::vector<std::u16string> schemes;  // guarded by mutex
};

Cookies& cookies() {
  static Cookies* c = new Cookies;
  return *c;
}

}  // namespace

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

namespace platform {

std::vector<std::u16string> CookieSchemes() {
  std::lock_guard<std::mutex> lock(cookies().mutex);
  return cookies().schemes;
}

}  // namespace platform
